/*
 * Answers questions about UTF-16 text through ICU while callers keep using Qt string types. Ranges
 * and bounds come from break iterators, which are costly to make, so each thread keeps one for
 * characters and one for sentences and points it at new text on every call. Text reaches ICU
 * through alias(), a view of the caller's buffer, so the buffer has to stay alive and unchanged
 * until the call returns. Offsets count UTF-16 code units, not code points.
 */
#include "platform/Unicode.h"

#include <QtGlobal>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace platform {
namespace {

using Iterator = std::unique_ptr<icu::BreakIterator>;

// Fills the slot on first use and hands out the same iterator afterwards. It may still refer to
// the text of an earlier call, so setText() must come before any other use. Failure ends the
// program, so callers need no error path.
icu::BreakIterator& cached(Iterator& slot, Iterator (*make)(UErrorCode&)) {
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        slot = make(status);
        if (U_FAILURE(status) || !slot) qFatal("ICU break iterator unavailable: %s", u_errorName(status));
    }
    return *slot;
}

icu::BreakIterator& characters() {
    thread_local Iterator it;
    return cached(it, [](UErrorCode& s) {
        return Iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), s));
    });
}

icu::BreakIterator& sentences() {
    thread_local Iterator it;
    return cached(it, [](UErrorCode& s) {
        return Iterator(icu::BreakIterator::createSentenceInstance(icu::Locale("en_US"), s));
    });
}

// Plain ASCII letters and digits are never extended by what follows except by combining marks,
// which all lie at U+0300 and above; such a run needs no break iterator.
bool simpleRun(QStringView text) {
    // A carriage return is excluded because CR LF counts as one character, which the
    // one-unit-per-character shortcut would split.
    for (QChar c : text)
        if (c.unicode() >= 0x300 || c.unicode() == '\r') return false;
    return true;
}

}  // namespace

// The false says that the buffer need not end in a zero, as a QStringView into the middle of a
// string does not.
icu::UnicodeString Unicode::alias(QStringView text) {
    return icu::UnicodeString(false, reinterpret_cast<const char16_t*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

QString Unicode::toQString(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

std::unique_ptr<icu::RegexPattern> Unicode::constantPattern(const icu::UnicodeString& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse{};
    std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(pattern, 0, parse, status));
    if (U_FAILURE(status)) {
        std::string utf8;
        pattern.toUTF8String(utf8);
        qFatal("constant pattern does not compile (%s): %s", u_errorName(status), utf8.c_str());
    }
    return p;
}

// The index must lie inside the text. The units D83D DE00 give U+1F600 at index 0, while index 1
// gives the lone trail unit DE00 unchanged.
char32_t Unicode::codePointAt(QStringView text, qsizetype index) {
    const char16_t first = text[index].unicode();
    if (U16_IS_LEAD(first) && index + 1 < text.size() && U16_IS_TRAIL(text[index + 1].unicode()))
        return U16_GET_SUPPLEMENTARY(first, text[index + 1].unicode());
    return first;
}

bool Unicode::isWhiteSpace(char32_t c) { return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }
bool Unicode::isNumber(char32_t c) { return u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE; }
bool Unicode::isLetter(char32_t c) { return u_hasBinaryProperty(c, UCHAR_ALPHABETIC); }
bool Unicode::isLowercase(char32_t c) { return u_hasBinaryProperty(c, UCHAR_LOWERCASE); }
bool Unicode::isUppercase(char32_t c) { return u_hasBinaryProperty(c, UCHAR_UPPERCASE); }

// Every space separator is in the Basic Multilingual Plane, so looking at code units is exact.
QStringView Unicode::trimSpacesAndTabs(QStringView text) {
    const auto blank = [](QChar c) { return c == u'\t' || u_charType(c.unicode()) == U_SPACE_SEPARATOR; };
    qsizetype start = 0, end = text.size();
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    return text.sliced(start, end - start);
}

bool Unicode::isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

std::vector<qsizetype> Unicode::characterBounds(QStringView text) {
    std::vector<qsizetype> bounds;
    bounds.reserve(text.size() + 1);
    if (simpleRun(text)) {
        // The end offset is included, so "abc" gives 0, 1, 2, 3 and empty text gives just 0.
        for (qsizetype i = 0; i <= text.size(); ++i) bounds.push_back(i);
        return bounds;
    }
    const icu::UnicodeString u = alias(text);
    icu::BreakIterator& it = characters();
    it.setText(u);
    for (int32_t p = it.first(); p != icu::BreakIterator::DONE; p = it.next()) bounds.push_back(p);
    return bounds;
}

// The last bound is the text's length and starts no character, hence the minus one; empty text
// gives 0.
qsizetype Unicode::characterCount(QStringView text) { return static_cast<qsizetype>(characterBounds(text).size()) - 1; }

std::vector<TextRange> Unicode::sentenceRanges(QStringView text) { return breakRanges(text, sentences()); }

std::vector<TextRange> Unicode::breakRanges(QStringView text, icu::BreakIterator& it) {
    std::vector<TextRange> ranges;
    const icu::UnicodeString u = alias(text);
    it.setText(u);
    int32_t start = it.first();
    // Each break ends one range and starts the next, so the ranges leave no gaps: breaks at 0, 4
    // and 8 give {0, 4} and {4, 4}. Empty text has no second break and gives no ranges.
    for (int32_t end = it.next(); end != icu::BreakIterator::DONE; start = end, end = it.next())
        ranges.push_back({start, end - start});
    return ranges;
}

}  // namespace platform
