// Roman numerals after names and as list markers, abbreviations, units after numbers, four-digit
// years and the Latin abbreviations.
#include <QHash>
#include <unicode/utf16.h>

#include "platform/Unicode.h"
#include "speech_text/Regex.h"
#include "speech_text/TextTidy.h"
#include "speech_text/TextTidyTables.h"

namespace TextTidy {
namespace {

// Verbs that may follow a year in lower case. They let spellsYear read "1914 was a turning point"
// as a year, where other lower-case words suggest a count, as in "1500 people".
const QString yearVerb =
    R"(^\s+(?:was|is|has|had|were|will|would|saw|brought|marked|became|began|ended|changed|proved)\b)";
// Words, day numbers or dashes that mark the next number as a year. The pattern ends in \s*$
// because spellsYear tests it on the text before the number, so the cue has to stand directly in
// front: "in 1850 people" passes, "in about 1850 people" does not.
const QString yearCue =
    R"((?:\b(?:in|since|by|from|until|till|to|of|during|before|after|around|circa|c\.|ca\.|year|the|early|late|mid|between|spring|summer|autumn|fall|winter|jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sept?(?:ember)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?|\d{1,2}(?:st|nd|rd|th)?)|[–—-])\s*$)";

bool matchesIn(const QString& pattern, const QString& text) { return Regex::contains(Regex::fixed(pattern), text); }

// Takes the largest part that still fits until nothing is left: 44 gives "XL", then "IV" for the
// remaining 4. romanValue relies on this spelling to check what it was given.
QString romanNumeral(int value) {
    static const std::pair<int, const char*> parts[] = {{50, "L"}, {40, "XL"}, {10, "X"}, {9, "IX"},
                                                        {5, "V"},  {4, "IV"},  {1, "I"}};
    QString out;
    for (const auto& [part, letters] : parts)
        for (; value >= part; value -= part) out += letters;
    return out;
}

// The words for the numeral in group 2, without the name in group 1. An empty result means the
// text stays as written. romanNumerals has matched a name of two or more letters, so name[0]
// exists.
QString romanReading(const QString& text, const Regex::Match& m) {
    const QString name = m.text(text, 1);
    const QString numeral = m.text(text, 2);
    const std::optional<int> value = romanValue(numeral);
    // A numbered thing may count past fifty ("Super Bowl LIX"); written in lower case ("type II"),
    // only a numbered thing takes a numeral.
    const bool numbered = numberedThings().contains(name[0].toUpper() + name.mid(1));
    // The value is tested first, since the later conditions read it and romanValue returns none
    // for a malformed numeral.
    if (!value || (*value > 50 && !numbered) || (name[0].isLower() && !numbered)) return {};
    // A single letter is too easily a pronoun or an initial, so it needs a name from monarchs(),
    // even after a numbered thing.
    if (numeral.size() == 1 && !monarchs().contains(name)) return {};
    // A lone letter and a full stop after a name is an initial ("Stephen L. Carter"), save "I":
    // "Charles I." ends a sentence far more often than an "I." stands for a middle name.
    if (numeral.size() == 1 && numeral != "I" && text.mid(m.range().end()).startsWith('.')) return {};
    if (numeral == "I" && matchesIn(R"(^\s+(?!of\b)\p{Ll})", text.mid(m.range().end()))) return {};
    // Names outside both tables take a plain number, unless a capitalised word comes before them.
    // "John Smith III" has "John " in front of "Smith" and so becomes "John Smith the third".
    const bool cardinal =
        numbered || (!monarchs().contains(name) && !matchesIn(R"([A-Z][a-z]+\s+$)", text.left(m.range(1).location)));
    return cardinal ? spell(*value) : "the " + ordinalWords(*value);
}

// Whether the character before `index` is part of a number: a numeric character (a supplementary
// one read whole), "." or ",".
bool afterNumberPart(const QString& text, qsizetype index) {
    // U16_PREV steps back before it reads, so there must be at least one unit in front of the
    // index.
    if (index == 0) return false;
    int32_t i = static_cast<int32_t>(index);
    UChar32 c = 0;
    U16_PREV(text.utf16(), 0, i, c);
    return platform::Unicode::isNumber(c) || c == '.' || c == ',';
}

// Plural unit names lose their "s" after a lone 1.
QString unitName(const QString& name, bool singular) {
    if (!singular) return name;
    // "feet" has no "s" to drop. Names that do not end in "s" pass through unchanged.
    if (name == "feet") return "foot";
    return name.endsWith('s') ? name.chopped(1) : name;
}

// Decides whether a four-digit number is said as a year. If no lower-case word follows, it is
// taken as one; if one does, a verb from yearVerb after it or a cue from yearCue before it is
// needed. "employed 1500 people" has neither and stays a count.
bool spellsYear(const QString& text, const platform::TextRange& r) {
    if (afterSizeBy(text, r.location)) return false;
    const QString after = text.mid(r.end());
    return !matchesIn(R"(^\s+\p{Ll})", after) || matchesIn(yearVerb, after) ||
           matchesIn("(?i)" + yearCue, text.left(r.location));
}

// "XIX century" and "the XIXth century": an ordinal before the noun.
QString centuries(const QString& text) {
    return Regex::rewrite(text, Regex::fixed(R"(\b([IVXL]{1,7})(?:th)?(?=[\s\-]centur(?:y|ies)\b))"),
                          [&](const Regex::Match& m) -> std::optional<QString> {
                              const std::optional<int> value = romanValue(m.text(text, 1));
                              // Larger values are left alone, so "XL century" (40) is not turned
                              // into an ordinal.
                              if (!value || *value > 30) return std::nullopt;
                              return ordinalWords(*value);
                          });
}

}  // namespace

// Adds up the letters, counting one as negative when a larger one follows: "XIV" is 10 - 1 + 5 =
// 14. Only capitals are known, so callers with lower-case numerals must raise them first. An empty
// string sums to zero and gives none.
std::optional<int> romanValue(const QString& numeral) {
    static const QHash<QChar, int> letters{{'I', 1}, {'V', 5}, {'X', 10}, {'L', 50}};
    int sum = 0;
    for (qsizetype i = 0; i < numeral.size(); ++i) {
        if (!letters.contains(numeral[i])) return std::nullopt;
        const int v = letters.value(numeral[i]);
        // An unknown next letter has the value 0 here, so it never makes this one negative. The
        // next turn of the loop then rejects it.
        const bool smallerThanNext = i + 1 < numeral.size() && v < letters.value(numeral[i + 1]);
        sum += smallerThanNext ? -v : v;
    }
    // Writing the sum back out rejects badly formed numerals. "IIX" adds up to 1 - 1 + 10 = 10,
    // but 10 is written "X", so it gives none.
    if (sum <= 0 || romanNumeral(sum) != numeral) return std::nullopt;
    return sum;
}

// Only the last word changes: "twenty one" becomes "twenty first", "twenty" becomes "twentieth"
// and "hundred" becomes "hundredth".
QString ordinalWords(int64_t number) {
    static const QHash<QString, QString> irregular{{"one", "first"},     {"two", "second"},   {"three", "third"},
                                                   {"five", "fifth"},    {"eight", "eighth"}, {"nine", "ninth"},
                                                   {"twelve", "twelfth"}};
    const QString words = spell(number);
    QStringList pieces = words.split(' ', Qt::SkipEmptyParts);
    // last() needs a list with at least one entry.
    if (pieces.isEmpty()) return words;
    QString& last = pieces.last();
    if (irregular.contains(last))
        last = irregular.value(last);
    else if (last.endsWith('y'))
        last = last.chopped(1) + "ieth";
    else
        last += "th";
    return pieces.join(' ');
}

QString romanNumerals(const QString& written) {
    const QString text = centuries(written);
    return Regex::rewrite(
        text, Regex::fixed(R"(\b([A-Za-z][a-z]+)\s+([IVXL]{1,7})\b(?!['’\-]?\w))"),
        [&](const Regex::Match& m) -> std::optional<QString> {
            if (!m.has(1)) return std::nullopt;
            const QString reading = romanReading(text, m);
            if (reading.isEmpty()) return std::nullopt;
            return reading;
        },
        2);
}

// Reads list markers and drops their brackets, so "(iii)" becomes "three". The lookbehinds keep
// "f(i)" from being taken for a marker. A half-open "i)" or "v)" is left out of the first pass
// because it could be an ordinary letter.
QString listNumerals(const QString& text) {
    QString t = Regex::rewrite(
        text,
        Regex::fixed(
            R"((?<![\w(])\((i{1,3}|iv|vi{0,3}|ix)\)(?![\w(])|(?:^|(?<=[\s:;,]))(ii|iii|iv|vi|vii|viii|ix)\)(?![\w(]))"),
        [&](const Regex::Match& m) -> std::optional<QString> {
            const std::optional<int> value = romanValue(m.text(text, m.has(1) ? 1 : 2).toUpper());
            if (!value) return std::nullopt;
            return spell(*value);
        });
    // "i)" counts as one only if the text also holds "ii)", and below "v)" needs "iv)". The tests
    // look at the text as it came in, because the first pass has already replaced those markers in
    // t.
    if (matchesIn(R"((?:^|[\s:;,(])ii\))", text)) t = replaceAll(t, R"((?:^|(?<=[\s:;,]))i\)(?![\w(]))", "one");
    if (matchesIn(R"((?:^|[\s:;,(])iv\))", text)) t = replaceAll(t, R"((?:^|(?<=[\s:;,]))v\)(?![\w(]))", "five");
    return t;
}

// The order of the rows matters. "in St. Paul" fits both "St." rows, so Saint has to come before
// Street, and "Sgr A*" has to be read before the plain "Sgr" row takes its first word. Many rows
// need a digit or capital next, which leaves the same letters alone elsewhere.
QString shortForms(const QString& text) {
    static const Rows rows{
        {R"((?<![\w.])c\.\s?(?=\d))", "circa "},
        {R"(\bCh\.\s?(?=\d))", "Chapter "},
        {R"(\bChs\.\s?(?=\d))", "Chapters "},
        {R"(\bSec(?:t|s)?\.\s?(?=\d))", "Section "},
        {R"(\bApp\.\s?(?=[A-Z\d]))", "Appendix "},
        {R"(\bTab\.\s?(?=\d))", "Table "},
        {R"(\bRefs\.\s?)", "References "},
        {R"(\bRef\.\s?(?=[\d\[]))", "Reference "},
        {R"((?<=\d(?:st|nd|rd|th)\s)ed\.)", "edition"},
        {R"(\b[Vv]s\b\.?)", "versus"},
        {R"(\bSt\.\s(?=[A-Z]))", "Saint "},
        {R"((?<=[a-z]\s)St\.?(?=[\s,;:]|$))", "Street"},
        {R"(\bMt\.\s(?=[A-Z]))", "Mount "},
        {R"((?<=[a-z],?\s)Jr\b\.?)", "Junior"},
        {R"((?<=[a-z],?\s)Sr\.)", "Senior"},
        {R"(\bAve\.(?=[\s,;]|$))", "Avenue"},
        {R"(\bRd\.(?=[\s,;]|$))", "Road"},
        {R"(\bBlvd\.(?=[\s,;]|$))", "Boulevard"},
        {R"(\bDept\.\s?)", "Department "},
        {R"(\bUniv\.\s?)", "University "},
        {R"(\bGovt\.\s?)", "Government "},
        {R"(\bIntl\.\s?)", "International "},
        {R"(\bSgr\s?A\*)", "Sagittarius A star"},
        {R"(\bSgr\b)", "Sagittarius"},
        {R"((?<![\w.])ca\.\s?(?=\d))", "circa "},
        {R"(\b[Ee]xt\b\.?\s?(?=\d))", "extension "},
        {R"(\bRm\b\.?\s?(?=\d))", "Room "},
        {R"(\bBldg\b\.?\s?(?=[\dA-Z]))", "Building "},
        {R"(\bGov\.\s(?=[A-Z]))", "Governor "},
        {R"(\bSen\.\s(?=[A-Z]))", "Senator "},
        {R"(\bRep\.\s(?=[A-Z]))", "Representative "},
        {R"(\bGen\.\s(?=[A-Z]))", "General "},
        {R"(\bLt\.\s(?=[A-Z]))", "Lieutenant "},
        {R"(\bCol\.\s(?=[A-Z]))", "Colonel "},
        {R"(\bCapt\.\s(?=[A-Z]))", "Captain "},
        {R"(\bSgt\.\s(?=[A-Z]))", "Sergeant "},
        {R"(\b([CF])#(?![\w#]))", "$1 sharp"},
    };
    return replaceInOrder(text, rows);
}

// The pattern must capture the digits in group 1 and the unit in group 2. Matches without group 1,
// or with a unit that units() does not hold, stay as written.
QString replaceUnits(const QString& pattern, const QString& text) {
    return Regex::rewrite(text, Regex::fixed(pattern), [&](const Regex::Match& m) -> std::optional<QString> {
        const auto name = units().constFind(m.text(text, 2));
        if (!m.has(1) || name == units().constEnd()) return std::nullopt;
        const QString digit = m.text(text, 1);
        // Group 1 may hold only the end of a number. In "21 kg" or "0.1 kg" a captured "1" has a
        // digit or a point before it, so the unit stays plural.
        return digit + " " + unitName(*name, digit == "1" && !afterNumberPart(text, m.range(1).location));
    });
}

QString spellYears(const QString& written) {
    // "c. 1600" and "ca. 1600" read "circa 1600" only after the years pass, which reads such a
    // year as "sixteen hundred".
    const QString text = written.contains(u"circa ") ? yearsInContext(written) : written;
    // Takes 1110 to 2099 in two halves, so "1914" is 19 and 14. The second half cannot start with
    // zero, which leaves out "1900" and "1905". Prices, decimals and grouped numbers are excluded
    // by the characters around them.
    return Regex::rewrite(text, Regex::fixed(R"((?<![\d,.$£€₹])\b(1[1-9]|20)([1-9]\d)\b(?!\d|[,.]\d))"),
                          [&](const Regex::Match& m) -> std::optional<QString> {
                              bool plain = false;  // \d also takes digits of other scripts
                              const int lastTwo = m.text(text, 2).toInt(&plain);
                              if (!plain || !spellsYear(text, m.range())) return std::nullopt;
                              return spell(m.text(text, 1).toInt()) + " " + spell(lastTwo);
                          });
}

// The stops are escaped to match literally, and the lookbehind keeps a key from matching at the
// end of a longer word. A match takes in its final stop, so the text for "etc." puts one back.
QString latinAbbreviations(const QString& text) {
    static const std::pair<const char*, const char*> rows[] = {
        {"e.g.", "for example,"}, {"i.e.", "that is,"}, {"etc.", "et cetera."}, {"vs.", "versus"}};
    QString t = text;
    for (const auto& [key, replacement] : rows)
        t = replaceAll(t, "(?i)(?<![A-Za-z])" + Regex::escape(key), replacement);
    return t;
}

}  // namespace TextTidy
