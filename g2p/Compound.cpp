#include "g2p/Compound.h"

#include "g2p/Alphabet.h"
#include "g2p/Stress.h"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <vector>

namespace g2p {

namespace {

// No key is longer than 45 letters, nor a word derived from one much longer; none holds an
// underscore or more than six hyphens and apostrophes. Longer spans are not looked up, so a long
// chain of parts (a-b-c-…, x_y_z_…) costs a few lookups per part.
constexpr size_t longestKnown = 64;
constexpr int mostJoiners = 8;

struct Piece {
    size_t begin;
    size_t end;
    bool silent;  // hyphens, underscores, apostrophes
};

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSeparator(char c) { return c == '-' || c == '_' || c == '\''; }
// Bytes of letters, including those of non-ASCII characters.
bool isLetterByte(char c) { return !isSeparator(c) && !isDigit(c); }

// A letter run splits where camel case starts a new word: iPhone, McDonald, XMLParser.
bool startsCamelWord(std::string_view w, size_t i) {
    if (!isUpper(w[i]) || i == 0) return false;
    return isLower(w[i - 1]) || (isUpper(w[i - 1]) && i + 1 < w.size() && isLower(w[i + 1]));
}

std::vector<Piece> split(std::string_view w) {
    std::vector<Piece> pieces;
    size_t i = 0;
    while (i < w.size()) {
        const size_t begin = i;
        if (isSeparator(w[i])) {
            while (i < w.size() && isSeparator(w[i])) ++i;
            pieces.push_back({begin, i, true});
        } else if (isDigit(w[i])) {
            while (i < w.size() && isDigit(w[i])) ++i;
            pieces.push_back({begin, i, false});
        } else {
            ++i;
            // An apostrophe between letters stays in the word: don't, o'clock.
            while (i < w.size() && !startsCamelWord(w, i) &&
                   (isLetterByte(w[i]) || (w[i] == '\'' && i + 1 < w.size() && isLetterByte(w[i + 1]))))
                ++i;
            pieces.push_back({begin, i, false});
        }
    }
    return pieces;
}

// The first piece of the longest span ending before `end` that could be a key; `end` when even
// the last piece alone is too long.
size_t firstInReach(std::string_view word, const std::vector<Piece>& pieces, size_t end) {
    const size_t last = pieces[end - 1].end;
    if (last - pieces[end - 1].begin > longestKnown) return end;
    size_t start = end - 1;
    int joiners = 0;
    while (start > 0) {
        const Piece& before = pieces[start - 1];
        if (last - before.begin > longestKnown) break;
        const std::string_view text = word.substr(before.begin, before.end - before.begin);
        if (before.silent && (text.find('_') != std::string_view::npos || ++joiners > mostJoiners)) break;
        --start;
    }
    return start;
}

struct Part {
    std::u32string phonemes;
    size_t length;  // of its written text
};

int weight(const std::u32string& phonemes) {
    return std::accumulate(phonemes.begin(), phonemes.end(), 0, [](int sum, char32_t c) {
        return sum + (std::u32string_view(U"AIOQWYʤʧ").find(c) != std::u32string_view::npos ? 2 : 1);
    });
}

bool hasPrimary(const std::u32string& p) { return p.find(Alphabet::primary) != std::u32string::npos; }

// A compound keeps one main stress: the lighter half of its stressed parts give way.
void stressCompound(std::vector<Part>& parts) {
    std::vector<size_t> said;
    for (size_t k = 0; k < parts.size(); ++k)
        if (!parts[k].phonemes.empty()) said.push_back(k);
    const size_t n = said.size();
    if (n == 2 && parts[said[0]].length == 1) {  // e-mail, X-ray
        parts[said[1]].phonemes = applyStress(parts[said[1]].phonemes, -0.5);
        return;
    }
    const auto stressed =
        std::count_if(said.begin(), said.end(), [&](size_t k) { return hasPrimary(parts[k].phonemes); });
    if (static_cast<size_t>(stressed) <= (n + 1) / 2) return;
    std::stable_sort(said.begin(), said.end(), [&](size_t a, size_t b) {
        const auto key = [&](size_t k) {
            return std::tuple(hasPrimary(parts[k].phonemes), weight(parts[k].phonemes), k);
        };
        return key(a) < key(b);
    });
    for (size_t k = 0; k < n / 2; ++k) parts[said[k]].phonemes = applyStress(parts[said[k]].phonemes, -0.5);
}

}  // namespace

std::optional<std::u32string> lookupCompound(const Lexicon& lexicon, std::string_view word,
                                             const LookupContext& context) {
    const std::vector<Piece> pieces = split(word);
    std::vector<Part> parts;
    size_t end = pieces.size();
    while (end > 0) {
        std::optional<std::u32string> found;
        size_t start = firstInReach(word, pieces, end);
        for (; start < end && !found; ++start) {
            const size_t from = pieces[start].begin;
            found = lexicon.lookup(word.substr(from, pieces[end - 1].end - from), context);
        }
        if (found) {
            --start;
            parts.push_back({std::move(*found), pieces[end - 1].end - pieces[start].begin});
            end = start;
        } else if (pieces[end - 1].silent) {
            --end;  // a trailing hyphen or apostrophe is not said
        } else {
            return std::nullopt;
        }
    }
    if (parts.empty()) return std::u32string();
    std::reverse(parts.begin(), parts.end());
    if (parts.size() > 1) stressCompound(parts);
    std::u32string joined;
    for (const Part& part : parts) joined += part.phonemes;
    return joined;
}

}  // namespace g2p
