/*
 * Turns a written sentence into speakable text by passing it through a fixed chain of rewrites,
 * each taking the whole output of the one before. apply() joins wrapped lines first, treats the
 * stretches between mark-ups, then runs the core, number and word passes. Many passes look for
 * digits or signs that a later pass turns into words, so their order is part of the behaviour.
 */
#include "speech_text/TextTidy.h"

#include <QtGlobal>
#include <memory>
#include <unicode/rbnf.h>

#include "platform/Unicode.h"
#include "speech_text/Regex.h"
#include "speech_text/TextTidyTables.h"
#include "speech_text/WordFixes.h"

using namespace Qt::StringLiterals;

namespace TextTidy {
namespace {

// Built once, on the first call. It stays null when ICU cannot create the formatter, and spell()
// then gives digits.
const icu::RuleBasedNumberFormat* speller() {
    static const std::unique_ptr<icu::RuleBasedNumberFormat> formatter = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto f = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, icu::Locale("en_US"), status);
        if (U_FAILURE(status)) f.reset();
        return f;
    }();
    return formatter.get();
}

const QString& unitsPattern() {
    static const QString pattern = "(\\d)\\s*(" + Regex::alternation(units().keys()) + ")\\b";
    return pattern;
}

QString betweenMarkup(const QString& stretch) {
    QString t = citationBrackets(stretch);
    t = webAddresses(t);
    t = filePaths(t);
    t = slashUnits(t);
    t = latexAndMath(t);
    return slashUnits(t);  // unit phrases that the mathematics pass has just written
}

// "12:17:15" is a time with seconds, not a ratio: its hours and minutes go on as a clock time,
// its seconds are said after them ("5:40" and no seconds when they are zero).
QString secondsOfClockTimes(const QString& text) {
    static const QString pattern = R"((?<![\d:.,])(\d{1,2}):([0-5]\d):([0-5]\d)(?:[.,](\d+))?(?![\d:]))";
    return Regex::rewrite(text, Regex::fixed(pattern), [&](const Regex::Match& m) -> std::optional<QString> {
        // toInt drops a leading zero, and the colon is kept for clockTimes: "12:17:15" becomes
        // "12:17 and 15 seconds" here and "12 17 and 15 seconds" there.
        const QString clock = QString::number(m.text(text, 1).toInt()) + ":" + m.text(text, 2);
        const int seconds = m.text(text, 3).toInt();
        // A written fraction keeps the seconds even at zero: "5:40:00.5" gives "5:40 and 0.5
        // seconds".
        if (!m.has(4) && seconds == 0) return clock;
        const QString said = QString::number(seconds) + (m.has(4) ? "." + m.text(text, 4) : "");
        return clock + " and " + said + (said == "1" ? " second" : " seconds");
    });
}

}  // namespace

QString apply(const QString& text) {
    QString t = joinWrappedLines(text);
    t = outsideMarkup(t, betweenMarkup);
    t = tidyCore(t);
    t = numbersAndSymbols(t);
    t = WordFixes::apply(t);
    return finish(t);
}

QString replaceAll(const QString& text, const QString& pattern, const QString& replacement) {
    return Regex::replaceAll(Regex::fixed(pattern), text, replacement);
}

QString replaceInOrder(const QString& text, const Rows& rows) {
    QString t = text;
    for (const auto& [pattern, replacement] : rows) t = replaceAll(t, pattern, replacement);
    return t;
}

QString spell(int64_t number) {
    QString words;
    if (const icu::RuleBasedNumberFormat* f = speller()) {
        icu::UnicodeString out;
        f->format(static_cast<int64_t>(number), out);
        words = platform::Unicode::toQString(out);
    }
    if (words.isEmpty()) words = QString::number(number);
    return words.replace('-', ' ');
}

