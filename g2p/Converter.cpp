#include "g2p/Converter.h"

#include "g2p/Alphabet.h"
#include "g2p/Compound.h"
#include "g2p/Espeak.h"
#include "g2p/Lexicon.h"
#include "g2p/Tokenizer.h"
#include "g2p/Utf8.h"

#include <algorithm>
#include <vector>

namespace g2p {

namespace {

// What the following word starts with decides the forms of the, to, in and am.
enum class Next { Nothing, Vowel, Consonant };

struct Following {
    Next start = Next::Nothing;
    bool isTo = false;  // the next word is "to"
};

Next startOf(const std::u32string& phonemes, Next otherwise) {
    for (char32_t c : phonemes) {
        if (Alphabet::isVowel(c)) return Next::Vowel;
        if (Alphabet::isConsonant(c)) return Next::Consonant;
    }
    return otherwise;
}

// Quotes and brackets do not end a phrase; the other marks do.
bool endsPhrase(const std::string& mark) { return mark != "“" && mark != "”" && mark != "(" && mark != ")"; }

// Shouted text (two words or more, no lowercase letter) reads its all-caps words as words.
bool sentenceInCapitals(const std::vector<Token>& tokens) {
    int words = 0;
    for (const Token& t : tokens) {
        if (t.kind != Token::Kind::Word) continue;
        bool letters = false;
        for (char c : t.text) {
            if (c >= 'a' && c <= 'z') return false;
            letters = letters || (c >= 'A' && c <= 'Z');
        }
        words += letters ? 1 : 0;
    }
    return words >= 2;
}

// "No." stands for "number" only before one: "No. 5", "No. of items", not "No. I won't."
bool numberFollows(const std::vector<Token>& tokens, size_t at) {
    if (at >= tokens.size() || tokens[at].kind != Token::Kind::Word) return false;
    const char c = tokens[at].text.front();
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

// Mr. Dr. etc. and vs. are words with their dot.
void joinTitles(std::vector<Token>& tokens, const Lexicon& lexicon) {
    for (size_t k = 0; k + 1 < tokens.size(); ++k) {
        Token& word = tokens[k];
        const Token& dot = tokens[k + 1];
        if (word.kind != Token::Kind::Word || word.spaceAfter || dot.text != ".") continue;
        const std::string dotted = word.text + ".";
        if (dotted == "vs." || (lexicon.isKey(dotted) && (dotted != "No." || numberFollows(tokens, k + 2)))) {
            word.text = dotted;
            word.spaceAfter = dot.spaceAfter;
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        }
    }
}

// Function words whose form depends on what follows. Without a part-of-speech tagger, a, an
// and the are taken as articles, in as a preposition, I as the pronoun, used before to as
// "used to" and vs as versus.
std::optional<std::u32string> functionWord(std::string_view w, const Following& next, const Lexicon& lexicon,
                                           bool british) {
    const bool followed = next.start != Next::Nothing;
    if (w == "the" || w == "The" || w == "THE") return next.start == Next::Vowel ? U"ði" : U"ðə";
    if (w == "to" || w == "To" || w == "TO") {
        if (!followed) return lexicon.lookup("to", {});
        return next.start == Next::Vowel ? U"tʊ" : U"tə";
    }
    if (w == "a" || w == "A") return followed ? U"ɐ" : U"ˈA";
    if (w == "an" || w == "An" || w == "AN") return U"ɐn";
    if (w == "am" || w == "Am") return w == "am" && followed ? U"ɐm" : lexicon.lookup("am", {});
    if (w == "in" || w == "In" || w == "IN") return followed ? U"ɪn" : U"ˈɪn";
    if (w == "I") return U"ˌI";
    if ((w == "used" || w == "Used") && next.isTo) return british ? U"jˈuːst" : U"jˈust";
    if (w == "vs" || w == "vs.") return lexicon.lookup("versus", {});
    return std::nullopt;
}

// The word without the single quotes around it: 'The end,' he said.
std::string_view unquoted(std::string_view w) {
    while (w.size() > 1 && w.front() == '\'') w.remove_prefix(1);
    while (w.size() > 1 && w.back() == '\'') w.remove_suffix(1);
    return w;
}

std::u32string say(const Token& t, const Following& next, LookupContext context, const Lexicon& words, bool british) {
    switch (t.kind) {
    case Token::Kind::Punctuation:
    case Token::Kind::Phonemes: return toUtf32(t.text);
    case Token::Kind::Initials: return words.spell(t.text).value_or(U"");
    case Token::Kind::Word: break;
    }
    context.nothingNext = next.start == Next::Nothing;
    auto found = functionWord(unquoted(t.text), next, words, british);
    if (!found) found = lookupCompound(words, t.text, context);
    return found ? *found : Espeak::phonemes(t.text, british);
}

// One space wherever the text had white space between two things said.
std::u32string joined(const std::vector<Token>& tokens, const std::vector<std::u32string>& said) {
    std::u32string out;
    bool space = false;
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (!said[k].empty()) {
            if (space && !out.empty()) out += U' ';
            out += said[k];
            space = false;
        }
        space = space || tokens[k].spaceAfter;
    }
    return out;
}

// v1.0 of the model was trained with T for the flap and t for the glottal stop.
void toModelFlaps(std::u32string& phonemes) {
    std::replace(phonemes.begin(), phonemes.end(), U'ɾ', U'T');
    std::replace(phonemes.begin(), phonemes.end(), U'ʔ', U't');
}

}  // namespace

Converter::Converter(std::filesystem::path lexiconDir) : dir_(std::move(lexiconDir)) {}

Converter::~Converter() = default;

const Lexicon& Converter::lexicon(bool british) const {
    const int k = british ? 1 : 0;
    std::call_once(loaded_[k], [&] { lexicons_[k] = std::make_unique<Lexicon>(dir_, british); });
    return *lexicons_[k];
}

std::string Converter::phonemize(std::string_view text, bool british) const {
    const Lexicon& words = lexicon(british);
    std::vector<Token> tokens = tokenize(text);
    joinTitles(tokens, words);
    const LookupContext base{.nothingNext = false, .spellAcronyms = !sentenceInCapitals(tokens)};

    // Right to left, so that each word knows what follows it.
    std::vector<std::u32string> said(tokens.size());
    Following next;
    for (size_t k = tokens.size(); k-- > 0;) {
        const Token& t = tokens[k];
        said[k] = say(t, next, base, words, british);
        if (t.kind != Token::Kind::Punctuation) {
            next.start = startOf(said[k], next.start);
            next.isTo = t.kind == Token::Kind::Word && (t.text == "to" || t.text == "To" || t.text == "TO");
        } else if (endsPhrase(t.text)) {
            next = {};
        }
    }
    std::u32string out = joined(tokens, said);
    toModelFlaps(out);
    return toUtf8(Alphabet::keepModelSymbols(out));  // the model would drop any other symbol silently
}

}  // namespace g2p
