/*
 * Turns a written word into phonemes from two JSON dictionaries, gold before silver, and derives
 * regular -s, -ed and -ing forms from known stems. Loading puts the phonemes of both into one
 * string, text_, which the entries address by offset and length; the tables map a spelling to an
 * entry's index. A lookup notes the stress the capitals ask for, folds the case, tries the word
 * itself, then its possessive and its endings. Words known only as capitals are spelled by letter
 * names.
 */
#include "g2p/Lexicon.h"

#include "g2p/Stress.h"
#include "g2p/Utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>

namespace g2p {

namespace {

// Words are matched in ASCII: the lexicons hold no other letters.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), lowerChar);
    return out;
}

std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), upperChar);
    return out;
}

// Lowercases the rest too, so NASA gives Nasa. A first byte that is not an ASCII letter stays, and
// 'tis comes back unchanged.
std::string capitalised(std::string_view s) {
    std::string out = lower(s);
    if (!out.empty()) out[0] = upperChar(out[0]);
    return out;
}

// False for an empty string, which lookup can reach by dropping the apostrophe of a lone "'".
bool allLetters(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), isLetter); }

bool endsWith(std::string_view s, std::string_view end) { return s.ends_with(end); }

// n must not exceed the length: the unsigned difference would wrap and the whole string come back.
// The callers check the length or the ending first.
std::string_view dropLast(std::string_view s, size_t n) { return s.substr(0, s.size() - n); }

// Capitals ask for more stress: a Capitalised word some, an ALL-CAPS word a primary.
std::optional<double> stressOfCase(std::string_view word) {
    if (word == lower(word)) return std::nullopt;
    // NASA gives 2.0; Hello and iOS give 0.5. Text without ASCII capitals, such as 42, has already
    // left with no stress.
    return word == upper(word) ? 2.0 : 0.5;
}

bool isIn(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

// Vowels (and r) after which an American t is a flap.
constexpr std::u32string_view flapsAfter = U"AIOWYiuæɑəɛɪɹʊʌ";

// runn(ing), picnick(ing): the stem is written with one more consonant.
bool endsInDoubledConsonant(std::string_view s) {
    if (s.size() < 2) return false;
    const char a = s[s.size() - 2], b = s.back();
    return (a == b && std::string_view("bcdgklmnprstvxz").find(b) != std::string_view::npos) || (a == 'c' && b == 'k');
}

// Zero when the string is too short; no symbol set holds it, so the tests on it simply fail.
char32_t last(const std::u32string& s, size_t fromEnd = 1) {
    return s.size() >= fromEnd ? s[s.size() - fromEnd] : U'\0';
}

}  // namespace

Lexicon::Lexicon(const std::filesystem::path& dir, bool british) : british_(british) {
    const std::string prefix = british ? "gb_" : "us_";
    load(dir / (prefix + "gold.json"), gold_);
    load(dir / (prefix + "silver.json"), silver_);
}

