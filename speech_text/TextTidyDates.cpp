// Dates as a listener hears them: numeric dates in slash and dot form, weekday abbreviations,
// days of the month as ordinals, and years that no cue word introduces.
#include <QHash>

#include "speech_text/Regex.h"
#include "speech_text/TextTidy.h"

using namespace Qt::StringLiterals;

namespace TextTidy {
namespace {

const QString monthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};

const QString monthAlternation =
    "January|February|March|April|May|June|July|August|September|October|November|December";

const QString weekdayAbbreviations = "Mon|Tues|Tue|Wed|Thurs|Thur|Thu|Fri|Sat|Sun";
const QString weekdayNames = "Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday";

QString weekdayName(const QString& abbreviation) {
    static const QHash<QString, QString> names{
        {"Mon", "Monday"},    {"Tue", "Tuesday"},    {"Tues", "Tuesday"}, {"Wed", "Wednesday"}, {"Thu", "Thursday"},
        {"Thur", "Thursday"}, {"Thurs", "Thursday"}, {"Fri", "Friday"},   {"Sat", "Saturday"},  {"Sun", "Sunday"}};
    return names.value(abbreviation);
}

bool matchesIn(const QString& pattern, const QString& text) { return Regex::contains(Regex::fixed(pattern), text); }

// A day as the ordinal pass reads it: "30th".
QString dayOrdinal(int day) {
    const int last = day % 10;
    const char* suffix = (day / 10 == 1 || last == 0 || last > 3) ? "th" : last == 1 ? "st" : last == 2 ? "nd" : "rd";
    return QString::number(day) + suffix;
}

// A year written with two digits after a date: "'23" is "twenty three", "'05" "oh five".
QString shortYear(const QString& digits) {
    const int year = digits.toInt();
    return year < 10 ? "oh " + spell(year) : spell(year);
}

// "11/30/2023" (month first, as in the United States, also when both could be the month),
// "30/11/2023" (day first when the first part cannot be a month) and "30.11.2023" (day first).
std::optional<QString> numericDate(const QString& first, const QString& separator, const QString& second,
                                   const QString& year) {
    bool okFirst = false, okSecond = false, okYear = false;
    const int a = first.toInt(&okFirst), b = second.toInt(&okSecond), y = year.toInt(&okYear);
    if (!okFirst || !okSecond || !okYear || a < 1 || b < 1) return std::nullopt;
    const QString said = year.size() == 4 ? yearWords(y) : shortYear(year);
    const bool monthFirst = separator == "/" && a <= 12 && b <= 31;
    if (monthFirst) return monthNames[a - 1] + " " + dayOrdinal(b) + ", " + said;
    if (a <= 31 && b <= 12) return "the " + dayOrdinal(a) + " of " + monthNames[b - 1] + " " + said;
    return std::nullopt;
}

}  // namespace

QString yearWords(int year) {
    const int century = year / 100, rest = year % 100;
    if (year >= 2000 && year < 2010) return rest == 0 ? "two thousand" : "two thousand " + spell(rest);
    if (year == 1000) return "one thousand";
    if (rest == 0) return spell(century) + " hundred";
    if (rest < 10) return spell(century) + " oh " + spell(rest);
    return spell(century) + " " + spell(rest);
}

QString numericDates(const QString& text) {
    if (!mayHoldDigit(text) || !(text.contains('/') || text.contains('.') || text.contains(','))) return text;
    static const QString dated = R"((?<![\w/.,:-])(\d{1,2})([/.])(\d{1,2})\2(\d{4}|\d{2})(?![\w/:-]|[.,]\d))";
    // "3/14" is a date only where a date is expected: after "on", "until", "since", "due" or a
    // weekday; elsewhere it is a fraction or a score.
    static const QString cued = "(?=\\d{1,2}/\\d)(?<=\\b(?:on|On|until|Until|till|since|Since|due|Due|dated|Dated|" +
                                weekdayNames + "|" + weekdayAbbreviations +
                                R"()\.?,?\s)(\d{1,2})/(\d{1,2})(?![\w/:-]|[.,]\d))";
    // "July 16,1983": the year after the day's comma is a year, not a group of thousands.
    static const QString dayComma =
        "\\b((?:" + monthAlternation +
        "|Jan|Feb|Mar|Apr|Jun|Jul|Aug|Sep|Sept|Oct|Nov|Dec)\\.?\\s+\\d{1,2}),(?=(?:1[89]|20)\\d\\d\\b)";
    const QString spaced = replaceAll(text, dayComma, "$1, ");
    QString t = Regex::rewrite(spaced, Regex::fixed(dated), [&](const Regex::Match& m) -> std::optional<QString> {
        if (m.text(spaced, 2) == "." &&
            (m.text(spaced, 4).size() != 4 ||
             matchesIn(R"(\b(?:[Vv]ersions?|[Rr]eleases?|v)\s*$)", textBefore(spaced, m.range().location))))
            return std::nullopt;  // "version 1.2.2023"
        return numericDate(m.text(spaced, 1), m.text(spaced, 2), m.text(spaced, 3), m.text(spaced, 4));
    });
    const QString in = t;
    return Regex::rewrite(in, Regex::fixed(cued), [&](const Regex::Match& m) -> std::optional<QString> {
        const int month = m.text(in, 1).toInt(), day = m.text(in, 2).toInt();
        if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
        return monthNames[month - 1] + " " + dayOrdinal(day);
    });
}

