// ISO dates, Indian digit grouping, telephone-style digit groups, scientific notation, vulgar
// fractions, money with scale words, decades and years after cue words.
#include <QHash>
#include <algorithm>
#include <functional>

#include "platform/Unicode.h"
#include "speech_text/Regex.h"
#include "speech_text/TextTidy.h"

using namespace Qt::StringLiterals;

namespace TextTidy {
namespace {

// The phrase is said when the fraction stands alone, the singular after a whole number: "½" is
// "one half" and "3½" is "3 and a half". Where the singular is empty the phrase serves both cases,
// as in "3 and three quarters".
struct Fraction {
    QString singular;  // empty when the fraction has none
    QString phrase;
};

const QHash<QChar, Fraction>& fractions() {
    static const QHash<QChar, Fraction> table{
        {QChar(0x00BD), {"half", "one half"}},   {QChar(0x2153), {"third", "one third"}},
        {QChar(0x2154), {"", "two thirds"}},     {QChar(0x00BC), {"quarter", "one quarter"}},
        {QChar(0x00BE), {"", "three quarters"}}, {QChar(0x2155), {"fifth", "one fifth"}},
        {QChar(0x2156), {"", "two fifths"}},     {QChar(0x2157), {"", "three fifths"}},
        {QChar(0x2158), {"", "four fifths"}},    {QChar(0x2159), {"sixth", "one sixth"}},
        {QChar(0x215A), {"", "five sixths"}},    {QChar(0x215B), {"eighth", "one eighth"}},
        {QChar(0x215C), {"", "three eighths"}},  {QChar(0x215D), {"", "five eighths"}},
        {QChar(0x215E), {"", "seven eighths"}},
    };
    return table;
}

// A sign outside the table gives an empty word, so a pattern handed to each() should admit these
// four signs alone in its first group.
QString currencyWord(const QString& sign) {
    static const QHash<QString, QString> words{
        {"$", "dollars"}, {u"£"_s, "pounds"}, {u"€"_s, "euros"}, {u"₹"_s, "rupees"}};
    return words.value(sign);
}

// A suffix that is not listed comes back unchanged. Here "m" is million; the doubt about metres is
// settled by plainScales before it calls this.
QString scaleSuffixWord(const QString& suffix) {
    static const QHash<QString, QString> words{{"k", "thousand"}, {"K", "thousand"}, {"m", "million"},
                                               {"M", "million"},  {"mn", "million"}, {"bn", "billion"},
                                               {"B", "billion"},  {"cr", "crore"},   {"Cr", "crore"}};
    return words.value(suffix, suffix);
}

// The digit indexes the array unchecked and must lie between 0 and 9. The entry for 0 is empty
// because decades words that case itself.
const QString& decadeWord(int digit) {
    static const QString words[] = {"",        "tens",    "twenties",  "thirties", "forties",
                                    "fifties", "sixties", "seventies", "eighties", "nineties"};
    return words[digit];
}

// A group of ASCII digits as a number; none for digits of other scripts, which the patterns'
// \d also takes: those are left for the digit-by-digit reading of numbers.
std::optional<int> plainNumber(const QString& digits) {
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// The code point before `index`, or a space at the start of the text.
char32_t before(const QString& text, qsizetype index) {
    if (index == 0) return U' ';
    // Joins a surrogate pair, so that a digit outside the Basic Multilingual Plane is still seen
    // as a number before a fraction.
    if (index >= 2 && text[index - 1].isLowSurrogate() && text[index - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[index - 2], text[index - 1]);
    return text[index - 1].unicode();
}

using MoneyRule = std::function<QString(const QString& currency, const QStringList& groups)>;

// Groups 2 onward as text (empty when a group did not take part), handed to the rule with the
// word of the currency sign in group 1.
QString each(const QString& text, const QString& pattern, const MoneyRule& rule) {
    // The pattern must have the currency sign as group 1. The rule sees the groups from 2 on, so
    // its g[0] is group 2. It returns a plain string, which means it cannot decline a match.
    return Regex::rewrite(text, Regex::fixed(pattern), [&](const Regex::Match& m) -> std::optional<QString> {
        QStringList groups;
        for (int g = 2; g < static_cast<int>(m.groups.size()); ++g) groups << m.text(text, g);
        return rule(currencyWord(m.text(text, 1)), groups);
    });
}

// Gives the spoken form for years that need one and nothing for those left as digits. 1905 is
// split into 19 and "05" and becomes "nineteen oh five"; 1900 becomes "nineteen hundred".
std::optional<QString> yearInContext(const QString& century, const QString& year) {
    const std::optional<int> c = plainNumber(century), y = plainNumber(year);
    if (!c || !y) return std::nullopt;
    // 1000 is not "ten hundred", and 2000 to 2009 are not read in pairs, so both are left alone.
    // These tests must come before the general ones for "00" and a leading zero.
    if (*c == 10 && year == "00") return std::nullopt;
    if (*c == 20 && year.startsWith('0')) return std::nullopt;
    if (year == "00") return spell(*c) + " hundred";
    if (year.startsWith('0')) return spell(*c) + " oh " + spell(*y);
    // The years 1010 to 1099 are read as "ten" and the rest. Other years, such as 1984, fall
    // through and stay as digits.
    if (*c == 10) return "ten " + spell(*y);
    return std::nullopt;
}

// "$0.45" is "45 cents", "£0.50" "50 pence"; "¥500" is "500 yen" and "50¢" "50 cents".
QString smallChange(const QString& text) {
    // Each pattern below needs one of these characters, so most text is returned without a search.
    if (!mayHoldDigit(text) || !(text.contains("0.") || text.contains(u'¥') || text.contains(u'¢'))) return text;
    QString t = Regex::rewrite(text, Regex::fixed(u"([$£€₹])0\\.(\\d{2})(?!\\d)"_s),
                               [&](const Regex::Match& m) -> std::optional<QString> {
                                   // Digits of another script make toInt return 0, so they are
                                   // left alone together with "$0.00".
                                   const int minor = m.text(text, 2).toInt();
                                   if (minor == 0) return std::nullopt;
                                   const QString sign = m.text(text, 1);
                                   const bool one = minor == 1;
                                   const QString word = sign == u"£"_s   ? (one ? "penny" : "pence")
                                                        : sign == u"₹"_s ? "paise"
                                                                         : (one ? "cent" : "cents");
                                   return QString::number(minor) + " " + word;
                               });
    t = replaceAll(t, u"¥\\s?(\\d[\\d,]*(?:\\.\\d+)?)\\b"_s, "$1 yen");
    // The singular goes first, because the next rule would make "1 cents" of it. The look-behind
    // keeps the last digit of "21¢" or "1.1¢" from counting as a one.
    t = replaceAll(t, u"(?<![\\d.,])1\\s?¢"_s, "1 cent");
    return replaceAll(t, u"(\\d)\\s?¢"_s, "$1 cents");
}

// Scale suffixes without a currency sign: "400k", "3.5m users", "5M". A small "m" is also metres,
// so it is "million" only before a counted plural; "M" before a name is one ("3M Company"); "4K"
// before a screen word is a resolution.
QString plainScales(const QString& text) {
    if (!mayHoldDigit(text)) return text;
    // The number may not continue a word, an amount or a longer number, and the suffix may not
    // lead into a further word through an apostrophe, hyphen or slash: "5M-wide" is left alone.
    static const QString pattern = u"(?<![\\w$£€₹¥.,])(\\d+(?:\\.\\d+)?)(k|K|m|M|bn|mn)\\b(?![.,]\\d|['’\\-/]\\w)"_s;
    return Regex::rewrite(text, Regex::fixed(pattern), [&](const Regex::Match& m) -> std::optional<QString> {
        const QString suffix = m.text(text, 2);
        const QString after = textAfter(text, m.range().end());
        // A lower-case word ending in "s", or "people", counts as a plural: "5m users" becomes "5
        // million users", while "5m tall" keeps its metres.
        const bool counted = Regex::contains(Regex::fixed(R"(^\s+(?:[a-z]+s|people)\b)"), after);
        const bool screen =
            Regex::contains(Regex::fixed(R"((?i)^\s*(?:video|display|monitor|screen|resolution|tv|hdr|uhd)\b)"), after);
        if (suffix == "m" && !counted) return std::nullopt;
        if (suffix == "M" && Regex::contains(Regex::fixed(R"(^\s+[A-Z])"), after)) return std::nullopt;
        if ((suffix == "k" || suffix == "K") && screen) return std::nullopt;
        return m.text(text, 1) + " " + scaleSuffixWord(suffix);
    });
}

}  // namespace

// A cheap test to run before costly patterns. False proves that there is no digit; true may be a
// false alarm, for instance for an emoji, and merely costs the search.
bool mayHoldDigit(const QString& text) {
    // A surrogate may be half of a digit outside the Basic Multilingual Plane ("𝟙").
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || c.isSurrogate(); });
}

// Limits the look back to 64 UTF-16 units, so the cost does not grow with the text. The piece may
// begin in the middle of a word; patterns used on it should anchor at its end.
QString textBefore(const QString& text, qsizetype index) {
    constexpr qsizetype reach = 64;
    return index <= reach ? text.left(index) : text.mid(index - reach, reach);
}

// The piece starts exactly at the index, so "^" in a pattern means "directly after". Near the end
// of the text it is simply shorter.
QString textAfter(const QString& text, qsizetype index) { return text.mid(index, 64); }

// Recognises the second number of a size. In "1920 by 1080" the word "by" would otherwise pass as
// a cue for the year 1080.
bool afterSizeBy(const QString& text, qsizetype index) {
    return Regex::contains(Regex::fixed(R"(\d\s+[Bb]y\s+$)"), textBefore(text, index));
}

// "2024-03-05" becomes "March 5, 2024"; going through a number drops the leading zero of the day.
// The pattern admits months 01 to 12 in ASCII digits, which keeps the array index between 0 and
// 11. The day may hold a digit of another script, and the date is then left as it is.
QString isoDates(const QString& text) {
    static const QString months[] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
    return Regex::rewrite(text, Regex::fixed(R"(\b(1[89]\d\d|20\d\d)-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])\b)"),
                          [&](const Regex::Match& m) -> std::optional<QString> {
                              const std::optional<int> day = plainNumber(m.text(text, 3));
                              if (!day) return std::nullopt;
                              return months[m.text(text, 2).toInt() - 1] + " " + QString::number(*day) + ", " +
                                     m.text(text, 1);
                          });
}

// Groups of two digits before the last three mark the Indian style, so "1,234" and "123,456" do
// not match. "1,23,45,678" becomes "1 crore 23 lakh 45678", with "rupees" added if the sign stood
// before it.
QString indianNumbers(const QString& text) {
    return Regex::rewrite(text, Regex::fixed(u"(₹\\s?)?(?<![\\d,.])(\\d{1,2}(?:,\\d{2})+,\\d{3})(?!\\d|[,.]\\d)"_s),
                          [&](const Regex::Match& m) -> std::optional<QString> {
                              // The conversion fails for a number too large for 64 bits or digits
                              // of another script; the text then stays as written.
                              bool ok = false;
                              const qint64 n = m.text(text, 2).remove(',').toLongLong(&ok);
                              if (!ok) return std::nullopt;
                              QStringList parts;
                              if (n >= 10'000'000) parts << QString::number(n / 10'000'000) + " crore";
                              // Takes the whole crores out of the lakhs: for 12345678 this is 123
                              // - 1 * 100 = 23.
                              if (const qint64 lakh = n / 100'000 - (n / 10'000'000) * 100; lakh >= 1)
                                  parts << QString::number(lakh) + " lakh";
                              if (const qint64 rest = n - (n / 100'000) * 100'000; rest >= 1)
                                  parts << QString::number(rest);
                              // All parts are dropped when the number is zero, as in "0,00,000",
                              // so the zero has to be put back.
                              QString out = parts.isEmpty() ? "0" : parts.join(' ');
                              if (m.has(1)) out += " rupees";
                              return out;
                          });
}

// Telephone numbers in their written shapes, read digit by digit in their groups: "(415) 555-0123",
// "+33 1 42 68 53 00", "415.555.0123", "555-0199" (a group with a leading zero is never a count),
// "555-1234" after a word that names a telephone, and the short emergency numbers after "call" or
// "dial". A group of three and four digits with no such sign is left to be read as a range. The
// look-behinds come after a look-ahead for the digits, so that they are tried only there.
QString writtenPhoneNumbers(const QString& text) {
    if (!mayHoldDigit(text)) return text;
    // Each shape with a character it cannot match without, to spare the search.
    static const std::pair<QChar, QString> shapes[] = {
        {'(', R"((?<![\w)])\((\d{3})\)\s?(\d{3})[-. ](\d{4})(?![\w]|[.,-]\d))"},
        {'+', R"((?<![\w+])\+\d{1,3}(?:[ .-]\(?\d{1,4}\)?){2,6}(?![\w]|[.,-]\d))"},
        {'.', R"((?<![\w.,-])\d{3}\.\d{3}\.\d{4}(?![\w]|[.,-]\d))"},
        {'-', R"((?<![\w.,-])\d{3}-0\d{3}(?![\w]|[.,-]\d))"},
        {'-',
         R"((?<![\w.,-])(?=\d{3}-\d{4}(?![\w]|[.,-]\d))(?i)(?<=\b(?:call|phone|telephone|tel|fax|mobile|cell|dial|text|ring|contact|hotline|helpline)(?:s|ed|ing)?\b[^.!?\d]{0,24})\d{3}-\d{4})"},
        {' ',
         R"((?=\d{3}\b)(?<=\b(?:[Cc]all|[Dd]ial|[Rr]ing)(?:s|ed|ing)?\s)(?:000|110|111|112|119|911|999)\b(?![.,]\d|\s+(?:times|people|percent)\b|\s?%))"},
    };
    QString t = text;
    // Each shape works on the result of the one before. The copy is what the callback reads from,
    // since the positions of its matches belong to the text as it was before this pass.
    for (const auto& [needed, shape] : shapes) {
        if (!t.contains(needed)) continue;
        const QString in = t;
        t = Regex::rewrite(in, Regex::fixed(shape), [&](const Regex::Match& m) -> std::optional<QString> {
            const QString matched = m.text(in);
            QStringList spoken;
            qsizetype digits = 0;
            for (const Regex::Match& group : Regex::matches(Regex::fixed(R"(\d+)"), matched)) {
                spoken << digitByDigit(group.text(matched));
                // Counts the digits from the spoken form, which relies on digitByDigit putting a
                // single blank between digit words: three words have two blanks. "+33 1 42 68 53
                // 00" reaches 11.
                digits += spoken.last().count(' ') + 1;
            }
            // The commas keep the written groups apart in speech.
            if (!matched.startsWith('+')) return spoken.join(", ");
            if (digits < 8) return std::nullopt;  // "+1 2 3" is arithmetic
            return "plus " + spoken.join(", ");
        });
    }
    return t;
}

// Handles the distinctive shapes first, then bare groups of three to five digits. "555-0199" has
// to be caught by the first step, as two hyphenated groups are refused here.
QString phoneNumbers(const QString& text) {
    const QString written = writtenPhoneNumbers(text);
    return Regex::rewrite(
        written, Regex::fixed(R"((?<![\d.,])\d{3,5}(?:[ -]\d{3,5}){1,3}(?![\d.,]?\d))"),
        [&](const Regex::Match& m) -> std::optional<QString> {
            const QString matched = m.text(written);
            const QStringList groups = QString(matched).replace('-', ' ').split(' ', Qt::SkipEmptyParts);
            const bool spaced = matched.contains(' ');
            // Counting code points makes a digit outside the Basic Multilingual Plane count once,
            // not twice.
            const qsizetype digits = matched.toUcs4().size() - matched.count(' ') - matched.count('-');
            // With a blank, nine digits are needed; with hyphens alone, three groups. "98765
            // 43210" is read out, while "555 1234" and "100-200" are left.
            if (spaced ? digits < 9 : groups.size() < 3) return std::nullopt;
            QStringList spoken;
            for (const QString& group : groups) spoken << digitByDigit(group);
            return spoken.join(", ");
        });
}

// "1.5e-3" becomes "1.5 e minus 3" and "3e8" becomes "3 e 8". The look-behind refuses a letter or
// dot before the number, so part of a code such as "a1e5" is not taken.
QString sciNotation(const QString& text) {
    return Regex::rewrite(text, Regex::fixed(u"(?<![\\w.])(\\d+(?:\\.\\d+)?)[eE]([−\\-+]?)(\\d{1,3})\\b"_s),
                          [&](const Regex::Match& m) -> std::optional<QString> {
                              const QString sign = m.text(text, 2);
                              // The pattern admits the true minus sign as well as the hyphen, and
                              // both end in the last branch.
                              const QString said = sign == "+" ? "plus " : sign.isEmpty() ? "" : "minus ";
                              return m.text(text, 1) + " e " + said + m.text(text, 3);
                          });
}

QString unicodeFractions(const QString& text) {
    const QHash<QChar, Fraction>& table = fractions();
    if (std::none_of(text.begin(), text.end(), [&](QChar c) { return table.contains(c); })) return text;
    QString out;
    // The character before a fraction is read from the input, not from the output, so words
    // already inserted do not affect the choice.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto it = table.constFind(text[i]);
        if (it == table.constEnd()) {
            out += text[i];
        } else if (!platform::Unicode::isNumber(before(text, i))) {
            out += it->phrase;
        } else {
            out += " and " + (it->singular.isEmpty() ? it->phrase : "a " + it->singular);
        }
    }
    return out;
}

// Moves the currency behind the amount: "$2.5 million" becomes "2.5 million dollars". Scaled
// amounts go first, since smallChange would otherwise make "45 cents million" of "$0.45 million".
QString moneyWithScale(const QString& text) {
    QString t =
        each(text, u"([$£€₹])\\s?(\\d[\\d,]*(?:\\.\\d+)?)\\s?(thousand|million|billion|trillion|lakhs?|crores?)\\b"_s,
             [](const QString& currency, const QStringList& g) { return g[0] + " " + g[1] + " " + currency; });
    t = each(t, u"([$£€₹])\\s?(\\d[\\d,]*(?:\\.\\d+)?)(k|K|m|M|mn|bn|B|cr|Cr)\\b"_s,
             [](const QString& currency, const QStringList& g) {
                 return g[0] + " " + scaleSuffixWord(g[1]) + " " + currency;
             });
    // Must come before the rule for two decimals, which would read "£0.50" as "0 pounds 50".
    t = smallChange(t);
    // Takes one decimal or three and more, as in "$3.5" or "$0.455"; two decimals mean pence or
    // paise and are handled next.
    t = each(t, u"([$£€₹])\\s?(\\d[\\d,]*\\.(?:\\d|\\d{3,}))(?!\\d)"_s,
             [](const QString& currency, const QStringList& g) { return g[0] + " " + currency; });
    // "£3.50" becomes "3 pounds 50" and "₹3.50" "3 rupees 50 paise". The dollar sign is not in
    // this pattern, so "$3.50" passes through unchanged.
    t = each(t, u"([£€₹])\\s?(\\d[\\d,]*)\\.(\\d{2})(?!\\d)"_s, [](const QString& currency, const QStringList& g) {
        return g[0] + " " + currency + " " + g[1] + (currency == "rupees" ? " paise" : "");
    });
    // Runs last, when amounts with a sign have been dealt with. Earlier it would take the "5M" out
    // of "$ 5M", where a blank hides the sign from its look-behind.
    return plainScales(t);
}

// Full decades come first: "1980s" gives "nineteen eighties", "1900s" "nineteen hundreds" and
// "2000s" "two thousands". Short ones need an apostrophe or a cue: "'80s" and "the 80s" become
// "eighties", while a bare "80s" is left.
QString decades(const QString& text) {
    QString t = Regex::rewrite(text, Regex::fixed(R"((?<![\d.,])(1\d|20)(\d)0['’]?s\b)"),
                               [&](const Regex::Match& m) -> std::optional<QString> {
                                   const std::optional<int> prefix = plainNumber(m.text(text, 1));
                                   const std::optional<int> digit = plainNumber(m.text(text, 2));
                                   if (!prefix || !digit) return std::nullopt;
                                   if (*digit != 0) return spell(*prefix) + " " + decadeWord(*digit);
                                   return *prefix == 20 ? "two thousands" : spell(*prefix) + " hundreds";
                               });
    const QString first = t;
    // The digit is limited to ASCII 2 to 9, so it converts and stays within the array of
    // decadeWord.
    return Regex::rewrite(
        first, Regex::fixed(R"((?:['’]|(?<=\b(?:the|The|early|late|mid|Early|Late|Mid)[\s-]))([2-9])0s\b)"),
        [&](const Regex::Match& m) -> std::optional<QString> { return decadeWord(m.text(first, 1).toInt()); });
}

// A four-digit number counts as a year after a cue word or before an era: "in 1905" is reworded,
// "1905 people" is not. The second pattern works on the result of the first, where converted years
// no longer hold digits.
QString yearsInContext(const QString& text) {
    static const QString patterns[] = {
        R"((?=1\d|20)(?<=\b(?:in|In|since|Since|by|By|from|From|until|Until|till|to|and|or|between|Between|before|Before|after|After|around|Around|circa|year|early|late|mid|Early|Late|Mid)\s)(1\d|20)(\d{2})\b(?![\d,.]\d|\s?%))",
        R"(\b(1\d|20)(\d{2})(?=\s?(?:BC|BCE|AD|CE)\b))",
    };
    QString t = text;
    for (const QString& pattern : patterns) {
        const QString in = t;
        t = Regex::rewrite(in, Regex::fixed(pattern), [&](const Regex::Match& m) {
            // The position refers to this pass's copy of the text. The empty result is spelled out
            // as an optional string because both returns of the lambda must have the same type.
            if (afterSizeBy(in, m.range().location)) return std::optional<QString>();
            return yearInContext(m.text(in, 1), m.text(in, 2));
        });
    }
    return t;
}

}  // namespace TextTidy
