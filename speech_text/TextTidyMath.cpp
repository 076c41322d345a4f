// Inline TeX mathematics, powers, mathematical symbols, Greek letters and one-letter functions.
#include "platform/Unicode.h"
#include "speech_text/Regex.h"
#include "speech_text/TextTidy.h"
#include "speech_text/TextTidyTables.h"

namespace TextTidy {
namespace {

bool matchesIn(const QString& pattern, const QString& text) { return Regex::contains(Regex::fixed(pattern), text); }

// Tells mathematics from prices: a letter or one of the marks must be present. "x" passes, whereas
// the "5-" that "$5-$10" puts between its dollar signs does not.
bool isMathInner(const QString& inner) {
    static const QString marks = R"(\^_{}=<>|)";
    for (qsizetype i = 0; i < inner.size(); ++i)
        if (platform::Unicode::isLetter(platform::Unicode::codePointAt(inner, i)) || marks.contains(inner[i]))
            return true;
    return false;
}

// "$x^2$" loses its dollar signs; sets `replaced` when any did.
QString dollarMath(const QString& text, bool& replaced) {
    // The inner text may not begin or end with white space, so "$5 or $6" does not match at all: a
    // blank stands before the second sign.
    return Regex::rewrite(text, Regex::fixed(R"(\$([^$\s](?:[^$]*[^$\s])?)\$)"),
                          [&](const Regex::Match& m) -> std::optional<QString> {
                              QString inner = m.text(text, 1);
                              if (!isMathInner(inner)) return std::nullopt;
                              replaced = true;
                              // Blanks around the comparison signs and the whole formula keep them
                              // apart from their neighbours: "a<b" becomes " a < b ".
                              return " " + inner.replace("<", " < ").replace(">", " > ") + " ";
                          });
}

// Takes "M_\odot", "M_{\odot}" and "M☉" alike. It must run before texCommands, which turns "\odot"
// into nothing and would leave a bare "M".
QString solarUnits(const QString& text) {
    static const std::pair<const char*, const char*> units[] = {
        {"M", "solar masses"}, {"L", "solar luminosities"}, {"R", "solar radii"}};
    QString t = text;
    for (const auto& [letter, words] : units)
        t = replaceAll(t, QString(R"(\b%1_?\{?(?:\\odot|\\sun|[⊙☉])\s?\}?)").arg(letter), QString(" %1 ").arg(words));
    return t;
}

// The case-sensitive table comes first; the Greek names are then compared in lower case, so
// "Gamma" and "gamma" both give "gamma". An unknown command gives an empty string.
QString commandWords(const QString& name) {
    const auto entry = latexWords().constFind(name);
    if (entry != latexWords().constEnd()) return *entry;
    const QString lower = name.toLower();
    for (const QString& letter : greek())
        if (letter == lower) return lower;
    return {};
}

// The microarcsecond rule stands before the one that unwraps "\mathrm{...}", since it needs that
// command and "\mu" still in place. Arguments may not hold braces of their own: "\frac{a}{b}"
// becomes "a over b".
QString texCommands(const QString& text) {
    QString t = replaceInOrder(
        text,
        {
            {R"(\\[,;:! ])", " "},
            {R"(\\[()\[\]])", " "},
            {R"((?<=\d)\s*(?:[µμ]|\\mu)\s*(?:\{\\rm\s*as\}|\\mathrm\{as\}|as\b))", " microarcseconds "},
            {R"(\\frac\s*\{([^{}]*)\}\s*\{([^{}]*)\})", " $1 over $2 "},
            {R"(\\sqrt\s*\{([^{}]*)\})", " square root of $1 "},
            {R"(\\(?:mathrm|mathbf|mathbb|mathcal|mathit|mathsf|text|textbf|textit|textrm|emph|operatorname|boldsymbol)\s*\{([^{}]*)\})",
             "$1"},
        });
    // The callback reads its groups from this copy, as the positions of a match belong to the text
    // that was searched. Commands still standing become their words, or a blank if they have none.
    const QString before = t;
    t = Regex::rewrite(before, Regex::fixed(R"(\\([A-Za-z]+))"), [&](const Regex::Match& m) -> std::optional<QString> {
        return " " + commandWords(m.text(before, 1)) + " ";
    });
    // Clears stray dollar signs but keeps one before a digit, which marks an amount of money.
    t = replaceAll(t, R"(\$(?!\s?\d))", " ");
    return t.replace('{', ' ').replace('}', ' ');
}

// A power of one, or any other, yields an empty string, so "s⁻¹" is simply "per second".
QString powerWord(const QString& power) {
    if (power == "2" || power == "²") return "square ";
    if (power == "3" || power == "³") return "cubic ";
    return {};
}

// Whether the text before "s" or "K" makes it a unit: a number or a length.
bool followsQuantity(const QString& before) {
    // A length must be the whole text or follow a blank, so a word that merely ends in "m" does
    // not count. In "70 km s⁻¹" the text before "s" ends in " km" and qualifies.
    static const QStringList lengths{"m", "km", "cm", "metres", "kilometres", "centimetres"};
    const QString t = before.trimmed();
    if (!t.isEmpty() && platform::Unicode::isNumber(t.back().unicode())) return true;
    for (const QString& length : lengths)
        if (t == length || t.endsWith(" " + length)) return true;
    return false;
}

// Text without a listed letter is returned as it is. The keys are single units, so surrogate pairs
// are copied through half by half and stay intact.
QString greekNames(const QString& text) {
    const QHash<QChar, QString>& names = greek();
    if (std::none_of(text.begin(), text.end(), [&](QChar c) { return names.contains(c); })) return text;
    QString out;
    for (QChar c : text) {
        const auto name = names.constFind(c);
        out += name == names.constEnd() ? QString(c) : " " + *name + " ";
    }
    return out;
}

}  // namespace

// The steps depend on their order: TeX is unpacked first, units with negative powers come before
// the general powers, and the leftover marks are cleared once no later pattern needs them.
QString latexAndMath(const QString& text) {
    bool replaced = false;
    QString t = text.contains('$') ? dollarMath(text, replaced) : text;
    // A tie between two words or formulas becomes a blank, as in "5~km", while the "~" of "about
    // ~5" stays.
    t = replaceAll(t, R"((?<=[\w}$])~(?=[\w\\$]))", " ");
    t = solarUnits(t);
    // Asked of the text as given: the solar units may have taken its only backslash ("\odot").
    if (replaced || text.contains('\\') || matchesIn(R"(\$(?!\s?\d))", text)) t = texCommands(t);
    // Must precede the power rules, which would otherwise read "s^-1" as "s to the power of -1".
    t = perUnits(t);
    // The look-ahead leaves "x^25" and "x^2.5" to the general rule below.
    t = replaceAll(t, R"((?<=[\w)])\s*\^\s*2(?!\d|\.\d))", " squared");
    t = replaceAll(t, R"((?<=[\w)])\s*\^\s*3(?!\d|\.\d))", " cubed");
    t = superscripts(t);
    t = replaceAll(t, R"((?<=[\w)])\s*\^\s*(?=[\w(−-]))", " to the power of ");
    t.replace('^', ' ').replace('|', ' ').replace('_', ' ');
    for (const auto& [symbol, words] : mathSymbols()) t.replace(symbol, " " + words + " ");
    t = greekNames(t);
    // A lone letter before single-character arguments is a function: "f(x, y)" becomes "f of x,
    // y". "sin(x)" is not touched, because a word character stands before its "n".
    t = replaceAll(t, R"((?<![\w])([A-Za-z])\(\s*([A-Za-z0-9](?:\s*,\s*[A-Za-z0-9])*)\s*\))", "$1 of $2");
    return replaceAll(t, R"([ \t]{2,})", " ");
}

// Reads a unit with a negative power: "70 km s⁻¹ Mpc⁻¹" becomes "70 km per second per megaparsec".
// The power goes before the unit, as in "per square centimetre", except for "per second squared".
QString perUnits(const QString& text) {
    static const QHash<QString, QString> names{
        {"yr", "year"},        {"Gyr", "billion years"}, {"Myr", "million years"}, {"kyr", "thousand years"},
        {"kpc", "kiloparsec"}, {"Mpc", "megaparsec"},    {"pc", "parsec"},         {"Gy", "gray"},
        {"cm", "centimetre"},  {"km", "kilometre"},      {"K", "kelvin"},          {"s", "second"}};
    return Regex::rewrite(
        text,
        Regex::fixed(
            R"((?<=[\d\s])(yr|Gyr|Myr|kyr|kpc|Mpc|pc|Gy|cm|km|K|s)\s*(?:\^\s*\{?\s*|⁻)[−-]?\s*([123¹²³])(?:\s*\})?(?!\d|\.\d))"),
        [&](const Regex::Match& m) -> std::optional<QString> {
            // The pattern lets the sign be absent after "^", so "cm^2" matches too; it is left for
            // the rules on squares and cubes.
            const QString matched = m.text(text);
            if (!matched.contains(QChar(0x2212)) && !matched.contains('-') && !matched.contains(QChar(0x207B)))
                return std::nullopt;
            const QString unit = m.text(text, 1);
            // "s" and "K" are too common as plain letters to be units without a quantity before
            // them; the longer names need no such proof.
            if ((unit == "s" || unit == "K") && !followsQuantity(text.left(m.range(1).location))) return std::nullopt;
            const QString power = powerWord(m.text(text, 2));
            if (unit == "s" && power == "square ") return QString("per second squared");
            return "per " + power + names.value(unit);
        });
}

// Turns the raised digits into plain ones, then words them: "x²" is "x squared" and "10⁻³" is "10
// to the power of minus 3". A raised digit after punctuation does not match.
QString superscripts(const QString& text) {
    static const QHash<QChar, QChar> plain{{QChar(0x2070), '0'}, {QChar(0x00B9), '1'}, {QChar(0x00B2), '2'},
                                           {QChar(0x00B3), '3'}, {QChar(0x2074), '4'}, {QChar(0x2075), '5'},
                                           {QChar(0x2076), '6'}, {QChar(0x2077), '7'}, {QChar(0x2078), '8'},
                                           {QChar(0x2079), '9'}, {QChar(0x207B), '-'}, {QChar(0x207A), '+'}};
    return Regex::rewrite(text, Regex::fixed(R"((?<=[\w)])([⁻⁺]?[⁰¹²³⁴⁵⁶⁷⁸⁹]+))"),
                          [&](const Regex::Match& m) -> std::optional<QString> {
                              QString p;
                              for (QChar c : m.text(text))
                                  if (plain.contains(c)) p += plain.value(c);
                              // The whole exponent is compared, so "⁻²" and "²³" go on to the
                              // general wording.
                              if (p == "2") return QString(" squared");
                              if (p == "3") return QString(" cubed");
                              if (p.startsWith('-')) return " to the power of minus " + p.mid(1);
                              if (p.startsWith('+')) return " to the power of " + p.mid(1);
                              return " to the power of " + p;
                          });
}

}  // namespace TextTidy
