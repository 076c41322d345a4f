#pragma once
// The gold and silver lexicons of one accent, with the rules that derive words they do not
// hold as such: case variants, possessives and the -s, -ed and -ing endings.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace g2p {

struct LookupContext {
    bool nothingNext = false;   // the word ends a phrase: no word follows before punctuation
    bool spellAcronyms = true;  // all-caps words that are spelled as nouns (US, IT) are spelled
};

class Lexicon {
public:
    // Reads <dir>/us_gold.json and us_silver.json (gb_… when british). A file that cannot be
    // read is reported on stderr and left out; its words then go to the fallback.
    Lexicon(const std::filesystem::path& dir, bool british);

    // The word's phonemes (stress marks included), or nothing when the lexicon cannot say it.
    std::optional<std::u32string> lookup(std::string_view word, const LookupContext& context) const;
    bool isKey(std::string_view word) const;
    // The word said letter by letter (U.S., QZX), or nothing if a letter has no name.
    std::optional<std::u32string> spell(std::string_view word) const;

private:
    struct Entry {
        uint32_t offset = 0;  // into text_
        uint16_t length = 0;
        uint16_t atEndLength = 0;  // form used at the end of a phrase, stored right after; 0: none
        bool spellAsNoun = false;
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Table = std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>>;

    void load(const std::filesystem::path& file, Table& table);
    static void addCaseVariants(Table& table);
    const Entry* find(std::string_view word) const;
    bool isKnown(std::string_view word) const;
    std::string foldCase(std::string_view word) const;
    std::optional<std::u32string> lookupKnown(std::string_view word, std::optional<double> stress,
                                              const LookupContext& context) const;
    std::optional<std::u32string> stemS(std::string_view word, std::optional<double> stress,
                                        const LookupContext& context) const;
    std::optional<std::u32string> stemEd(std::string_view word, std::optional<double> stress,
                                         const LookupContext& context) const;
    std::optional<std::u32string> stemIng(std::string_view word, std::optional<double> stress,
                                          const LookupContext& context) const;
    std::u32string text(uint32_t offset, uint16_t length) const;

    bool british_;
    std::u32string text_;  // every phoneme string, back to back
    std::vector<Entry> entries_;
    Table gold_;
    Table silver_;
};

}  // namespace g2p