QString digitByDigit(const QString& text) {
    static const QString names[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    QStringList said;
    for (char32_t c : text.toUcs4())  // code points, so that "𝟙" is a digit too
        if (const int digit = QChar::digitValue(c); digit >= 0 && digit <= 9) said << names[digit];
    return said.join(' ');
}

QString joinWrappedLines(const QString& text) {
    QString t = text;
    // Soft hyphens go first, because one inside a word would break the runs of letters that the
    // next pattern looks for.
    t.remove(QChar(0x00AD));
    t.remove(QChar(0x0000));
    const QString original = t;
    t = Regex::rewrite(
        original, Regex::fixed(u"(?<!\\p{L})(\\p{L}+)[-\u2010][ \\t]*[\\n\\r\u2028\u2029][ \\t]*(\\p{Ll}\\p{L}*)"_s),
        [&](const Regex::Match& m) -> std::optional<QString> {
            if (!m.has(1) || !m.has(2)) return std::nullopt;
            const QString head = m.text(original, 1);
            const QString tail = m.text(original, 2);
            const QString joined = head + tail;
            // The hyphen goes only if the joined word is known. Otherwise it is taken as part of
            // the word, so "well-" and "known" on two lines give "well-known" unless "wellknown"
            // is listed.
            return WordFixes::knows(joined.toLower()) ? joined : head + "-" + tail;
        });
    return replaceAll(t, u"[ \\t]*[\\n\\r\\t\\f\u2028\u2029]+[ \\t]*"_s, " ");
}

// Takes one space before the bracket along with it: "shown [3, 5]." becomes "shown." Numbers have
// at most three digits, so "[2023]" stays.
QString citationBrackets(const QString& text) {
    return replaceAll(text, u"\\s?\\[\\d{1,3}(?:\\s*[,\u2013\\-]\\s*\\d{1,3})*\\]"_s, "");
}

// Order matters here. numericDates opens "July 16,1983" to "July 16, 1983", since yearsWithoutCue
// refuses a year right after a comma. yearsWithoutCue in turn accepts "00:37:26" as a cue for a
// year, so it must run before clockTimes removes the colons. moneyAndPercent would make "$5
// million" into "5 dollars million", so amounts with a scale word must be handled earlier.
QString tidyCore(const QString& text) {
    QString t = isoDates(text);
    t = versions(t);
    t = numberSigns(t);
    t = numericDates(t);
    t = indianNumbers(t);
    t = phoneNumbers(t);
    t = ranges(t);
    t = sciNotation(t);
    t = unicodeFractions(t);
    t = moneyWithScale(t);
    t = decades(t);
    t = yearsInContext(t);
    t = romanNumerals(t);
    t = listNumerals(t);
    t = shortForms(t);
    t = meridiem(t);
    t = yearsWithoutCue(t);
    t = clockTimes(t);
    t = replaceUnits(unitsPattern(), t);
    t = unitSymbols(t);
    t = spellYears(t);
    t = moneyAndPercent(t);
    t = latinAbbreviations(t);
    t.replace("et cetera.,", "et cetera,");
    return t.replace(",,", ",");
}

// Goes from the special to the general: "5:00" is "5 o'clock", "5:07" is "5 oh 7", "5:40" is "5
// 40". Only what still has its colon, such as "16:9", is read as a ratio, "16 to 9".
QString clockTimes(const QString& text) {
    QString t = replaceAll(secondsOfClockTimes(text), R"(\b(\d{1,2}):00\b)", "$1 o'clock");
    t = replaceAll(t, R"(\b(\d{1,2}):0(\d)\b)", "$1 oh $2");
    t = replaceAll(t, R"(\b(\d{1,2}):(\d{2})\b)", "$1 $2");
    return replaceAll(t, R"((?<![\d:.,])(\d{1,3}):(\d{1,3})(?![\d:]))", "$1 to $2");
}

QString moneyAndPercent(const QString& text) {
    // The rows for one dollar come before the plural ones, which would otherwise give "1 dollars".
    // The lookahead in the third row leaves "$1,200" to the fourth, which makes it "1,200
    // dollars". In a pattern "\$" is the dollar sign, in a template "$1" is the first group.
    static const Rows rows{
        {R"(\$1\.(\d{2})\b)", "1 dollar and $1 cents"},
        {R"(\$(\d[\d,]*)\.(\d{2})\b)", "$1 dollars and $2 cents"},
        {R"(\$1\b(?![\d,.]))", "1 dollar"},
        {R"(\$(\d[\d,]*)\b)", "$1 dollars"},
        {u"\u20B9\\s?(\\d[\\d,]*)\\b"_s, "$1 rupees"},
        {u"\u00A3(\\d[\\d,]*)\\b"_s, "$1 pounds"},
        {u"\u20AC(\\d[\\d,]*)\\b"_s, "$1 euros"},
        {R"((?<!\d)(\d+(?:\.\d+)?)\s?%)", "$1 percent"},
    };
    return replaceInOrder(text, rows);
}

}  // namespace TextTidy
