#include "g2p/EspeakMapping.h"

#include <vector>

namespace g2p {

namespace {

struct Replacement {
    std::u32string_view from;
    std::u32string_view to;
};

constexpr char32_t syllabic = 0x0329;  // combining vertical line below: n̩, l̩

void replaceAll(std::u32string& s, std::u32string_view from, std::u32string_view to) {
    for (size_t at = s.find(from); at != std::u32string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

void apply(std::u32string& s, const std::vector<Replacement>& table) {
    for (const auto& [from, to] : table) replaceAll(s, from, to);
}

// Sounds written as one symbol, and espeak's symbols the model does not have. The British
// e^ə comes before the general e -> A, which would otherwise take its e.
std::vector<Replacement> commonTable(bool british) {
    std::vector<Replacement> table = {
        {U"ʔˌn\u0329", U"ʔn"}, {U"ʔn\u0329", U"ʔn"}, {U"a^ɪ", U"I"},  {U"a^ʊ", U"W"}, {U"d^ʒ", U"ʤ"}, {U"e^ɪ", U"A"},
        {U"t^ʃ", U"ʧ"},        {U"ɔ^ɪ", U"Y"},       {U"ə^l", U"ᵊl"}, {U"ʲo", U"jo"}, {U"ʲə", U"jə"},
    };
    if (british) table.push_back({U"e^ə", U"ɛː"});
    table.insert(table.end(), {{U"e", U"A"},
                               {U"ʲ", U""},
                               {U"ɚ", U"əɹ"},
                               {U"r", U"ɹ"},
                               {U"x", U"k"},
                               {U"ç", U"k"},
                               {U"ɐ", U"ə"},
                               {U"ɬ", U"l"},
                               {U"\u0303", U""}});
    return table;
}

// Tied and untied vowel pairs are both matched: espeak writes i^ə where the lexicons have ɪə.
const std::vector<Replacement> britishTable = {{U"i^ə", U"ɪə"}, {U"iə", U"ɪə"}, {U"ə^ʊ", U"Q"}};
const std::vector<Replacement> americanTable = {{U"o^ʊ", U"O"},  {U"ɜːɹ", U"ɜɹ"}, {U"ɜː", U"ɜɹ"},
                                                {U"ɪ^ə", U"iə"}, {U"ɪə", U"iə"},  {U"ː", U""}};

// A syllabic consonant gets a small schwa before it: n̩ -> ᵊn.
void syllabicConsonants(std::u32string& s) {
    std::u32string out;
    for (char32_t c : s) {
        if (c == syllabic) {
            if (!out.empty()) out.insert(out.size() - 1, 1, U'ᵊ');
        } else {
            out.push_back(c);
        }
    }
    s = std::move(out);
}

}  // namespace

std::u32string fromEspeakIpa(std::u32string_view ipa, bool british) {
    std::u32string s(ipa);
    apply(s, commonTable(british));
    syllabicConsonants(s);
    apply(s, british ? britishTable : americanTable);
    replaceAll(s, U"o", U"ɔ");  // espeak 1.51 writes oː where later versions write ɔː
    replaceAll(s, U"^", U"");
    return s;
}

}  // namespace g2p
