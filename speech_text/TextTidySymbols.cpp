// Whatever is left to say in a sentence: scholarly abbreviations, months, symbols, signs,
// degrees, ranges, ratios, slashes, chemical formulas, hyphens, ordinals and every number.
#include "platform/Unicode.h"
#include "speech_text/Regex.h"
#include "speech_text/TextTidy.h"
#include "speech_text/TextTidyTables.h"

using namespace Qt::StringLiterals;

namespace TextTidy {
namespace {

// Expands a month only next to a number: "Jan. 5" by the first rule, "5 Jan" by the second.
// Elsewhere "Mar" or "Dec" stays as it is. May needs no row, being its own short form.
QString months(const QString& text) {
    static const std::pair<const char*, const char*> table[] = {
        {"Jan", "January"},    {"Feb", "February"}, {"Mar", "March"},    {"Apr", "April"},
        {"Jun", "June"},       {"Jul", "July"},     {"Aug", "August"},   {"Sep", "September"},
        {"Sept", "September"}, {"Oct", "October"},  {"Nov", "November"}, {"Dec", "December"}};
    QString t = text;
    for (const auto& [abbreviation, name] : table) {
        t = replaceAll(t, QString(R"(\b%1\.?(?=\s+\d))").arg(abbreviation), name);
        t = replaceAll(t, QString(R"((?<=\d\s)%1\b\.?)").arg(abbreviation), name);
    }
    return t;
}

// Runs the passes over one stretch of text. Their order matters: most rules look for digits, so
// numbers stay as digits until the last step. In the patterns ^ and $ mean the ends of this
// stretch, not of the whole text.
QString symbolsGroup(const QString& stretch) {
    static const Rows abbreviations{
        {R"(\bpp\.\s?(?=\d))", "pages "},
        {R"((?<![\w.])p\.\s?(?=\d))", "page "},
        {R"(\bFigs\.\s?)", "Figures "},
        {R"(\bFig\.\s?)", "Figure "},
        {R"(\bEqs\.\s?)", "Equations "},
        {R"(\bEq\.\s?)", "Equation "},
        {R"(\bet al\.)", "et al"},
        {R"(\bcf\.\s?)", "compare "},
        {R"(\bapprox\.\s?)", "approximately "},
        {R"(\bca\.\s?(?=\d))", "circa "},
        {R"(\b[Nn]o\.\s?(?=\d))", "number "},
        {R"(\b[Vv]ol\.\s?(?=\d))", "volume "},
        {u"§§\\s?"_s, "sections "},
        {u"§\\s?"_s, "section "},
        {u"(?=\\s*(?:©|\\([Cc]\\)))(?i)(?<=copyright:?)\\s*(?:©|\\(c\\))"_s, ""},
        {u"©\\s?"_s, "copyright "},
        {R"(\bDr\.\s)", "Doctor "},
        {R"(\bProf\.\s)", "Professor "},
    };
    // As written in code: said as their signs are, unless part of an arrow or a longer operator.
    static const Rows comparisons{
        {R"((?<![<>=!])\s*<=(?![=>])\s*)", " less than or equal to "},
        {R"((?<![<>=!])\s*>=(?![=>])\s*)", " greater than or equal to "},
        {R"((?<![<>=!])\s*!==?(?![=>])\s*)", " not equal to "},
        {R"((?<![<>=!])\s*===?(?![=>])\s*)", " equals "},
    };
    // Longer forms come before shorter ones: "°C" must be read before the bare degree sign, or
    // "20°C" would become "20 degreesC". A minus is read only at the start or after a space or
    // bracket, so the hyphen in "3-4" is not one. The last row turns ".5" into "0.5", because
    // spellNumbers refuses digits that follow a stop.
    static const Rows symbols{
        {R"(\s*≤\s*)", " less than or equal to "},
        {R"(\s*≥\s*)", " greater than or equal to "},
        {R"(\s*≠\s*)", " not equal to "},
        {R"(\s*±\s*)", " plus or minus "},
        {R"(\s*≈\s*)", " approximately "},
        {R"((?<=[\s\d])×(?=[\s\d]))", " times "},
        {R"((?<=[\s\d])×(?=[.,;:!?)\]]|$))", " times"},
        {R"((?<![=<>!])\s*=\s*(?![=>]))", " equals "},
        {R"((?<![<\-=])\s*<\s*(?=[\d.−\-]))", " less than "},
        {R"((?<![>\-=])(?<=[\w)\s])\s*>\s*(?=[\d.−\-]))", " greater than "},
        {R"((?<=[\w)])(?:\s+<\s+|<)(?=[\w(−\-.+]))", " less than "},
        {R"((?<=[\w)])(?:\s+>\s+|>)(?=[\w(−\-.+]))", " greater than "},
        {R"((?<=\d)\s*<\s*(?=[A-Za-z(]))", " less than "},
        {R"((?<=\d)\s*>\s*(?=[A-Za-z(]))", " greater than "},
        {R"((?:(?<=^)|(?<=[\s(]))[−\-](?=\d))", "minus "},
        {R"((?:(?<=^)|(?<=[\s(]))\+(?=\d))", "plus "},
        {R"(~\s?(?=\d))", "about "},
        {R"((?<=\d)\s?x(?=\d))", " times "},
        {R"((?<=\d)x(?=\s+[a-z]|\s*[.,;:!?)]|$))", " times "},
        {R"(°\s?C\b)", " degrees Celsius"},
        {R"(°\s?F\b)", " degrees Fahrenheit"},
        {R"((?<=\d)\s?°)", " degrees"},
        {R"((?<=\d)\s?[–—]\s?(?=\d))", " to "},
        {R"((?<![\w.,])\.(?=\d))", "0."},
    };
    QString t = replaceInOrder(stretch, abbreviations);
    t = months(t);
    t = weekdays(t);
    t = monthDays(t);
    // Must come before the symbols, whose "x" between digits would make "0x1F" into "0 times 1F".
    t = hexNumbers(t);
    if (t.contains('=')) t = replaceInOrder(t, comparisons);  // most text has none: spare the search
    t = replaceInOrder(t, symbols);
    // Must come before slashes, which would read "[Mg/Fe]" as "Mg or Fe".
    t = abundanceRatios(t);
    t = replaceAll(t, R"(\bsc(?=(?:RNA|DNA|ATAC)\b))", "S C ");
    t = replaceAll(t, R"(\bsn(?=(?:RNA|ATAC)\b))", "S N ");
    t = slashes(t);
    // Needs each element and its count still joined, so it comes before the steps that part
    // letters from digits.
    t = chemicalFormulas(t);
    // Opens hyphens that touch a letter, so "COVID-19" becomes "COVID 19". A hyphen between two
    // digits stays.
    t = replaceAll(t, R"((?<=[A-Za-z0-9])-(?=[A-Za-z])|(?<=[A-Za-z])-(?=\d))", " ");
    // Has to see "21st" whole, before the split below makes it "21 st".
    t = ordinals(t);
    // spellNumbers skips digits that touch a letter. "B12" is therefore parted into "B 12" here,
    // and "5G" into "5 G" on the next line.
    t = replaceAll(t, R"((?<=[A-Za-z])(?=\d))", " ");
    t = replaceAll(t, R"((?<=\d)(?=[A-Za-z]))", " ");
    return spellNumbers(t);
}

// An element symbol's letters as capitals, one by one: "Fe" to "F E".
QString letters(const QString& symbol) {
    QStringList out;
    for (QChar c : symbol) out << QString(c).toUpper();
    return out.join(' ');
}

// Denominator to its singular and plural words.
const QHash<int, std::pair<QString, QString>>& fractionWords() {
    static const QHash<int, std::pair<QString, QString>> words{
        {2, {"half", "halves"}},    {3, {"third", "thirds"}}, {4, {"quarter", "quarters"}},
        {5, {"fifth", "fifths"}},   {6, {"sixth", "sixths"}}, {7, {"seventh", "sevenths"}},
        {8, {"eighth", "eighths"}}, {9, {"ninth", "ninths"}}, {10, {"tenth", "tenths"}}};
    return words;
}

// A part written with a leading zero ("03/10") reads as a score, never with fraction words; so
// does a mark out of 5 or 10 ("8/10") unless "of" follows ("3/5 of the votes").
QString fraction(int n, int d, bool zeroPadded, bool ofAfter) {
    // The first case that fits wins. Most results keep their digits, which spellNumbers turns into
    // words later. Nothing is divided, so a zero denominator is harmless: "5/0" becomes "5 over
    // 0".
    const QHash<int, std::pair<QString, QString>>& words = fractionWords();
    const QString num = QString::number(n), den = QString::number(d);
    // A numerator of 1 is left out, so "1/5" goes on to become "one fifth".
    if ((d == 5 || d == 10) && n > 1 && n <= d && !ofAfter) return num + " out of " + den;
    // "24/7" and equal halves such as "50/50" are said as two bare numbers. "10/10" was already
    // taken as a mark above, unless "of" follows.
    if ((d == 7 && n == 24) || n == d) return num + " " + den;
    // "1/2" gives "one half" and "3/4" gives "3 quarters". Denominators outside 2 to 10 have no
    // words and fall through, so "17/20" ends as "17 out of 20".
    if (!zeroPadded && words.contains(d) && n > 0 && n < d)
        return n == 1 ? "one " + words[d].first : num + " " + words[d].second;
    if (d < n) return num + " over " + den;
    return num + " out of " + den;
}

// Chooses between saying a number as a quantity and reading out its digits. Commas are dropped
// first but still count as a sign that a quantity is meant.
QString wholeNumber(const QString& written) {
    const QString digits = QString(written).remove(',');
    // A leading zero marks a code, such as "007", while a lone "0" is spelled as usual.
    if (digits.size() >= 2 && digits.startsWith('0')) return digitByDigit(digits);
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    if (digits.size() > 15 || !ok) return digitByDigit(digits);
    // From ten digits up, only a number written with commas is spelled. "1,000,000,000" is a
    // quantity, but "5551234567" is read digit by digit.
    if (digits.size() < 10 || written.contains(',')) return spell(n);
    return digitByDigit(digits);
}

}  // namespace

QString numbersAndSymbols(const QString& text) { return outsideMarkup(text, symbolsGroup); }

// "#5" and "issue #812" are numbers: "number five". Spelled at once, before the year passes could
// take "#1148" for a year.
QString numberSigns(const QString& text) {
    if (!text.contains('#')) return text;
    // The sign must stand at the start or after a space or opening bracket, so "C#5" is left
    // alone. So are "#12ab", where letters follow the digits, and "#1.5".
    return Regex::rewrite(
        text, Regex::fixed(R"((?=#)(?:(?<=^)|(?<=[\s(\[]))#(\d+)\b(?!\.\d))"),
        [&](const Regex::Match& m) { return std::optional<QString>("number " + wholeNumber(m.text(text, 1))); });
}

// "0x1F" is a hexadecimal number, not a product: "hex one F", digit by digit.
QString hexNumbers(const QString& text) {
    return Regex::rewrite(text, Regex::fixed(R"((?<![\w.])0[xX]([0-9A-Fa-f]+)\b)"), [&](const Regex::Match& m) {
        QStringList said{"hex"};
        // Digits become words at once and letters are set apart by spaces, so the later passes
        // find no digits here to regroup.
        for (const QChar c : m.text(text, 1)) said << (c.isDigit() ? digitByDigit(c) : QString(c.toUpper()));
        return std::optional<QString>(said.join(' '));
    });
}

// Reads a bracketed pair of elements by its letters and drops the brackets and slash: "[Fe/H]"
// becomes "F E H". "alpha" is kept as a word and may stand only in first place. If either part is
// unknown, the whole bracket stays as written.
QString abundanceRatios(const QString& text) {
    const auto said = [](const QString& part) -> std::optional<QString> {
        if (part == "alpha") return part;
        if (elements().contains(part)) return letters(part);
        return std::nullopt;
    };
    return Regex::rewrite(text, Regex::fixed(R"(\[\s*([A-Z][a-z]?|alpha)\s*/\s*([A-Z][a-z]?)\s*\])"),
                          [&](const Regex::Match& m) -> std::optional<QString> {
                              const auto first = said(m.text(text, 1));
                              const auto second = said(m.text(text, 2));
                              if (!first || !second) return std::nullopt;
                              return *first + " " + *second;
                          });
}

// "2 1/4 cups": a whole number and a fraction are "two and a quarter".
QString mixedNumbers(const QString& text) {
    // Has to run before the plain fractions in slashes, which would turn "2 1/4" into "2 one
    // quarter".
    if (!text.contains('/')) return text;
    static const QString pattern = R"((?<![\d/.,])(\d+)\s+(\d)/(\d{1,2})(?![\d/]|[.,]\d))";
    return Regex::rewrite(text, Regex::fixed(pattern), [&](const Regex::Match& m) -> std::optional<QString> {
        const int n = m.text(text, 2).toInt(), d = m.text(text, 3).toInt();
        const auto words = fractionWords().constFind(d);
        // Only a proper fraction with a known denominator counts, so "2 5/4" and "2 1/16" are left
        // as they are. A zero denominator is ruled out by n >= d.
        if (n < 1 || n >= d || words == fractionWords().constEnd()) return std::nullopt;
        return m.text(text, 1) + " and " + (n == 1 ? "a " + words->first : QString::number(n) + " " + words->second);
    });
}

// "4.5/5" is a mark, "$20/hour" a rate.
QString scoresAndRates(const QString& text) {
    if (!text.contains('/')) return text;
    static const QString scores = R"((?<![\d/.,])(\d+\.\d+)/(\d{1,3})(?![\d/]|[.,]\d))";
    static const QString rates =
        R"((?=\s?/)(?<=\d|\b(?:dollars|dollar|pounds|pound|euros|euro|rupees|rupee|cents|cent|pence|yen))\s?/\s?)"
        R"((hour|hr|day|week|wk|month|mo|year|yr|night|person|head|user|seat|item|unit|page|word|kg|lb|mile|km)\b)";
    const QString t = Regex::rewrite(text, Regex::fixed(scores), [&](const Regex::Match& m) -> std::optional<QString> {
        // A mark cannot exceed its maximum, so "7.5/5" is not read as one.
        if (m.text(text, 1).toDouble() > m.text(text, 2).toDouble()) return std::nullopt;
        return m.text(text, 1) + " out of " + m.text(text, 2);
    });
    static const QHash<QString, QString> longer{{"hr", "hour"},     {"wk", "week"},  {"mo", "month"},    {"yr", "year"},
                                                {"kg", "kilogram"}, {"lb", "pound"}, {"km", "kilometre"}};
    return Regex::rewrite(t, Regex::fixed(rates), [&](const Regex::Match& m) {
        // Units without an entry in the table are already full words and are used unchanged.
        const QString unit = m.text(t, 1);
        return std::optional<QString>(" per " + longer.value(unit, unit));
    });
}

QString slashes(const QString& text) {
    // Mixed numbers, marks and rates are settled first, while their slashes are still there. Then
    // three-part dates lose their slashes: "3/4/2021" becomes "3 4 2021".
    QString t = replaceAll(scoresAndRates(mixedNumbers(text)), R"((?<![\d/])(\d{1,2})/(\d{1,2})/(\d{2,4})(?![\d/]))",
                           "$1 $2 $3");
    const QString dated = t;
    t = Regex::rewrite(dated, Regex::fixed(R"((?<![\d/.,])(\d{1,4})/(\d{1,4})(?![\d/]|[.,]\d))"),
                       [&](const Regex::Match& m) -> std::optional<QString> {
                           const QString numerator = m.text(dated, 1), denominator = m.text(dated, 2);
                           bool okN = false, okD = false;
                           const int n = numerator.toInt(&okN);
                           const int d = denominator.toInt(&okD);
                           // \d also matches digits of other scripts, which toInt does not
                           // convert. Such a fraction is left as written.
                           if (!okN || !okD) return std::nullopt;
                           const auto padded = [](const QString& s) { return s.size() >= 2 && s.startsWith('0'); };
                           const bool ofAfter =
                               Regex::contains(Regex::fixed(R"(^\s+of\b)"), textAfter(dated, m.range().end()));
                           return fraction(n, d, padded(numerator) || padded(denominator), ofAfter);
                       });
    // The last row turns a slash between words into "or", so the special cases come first. Without
    // them "and/or" would become "and or or", and "dy/dx" would become "dy or dx" instead of "d y
    // over d x". Capitals and digits are joined by a space: "TCP/IP" becomes "TCP IP".
    return replaceInOrder(t, {
                                 {R"(\b(and)/(or)\b)", "$1 $2"},
                                 {R"(\bd([a-z])\s?/\s?d([a-z])\b)", "d $1 over d $2"},
                                 {R"((?<![\w])([a-z])\s?/\s?(?=partial\b|[a-z](?![\w])))", "$1 over "},
                                 {R"((?<=[\w)])\s?/\s?(?=\()|(?<=\))\s?/\s?(?=[\w(]))", " over "},
                                 {R"((?<=[A-Z0-9])/(?=[A-Z0-9]{1,8}\b))", " "},
                                 {R"((?<=[A-Za-z]{2})/(?=[A-Za-z]{2}))", " or "},
                             });
}

QString chemicalFormulas(const QString& text) {
    return Regex::rewrite(
        text, Regex::fixed(R"(\b(?:[A-Z][a-z]?\d{0,3}){2,6}\b)"), [&](const Regex::Match& m) -> std::optional<QString> {
            const QString formula = m.text(text);
            const bool hasNumber = std::any_of(formula.begin(), formula.end(),
                                               [](QChar c) { return platform::Unicode::isNumber(c.unicode()); });
            // Capitals without a number are more likely an acronym than a formula, so a digit is
            // required. "H2O" becomes "H 2 O", and its 2 is spelled later.
            if (!hasNumber || platform::Unicode::characterCount(formula) > 14) return std::nullopt;
            QStringList parts;
            for (const Regex::Match& part : Regex::matches(Regex::fixed(R"(([A-Z][a-z]?)(\d{0,3}))"), formula)) {
                const QString symbol = part.text(formula, 1);
                // One part that is not an element leaves the whole word as it was, including the
                // parts already read.
                if (!elements().contains(symbol)) return std::nullopt;
                parts << letters(symbol);
                if (const QString digits = part.text(formula, 2); !digits.isEmpty()) parts << digits;
            }
            return parts.join(' ');
        });
}

// Accepts up to six plain digits, or any length grouped by commas, which are removed before
// conversion. The ending is not compared with the number, so "2th" is also read as "second".
QString ordinals(const QString& text) {
    return Regex::rewrite(text, Regex::fixed(R"(\b(\d{1,3}(?:,\d{3})+|\d{1,6})(st|nd|rd|th)\b)"),
                          [&](const Regex::Match& m) -> std::optional<QString> {
                              bool ok = false;
                              const qint64 n = m.text(text, 1).remove(',').toLongLong(&ok);
                              if (!ok) return std::nullopt;
                              return ordinalWords(n);
                          });
}

// Group 2 gathers each stop that has digits after it, so the full stop after "in 2020." stays
// outside the match. Numbers touching a letter or following a stop are skipped.
QString spellNumbers(const QString& text) {
    return Regex::rewrite(text, Regex::fixed(R"((?<![\w.])(\d{1,3}(?:,\d{3})+|\d+)((?:\.\d+)+)?(?![\w]))"),
                          [&](const Regex::Match& m) -> std::optional<QString> {
                              QString out = wholeNumber(m.text(text, 1));
                              const QStringList pieces = m.text(text, 2).split('.', Qt::SkipEmptyParts);
                              // A single part is a decimal and its digits are read one by one:
                              // "3.14" is "three point one four".
                              if (pieces.size() == 1) return out + " point " + digitByDigit(pieces[0]);
                              // Several parts look like a version, so each is read as a number:
                              // "1.10.2" is "one point ten point two". Without any part the loop
                              // does nothing and the whole number stands alone.
                              for (const QString& piece : pieces) out += " point " + wholeNumber(piece);
                              return out;
                          });
}

}  // namespace TextTidy
