#include "g2p/Tokenizer.h"

#include "g2p/Utf8.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <optional>

namespace g2p {

namespace {

bool isSpace(char32_t c) {
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

bool isApostrophe(char32_t c) { return c == U'\'' || c == U'’' || c == U'‘' || c == U'ʼ'; }

// Joiners belong to a word when they touch it: don't, well-known, snake_case.
bool isJoiner(char32_t c) { return isApostrophe(c) || c == U'-' || c == U'_'; }

// Symbols the model hears, as the model writes them. The straight quote is decided by position.
std::optional<std::u32string_view> punctuation(char32_t c) {
    switch (c) {
    case U';': return U";";
    case U':': return U":";
    case U',': return U",";
    case U'.': return U".";
    case U'!': return U"!";
    case U'?': return U"?";
    case U'—':
    case U'–': return U"—";
    case U'…': return U"…";
    case U'“':
    case U'«':
    case U'„': return U"“";
    case U'”':
    case U'»': return U"”";
    case U'(':
    case U'[':
    case U'{': return U"(";
    case U')':
    case U']':
    case U'}': return U")";
    default: return std::nullopt;
    }
}

// Symbols said as words.
std::optional<std::string_view> symbolWord(char32_t c) {
    switch (c) {
    case U'&': return "and";
    case U'%': return "percent";
    case U'+': return "plus";
    case U'@': return "at";
    default: return std::nullopt;
    }
}

// Letters, digits, and anything else outside ASCII that is neither space nor punctuation
// (accented letters, combining marks, other scripts): the fallback decides how to say it.
bool isWordChar(char32_t c) {
    if (c < 0x80) return isAsciiLetter(c) || (c >= U'0' && c <= U'9');
    return !isSpace(c) && !isApostrophe(c) && !punctuation(c) && c != U'"';
}

// Compatibility forms read as their letters: ﬁnd as find, full-width Ｈｅｌｌｏ as Hello. Only
// words are changed: the phonemes of the mark-up and the model's own … stay as written.
std::u32string compatibilityForm(const std::u32string& word) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) return word;
    const auto in =
        icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(word.data()), static_cast<int32_t>(word.size()));
    const icu::UnicodeString out = nfkc->normalize(in, status);
    std::u32string result(static_cast<size_t>(out.countChar32()), U'\0');
    out.toUTF32(reinterpret_cast<UChar32*>(result.data()), static_cast<int32_t>(result.size()), status);
    return U_SUCCESS(status) ? result : word;
}

class Scanner {
public:
    explicit Scanner(std::u32string_view text) : s_(text) {}

    std::vector<Token> run() {
        while (i_ < s_.size()) step();
        return std::move(out_);
    }

private:
    char32_t at(size_t k) const { return k < s_.size() ? s_[k] : U'\0'; }

    void emit(Token::Kind kind, std::u32string_view text) { out_.push_back({kind, toUtf8(text), false}); }

    void space() {
        if (!out_.empty()) out_.back().spaceAfter = true;
    }

    void step() {
        const char32_t c = s_[i_];
        if ((c == U'[' && markup()) || initials()) return;
        if (isWordChar(c) || (isJoiner(c) && isWordChar(at(i_ + 1)) && !(c == U'-' && at(i_ + 1) == U'-'))) {
            word();
            return;
        }
        ++i_;
        if (isSpace(c)) {
            space();
        } else if (c == U'-') {
            while (at(i_) == U'-') ++i_;
            emit(Token::Kind::Punctuation, U"—");
        } else if (c == U'"') {
            emit(Token::Kind::Punctuation, opensQuote(i_ - 1) ? U"“" : U"”");
        } else if (const auto p = punctuation(c)) {
            emit(Token::Kind::Punctuation, *p);
        } else if (const auto w = symbolWord(c)) {
            space();
            out_.push_back({Token::Kind::Word, std::string(*w), true});
        } else {
            space();  // other symbols (#, *, /, …) are not said, but still part words: and/or
        }
    }

    bool opensQuote(size_t at) const {
        if (at == 0) return true;
        const char32_t before = s_[at - 1];
        return isSpace(before) || before == U'(' || before == U'[' || before == U'{' || before == U'“';
    }

    void word() {
        const size_t start = i_;
        while (i_ < s_.size()) {
            const char32_t c = s_[i_];
            if (c == U'-' && at(i_ + 1) == U'-') break;  // a dash written as two hyphens
            if (!isWordChar(c) && !isJoiner(c)) break;
            ++i_;
        }
        std::u32string text(s_.substr(start, i_ - start));
        for (char32_t& c : text)
            if (isApostrophe(c)) c = U'\'';
        if (std::any_of(text.begin(), text.end(), [](char32_t c) { return c >= 0x80; })) {
            if (const std::u32string normal = compatibilityForm(text); normal != text) {
                for (Token& t : Scanner(normal).run()) out_.push_back(std::move(t));  // ＡＢＣ，ｄｅｆ is two words
                return;
            }
        }
        emit(Token::Kind::Word, text);
    }

    // "[word](/phonemes/)": the phonemes stand for the word. Any other "(…)" after the brackets
    // is dropped and the bracketed text read as it is.
    bool markup() {
        const size_t close = s_.find(U']', i_ + 1);
        if (close == std::u32string_view::npos || close == i_ + 1 || at(close + 1) != U'(') return false;
        const size_t end = s_.find(U')', close + 2);
        if (end == std::u32string_view::npos) return false;
        std::u32string_view feature = s_.substr(close + 2, end - close - 2);
        if (feature.size() >= 2 && feature.front() == U'/' && feature.back() == U'/') {
            while (!feature.empty() && feature.front() == U'/') feature.remove_prefix(1);
            while (!feature.empty() && feature.back() == U'/') feature.remove_suffix(1);
            emit(Token::Kind::Phonemes, feature);
        } else {
            for (Token& t : Scanner(s_.substr(i_ + 1, close - i_ - 1)).run()) out_.push_back(std::move(t));
        }
        i_ = end + 1;
        return true;
    }

    // Two or more groups of one or two letters, each closed by a dot: e.g., U.S., a.m.
    bool initials() {
        size_t k = i_;
        int groups = 0;
        while (true) {
            size_t letters = 0;
            while (isAsciiLetter(at(k + letters))) ++letters;
            if (letters == 0 || letters > 2 || at(k + letters) != U'.') break;
            k += letters + 1;
            ++groups;
        }
        if (groups < 2 || isWordChar(at(k))) return false;
        emit(Token::Kind::Initials, s_.substr(i_, k - i_));
        i_ = k;
        return true;
    }

    std::u32string_view s_;
    size_t i_ = 0;
    std::vector<Token> out_;
};

}  // namespace

std::vector<Token> tokenize(std::string_view text) {
    std::u32string symbols = toUtf32(text);
    // Typeset hyphens join words as the plain one does: well‐known, non‑stop.
    std::replace_if(
        symbols.begin(), symbols.end(), [](char32_t c) { return c == 0x2010 || c == 0x2011; }, U'-');
    return Scanner(symbols).run();
}

}  // namespace g2p
