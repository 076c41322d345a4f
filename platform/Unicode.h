#pragma once
// ICU on Qt's UTF-16 text: character properties, user-perceived characters and sentence ranges.
#include <QString>
#include <QStringView>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <vector>

namespace platform {

// A UTF-16 range: location and length in code units.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;
    qsizetype end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

struct Unicode {
    // A read-only ICU view of the same code units (no copy); it must not outlive the text.
    static icu::UnicodeString alias(QStringView text);
    static QString toQString(const icu::UnicodeString& text);
    // A pattern written into the program, with no options; one that does not compile stops it.
    static std::unique_ptr<icu::RegexPattern> constantPattern(const icu::UnicodeString& pattern);

    static char32_t codePointAt(QStringView text, qsizetype index);
    static bool isWhiteSpace(char32_t c);
    static bool isNumber(char32_t c);  // any numeric type: digits, letter numbers, fractions
    static bool isLetter(char32_t c);  // Alphabetic
    static bool isLowercase(char32_t c);
    static bool isUppercase(char32_t c);
    static bool isLineBreak(char32_t c);  // U+000A..U+000D, U+0085, U+2028, U+2029
    // The text without the spaces (any space separator) and tabs at its ends; line breaks stay.
    static QStringView trimSpacesAndTabs(QStringView text);

    // Offsets where user-perceived characters start, followed by the text's length.
    static std::vector<qsizetype> characterBounds(QStringView text);
    static qsizetype characterCount(QStringView text);
    // Sentence ranges over the whole text, in order.
    static std::vector<TextRange> sentenceRanges(QStringView text);
    // The ranges between the breaks a given iterator finds over the whole text, in order.
    static std::vector<TextRange> breakRanges(QStringView text, icu::BreakIterator& breaks);
};

}  // namespace platform