// "Tue" and "Thu" read as words say "too" and "thoo": an abbreviation becomes the weekday's name
// where a date or another weekday is next to it ("Tue, 04 Mar", "Mon-Fri", "Mon, Wed and Fri").
QString weekdays(const QString& text) {
    static const QString pattern = "\\b(" + weekdayAbbreviations + ")\\b\\.?";
    // "Sun", "Sat" and "Wed" are words too ("Sun 3" is a computer): a month must follow them.
    static const QString month = "(?:" + monthAlternation + "|Jan|Feb|Mar|Apr|Jun|Jul|Aug|Sep|Sept|Oct|Nov|Dec)\\b";
    static const QString dateAfter = "^\\.?,?\\s*(?:\\d|" + month + ")";
    static const QString monthAfter = "^\\.?,?\\s*(?:\\d{1,2}(?:st|nd|rd|th)?\\s+)?" + month;
    static const QString dayAfter =
        "^\\s*(?:[-–/,&]|to\\b|and\\b|or\\b|through\\b|thru\\b)\\s*(?:" + weekdayAbbreviations + "|" + weekdayNames +
        ")\\b";
    static const QString dayBefore = "\\b(?:" + weekdayAbbreviations + "|" + weekdayNames +
                                     ")\\.?\\s*(?:[-–/,&]|\\bto|\\band|\\bor|\\bthrough|\\bthru)\\s*$";
    return Regex::rewrite(text, Regex::fixed(pattern), [&](const Regex::Match& m) -> std::optional<QString> {
        const QString after = textAfter(text, m.range().end());
        const QString before = textBefore(text, m.range().location);
        const QString abbreviation = m.text(text, 1);
        const bool word = abbreviation == "Sun" || abbreviation == "Sat" || abbreviation == "Wed";
        if (!matchesIn(word ? monthAfter : dateAfter, after) && !matchesIn(dayAfter, after) &&
            !matchesIn(dayBefore, before))
            return std::nullopt;
        return weekdayName(abbreviation);
    });
}

// Days of the month are ordinals: "May 5" is "May 5th", "04 March" is "the 4th of March".
QString monthDays(const QString& text) {
    if (!mayHoldDigit(text)) return text;
    static const QString after = "\\b(" + monthAlternation + R"()\s+(\d{1,2})\b(?![:.,]\d|\s?(?:%|percent\b)|-\d))";
    static const QString before = R"((?<![\w.,:/-])(\d{1,2})\s+()" + monthAlternation + ")\\b";
    QString t = Regex::rewrite(text, Regex::fixed(after), [&](const Regex::Match& m) -> std::optional<QString> {
        const int day = m.text(text, 2).toInt();
        if (day < 1 || day > 31) return std::nullopt;
        return m.text(text, 1) + " " + dayOrdinal(day);
    });
    const QString in = t;
    return Regex::rewrite(in, Regex::fixed(before), [&](const Regex::Match& m) -> std::optional<QString> {
        const int day = m.text(in, 1).toInt();
        if (day < 1 || day > 31) return std::nullopt;
        const bool article = matchesIn(R"(\b[Tt]he\s+$)", textBefore(in, m.range().location));
        return (article ? "" : "the ") + dayOrdinal(day) + " of " + m.text(in, 2);
    });
}

// Four-digit years that the cue words of the year passes miss: after a copyright sign, a date
// ("Dec 13, 1992", "00:37:26 1992"), "was" or another year ("1984, 1991 by"), and before a word that does not count
// them ("It was 1987 then"). "1987 people" stays a number.
QString yearsWithoutCue(const QString& text) {
    if (!mayHoldDigit(text)) return text;
    static const QString pattern = u"(?<![\\d,.$£€₹¥])\\b(1[1-9]|20)([1-9]\\d)\\b(?!\\d|[,.]\\d|\\s?%)"_s;
    static const QString cueBefore =
        u"(?:\\b(?:[Cc]opyright|COPYRIGHT|was|is|were|born|died|founded|released|published|dated)|\\([Cc]\\)|©|"
        u"\\b(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Sept|Oct|Nov|Dec|"_s +
        monthAlternation +
        u")\\.?\\s+\\d{1,2}(?:st|nd|rd|th)?,|\\d{1,2}:\\d{2}(?::\\d{2})?(?:\\s+[A-Z]{3,4})?|"
        u"\\b(?:1[1-9]|20)[1-9]\\d\\s*(?:,|&|and|or))\\s*$"_s;
    static const QString wordAfter =
        R"(^\s+(?:then|and|or|but|when|while|where|because|as|so|that|which|who|onwards|onward|ago|again|already|)"
        R"(too|also|until|till|if|though|although|before|after|since|through|at|in|on|with)\b)";
    return Regex::rewrite(text, Regex::fixed(pattern), [&](const Regex::Match& m) -> std::optional<QString> {
        if (!matchesIn(cueBefore, textBefore(text, m.range().location)) &&
            !matchesIn(wordAfter, textAfter(text, m.range().end())))
            return std::nullopt;
        return yearWords(m.text(text).toInt());
    });
}

}  // namespace TextTidy