void Lexicon::load(const std::filesystem::path& file, Table& table) {
    std::ifstream in(file, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // With exceptions off, bad JSON gives a discarded value instead of a throw. A missing or
    // broken file then leaves its table empty and the other one still serves.
    const auto json = nlohmann::json::parse(content, nullptr, false);
    if (!in.is_open() || json.is_discarded() || !json.is_object()) {
        std::clog << "g2p: cannot read the lexicon " << file << "\n";
        return;
    }
    const auto store = [this](const std::string& phonemes) {
        const std::u32string symbols = toUtf32(phonemes);
        text_ += symbols;
        return static_cast<uint16_t>(symbols.size());
    };
    table.reserve(json.size() * 2);
    for (const auto& [key, value] : json.items()) {
        // The offset must be taken before store appends to text_.
        Entry entry{static_cast<uint32_t>(text_.size())};
        if (value.is_string()) {
            entry.length = store(value.get<std::string>());
        } else if (value.is_object() && value.contains("DEFAULT") && value["DEFAULT"].is_string()) {
            entry.length = store(value["DEFAULT"].get<std::string>());
            // The phrase-end form is stored directly after the default one: lookupKnown finds it
            // at offset + length, so nothing may be appended between the two.
            if (value.contains("None") && value["None"].is_string())
                entry.atEndLength = store(value["None"].get<std::string>());
            entry.spellAsNoun = value.contains("NOUN") && value["NOUN"].is_null();
        } else {
            continue;
        }
        // The index is that of the entry pushed next, so these two lines must stay in this order.
        table.emplace(key, static_cast<uint32_t>(entries_.size()));
        entries_.push_back(entry);
    }
    addCaseVariants(table);
}

// A lowercase key also answers for its Capitalised form and the other way round; keys that
// really exist win. Dotted keys keep their case: "no." ends a sentence, "No." may be "number".
void Lexicon::addCaseVariants(Table& table) {
    // Variants are collected first, because inserting into the table during the loop could rehash
    // it and invalidate the iteration.
    std::vector<std::pair<std::string, uint32_t>> variants;
    for (const auto& [key, index] : table) {
        // Single letters get no variant either, so "a" and "A" can have different phonemes.
        if (key.size() < 2 || key.back() == '.') continue;
        if (key == lower(key)) {
            if (const std::string c = capitalised(key); c != key) variants.emplace_back(c, index);
        } else if (key == capitalised(key)) {
            variants.emplace_back(lower(key), index);
        }
    }
    // emplace leaves an existing key untouched, so a variant never replaces a real entry of the
    // same table.
    for (auto& [key, index] : variants) table.emplace(std::move(key), index);
}

bool Lexicon::isKey(std::string_view word) const { return find(word) != nullptr; }

// Gold's case variants were added to gold itself, so they also come before a real silver key. The
// pointer holds only while entries_ does not grow.
const Lexicon::Entry* Lexicon::find(std::string_view word) const {
    if (const auto it = gold_.find(word); it != gold_.end()) return &entries_[it->second];
    if (const auto it = silver_.find(word); it != silver_.end()) return &entries_[it->second];
    return nullptr;
}

std::u32string Lexicon::text(uint32_t offset, uint16_t length) const { return text_.substr(offset, length); }

// True when lookupKnown has a way to read the word, by entry or by spelling; the stem methods use
// it to accept a stem. A lowercase word of two letters or more must be a key.
bool Lexicon::isKnown(std::string_view word) const {
    if (isKey(word)) return true;
    if (!allLetters(word)) return false;
    if (word.size() == 1) return true;
    if (word == upper(word) && gold_.contains(lower(word))) return true;
    // Letters that are all capitals after the first (QZX, iOS) are spelled.
    return word.substr(1) == upper(word.substr(1));
}

std::optional<std::u32string> Lexicon::lookup(std::string_view word, const LookupContext& context) const {
    // Taken from the word as written, since folding loses the capitals.
    const auto stress = stressOfCase(word);
    const std::string folded = foldCase(word);
    if (isKnown(folded)) return lookupKnown(folded, stress, context);
    // A plural possessive sounds like the singular one: dogs' is read as dog's if that is a key.
    // Otherwise the apostrophe goes and dogs is looked up with its original case.
    if (endsWith(folded, "s'")) {
        if (const std::string key = std::string(dropLast(folded, 2)) + "'s"; isKnown(key))
            return lookupKnown(key, stress, context);
    }
    if (endsWith(folded, "'")) return lookup(dropLast(word, 1), context);
    if (auto s = stemS(folded, stress, context)) return s;
    if (auto ed = stemEd(folded, stress, context)) return ed;
    return stemIng(folded, stress, context);
}

// A Capitalised or ALL-CAPS word that is not a key itself is read as its lowercase form
// when that form is a key or can be derived.
std::string Lexicon::foldCase(std::string_view word) const {
    std::string letters(word);
    // Apostrophes are ignored in the letter test, so DON'T can fold to don't.
    std::erase(letters, '\'');
    const std::string low = lower(word);
    const bool foldable = word.size() > 1 && allLetters(letters) && word != low && !isKey(word) &&
                          (word == upper(word) || word.substr(1) == low.substr(1));
    if (!foldable) return std::string(word);
    const LookupContext none;
    // Only success counts here; the phonemes are thrown away and derived again by lookup with the
    // real stress and context. RUNS folds to runs if run is a key, while QZX stays as it is and is
    // spelled.
    const bool derivable = isKey(low) || stemS(low, std::nullopt, none) || stemEd(low, std::nullopt, none) ||
                           stemIng(low, std::nullopt, none);
    return derivable ? low : std::string(word);
}

std::optional<std::u32string> Lexicon::lookupKnown(std::string_view word, std::optional<double> stress,
                                                   const LookupContext& context) const {
    std::string key(word);
    // Capitals that gold does not hold are searched in lowercase, in both tables.
    if (key == upper(key) && !gold_.contains(key)) key = lower(key);
    const Entry* entry = find(key);
    // Spelled words return here, before the stress of their case could be applied; spell sets its
    // own.
    if (!entry || (entry->spellAsNoun && context.spellAcronyms)) return spell(word);
    std::u32string phonemes = context.nothingNext && entry->atEndLength
                                  ? text(entry->offset + entry->length, entry->atEndLength)
                                  : text(entry->offset, entry->length);
    return stress ? applyStress(std::move(phonemes), *stress) : phonemes;
}

std::optional<std::u32string> Lexicon::spell(std::string_view word) const {
    std::u32string joined;
    for (char c : word) {
        if (!isLetter(c)) continue;
        // The capital is looked up because single letters have no case variants. One missing
        // letter name fails the whole word rather than leaving a gap.
        const auto it = gold_.find(std::string(1, upperChar(c)));
        if (it == gold_.end()) return std::nullopt;
        const Entry& letter = entries_[it->second];
        joined += text(letter.offset, letter.length);
    }
    if (joined.empty()) return std::nullopt;
    return stressSpelled(std::move(joined));
}

// Plurals, third persons and 's.
std::optional<std::u32string> Lexicon::stemS(std::string_view word, std::optional<double> stress,
                                             const LookupContext& context) const {
    if (word.size() < 3 || !endsWith(word, "s")) return std::nullopt;
    std::string stem;
    // The shortest cut comes first: cats gives cat. With only box and fly as keys, boxes fails as
    // boxe and gives box, and flies gives fly. The ss test keeps boss from being read as bos with
    // an ending.
    if (!endsWith(word, "ss") && isKnown(dropLast(word, 1)))
        stem = dropLast(word, 1);
    else if ((endsWith(word, "'s") || (word.size() > 4 && endsWith(word, "es") && !endsWith(word, "ies"))) &&
             isKnown(dropLast(word, 2)))
        stem = dropLast(word, 2);
    else if (word.size() > 4 && endsWith(word, "ies") && isKnown(std::string(dropLast(word, 3)) + "y"))
        stem = std::string(dropLast(word, 3)) + "y";
    else
        return std::nullopt;
    auto phonemes = lookupKnown(stem, stress, context);
    if (!phonemes || phonemes->empty()) return std::nullopt;
    const char32_t end = last(*phonemes);
    // The ending follows the last sound, not the spelling: laugh ends in f and takes s, box ends
    // in s and takes a vowel and z, dog takes z.
    if (isIn(end, U"ptkfθ")) return *phonemes + U"s";
    if (isIn(end, U"szʃʒʧʤ")) return *phonemes + (british_ ? U"ɪz" : U"ᵻz");
    return *phonemes + U"z";
}

std::optional<std::u32string> Lexicon::stemEd(std::string_view word, std::optional<double> stress,
                                              const LookupContext& context) const {
    if (word.size() < 4 || !endsWith(word, "d")) return std::nullopt;
    std::string_view stem;
    // baked gives bake by losing only its d; walked gives walk by losing ed. The dd and eed tests
    // keep add and bleed from being cut to ad and bl.
    if (!endsWith(word, "dd") && isKnown(dropLast(word, 1)))
        stem = dropLast(word, 1);
    else if (word.size() > 4 && endsWith(word, "ed") && !endsWith(word, "eed") && isKnown(dropLast(word, 2)))
        stem = dropLast(word, 2);
    else
        return std::nullopt;
    auto phonemes = lookupKnown(stem, stress, context);
    if (!phonemes || phonemes->empty()) return std::nullopt;
    std::u32string& p = *phonemes;
    const char32_t end = last(p);
    const std::u32string_view reduced = british_ ? U"ɪd" : U"ᵻd";
    if (isIn(end, U"pkfθʃsʧ")) return p + U"t";
    if (end == U'd') return p + std::u32string(reduced);
    if (end != U't') return p + U"d";
    if (british_ || p.size() < 2) return p + U"ɪd";
    // Between such a sound and the ending, an American t becomes a flap: wˈAt gives wˈAɾᵻd. After
    // n it stays, as in wanted.
    if (isIn(last(p, 2), flapsAfter)) return p.substr(0, p.size() - 1) + U"ɾᵻd";
    return p + std::u32string(reduced);
}

std::optional<std::u32string> Lexicon::stemIng(std::string_view word, std::optional<double> stress,
                                               const LookupContext& context) const {
    if (word.size() < 5 || !endsWith(word, "ing")) return std::nullopt;
    std::string stem;
    // walking gives walk, making gives make, and running gives run once runn and runne have
    // failed. Five-letter words try only the added e, so going has to be a key itself.
    if (word.size() > 5 && isKnown(dropLast(word, 3)))
        stem = dropLast(word, 3);
    else if (isKnown(std::string(dropLast(word, 3)) + "e"))
        stem = std::string(dropLast(word, 3)) + "e";
    else if (word.size() > 5 && endsInDoubledConsonant(dropLast(word, 3)) && isKnown(dropLast(word, 4)))
        stem = dropLast(word, 4);
    else
        return std::nullopt;
    // Even a lowercase word gets a stress of 0.5 here, unlike in stemS and stemEd.
    auto phonemes = lookupKnown(stem, stress.value_or(0.5), context);
    if (!phonemes || phonemes->empty()) return std::nullopt;
    std::u32string& p = *phonemes;
    const char32_t end = last(p);
    if (british_) {
        // No British form is derived after ə or ː, where a linking r may be spoken (wondering);
        // the word is left to the caller.
        if (end == U'ə' || end == U'ː') return std::nullopt;
    } else if (p.size() > 1 && end == U't' && isIn(last(p, 2), flapsAfter)) {
        // The same flap as in stemEd: wˈAt gives wˈAɾɪŋ.
        return p.substr(0, p.size() - 1) + U"ɾɪŋ";
    }
    return p + U"ɪŋ";
}

}  // namespace g2p
