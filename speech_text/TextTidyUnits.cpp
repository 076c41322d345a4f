/*
 * Turns unit symbols into spoken words, and holds the symbol-to-name table that the version rules
 * also consult. unitSymbols runs the passes in turn, each taking the text the one before returned:
 * one-letter symbols, then inch marks, then units after spelled fractions. The first two work from
 * the digit in front of the symbol, put it back in their output and share one test for a lone "1".
 * The fraction pass builds its pattern from the table, so a symbol added there is picked up by it
 * too.
 */
#include <QStringList>
#include <algorithm>

#include "speech_text/Regex.h"
#include "speech_text/TextTidy.h"
#include "speech_text/TextTidyTables.h"

using namespace Qt::StringLiterals;

namespace TextTidy {

// Lookups are case-sensitive: "MB" is found, "mb" is not. The micro sign and the Greek letter mu
// look alike but are different characters, so units with that prefix list both spellings.
const QHash<QString, QString>& units() {
    static const QHash<QString, QString> table = [] {
        // Rows run from name to spellings, the reverse of the finished table, so that spellings of
        // one unit share a row.
        const std::pair<const char*, QStringList> rows[] = {
            {"milliseconds", {"ms"}},
            {"seconds", {"sec", "secs"}},
            {"minutes", {"min", "mins"}},
            {"hours", {"hr", "hrs"}},
            {"kilometres", {"km"}},
            {"kilograms", {"kg"}},
            {"megabytes", {"MB"}},
            {"gigabytes", {"GB"}},
            {"terabytes", {"TB"}},
            {"kilobytes", {"KB"}},
            {"centimetres", {"cm"}},
            {"millimetres", {"mm"}},
            {"nanometres", {"nm"}},
            {"micrometres", {"µm", "μm"}},
            {"kiloparsecs", {"kpc"}},
            {"megaparsecs", {"Mpc"}},
            {"years", {"yr", "yrs"}},
            {"billion years", {"Gyr"}},
            {"million years", {"Myr"}},
            {"thousand years", {"kyr"}},
            {"hertz", {"Hz"}},
            {"kilohertz", {"kHz"}},
            {"megahertz", {"MHz"}},
            {"gigahertz", {"GHz"}},
            {"decibels", {"dB"}},
            {"milligrams", {"mg"}},
            {"millilitres", {"mL", "ml"}},
            {"kilojoules", {"kJ"}},
            {"kilocalories", {"kcal"}},
            {"moles", {"mol"}},
            {"nanoseconds", {"ns"}},
            {"microseconds", {"µs", "μs"}},
            {"feet", {"ft"}},
            {"pounds", {"lb", "lbs"}},
            {"ounces", {"oz"}},
            {"fluid ounces", {"fl oz", "fl. oz", "floz"}},
            {"amp hours", {"Ah"}},
            {"milliamp hours", {"mAh"}},
            {"watt hours", {"Wh"}},
            {"miles", {"mi"}},
            {"lumens", {"lm"}},
            {"gallons", {"gal"}},
            {"knots", {"kn"}},
            {"teaspoons", {"tsp"}},
            {"tablespoons", {"tbsp"}},
            {"yards", {"yd", "yds"}},
            {"gray", {"Gy"}},
            {"milliarcseconds", {"mas"}},
            {"microarcseconds", {"µas", "μas", "uas"}},
        };
        QHash<QString, QString> t;
        // insert replaces an earlier entry, so a spelling listed in two rows would take the name
        // of the later one.
        for (const auto& [name, keys] : rows)
            for (const QString& key : keys) t.insert(key, name);
        return t;
    }();
    return table;
}

}  // namespace TextTidy

namespace TextTidy {
namespace {

// A lone "1" takes the singular: "1 s" is "1 second"; "21 s" and "1.5 s" stay plural.
bool lone(const QString& text, const Regex::Match& m) {
    // Group 1 holds just the last digit of the number, so the character before it has to be
    // checked too: in "0.1 s" the group is "1", but the point in front makes it plural. At
    // position 0 there is nothing to look at.
    const qsizetype at = m.range(1).location;
    return m.text(text, 1) == "1" &&
           (at == 0 || !(text[at - 1].isDigit() || text[at - 1] == '.' || text[at - 1] == ','));
}

// Dropping the last letter suits names with a plain "s", as "volts" to "volt"; "feet" would come
// out as "fee", which is why the fraction pass treats it apart.
QString singular(const QString& plural) { return plural == "inches" ? "inch" : plural.chopped(1); }

// One-letter symbols need a space after the number ("3 s", "60 W", "5 V"; "4s" is a model name).
QString letterSymbols(const QString& text) {
    static const QHash<QString, QString> names{{"s", "seconds"}, {"W", "watts"}, {"V", "volts"}};
    // The lookahead leaves a letter that starts a longer expression, such as "5 V-shaped". A
    // no-break space before the symbol is accepted and becomes a plain one.
    return Regex::rewrite(
        text, Regex::fixed(u"(\\d)[ \u00A0](s|W|V)\\b(?!['’\\-]\\w|\\.\\w)"_s), [&](const Regex::Match& m) {
            const QString name = names.value(m.text(text, 2));
            return std::optional<QString>(m.text(text, 1) + " " + (lone(text, m) ? singular(name) : name));
        });
}

// Whether a straight quotation mark opened before `end` is still open: marks after a blank or a
// bracket open, marks after anything but a digit close, marks after a digit are inch marks.
bool quotationOpen(const QString& text, qsizetype end) {
    // The count never drops below zero; otherwise a stray closing mark would cancel the next
    // opening one.
    int open = 0;
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] != '"') continue;
        // The start of the text counts as a blank, so a mark at position 0 opens a quotation.
        const QChar before = i == 0 ? QChar(' ') : text[i - 1];
        if (before.isSpace() || before == '(' || before == '[')
            ++open;
        else if (!before.isDigit() && open > 0)
            --open;
    }
    return open > 0;
}

// An inch mark after a number (27" or 27″), when the mark does not close a quotation.
QString inchMarks(const QString& text) {
    if (!text.contains('"') && !text.contains(u'″')) return text;
    return Regex::rewrite(text, Regex::fixed(u"(\\d)(?:\"|\u2033)(?![\\w\"])"_s),
                          [&](const Regex::Match& m) -> std::optional<QString> {
                              // This is the position of the digit, so the mark being judged is not
                              // counted itself.
                              const qsizetype at = m.range().location;
                              // Only the straight mark can close a quotation; the double prime is
                              // read as inches even inside one. In "take 27" with straight marks
                              // around it, the first mark is still open at the 2, so the last one
                              // stays.
                              if (text[m.range().end() - 1] == '"' && quotationOpen(text, at)) return std::nullopt;
                              return m.text(text, 1) + (lone(text, m) ? " inch" : " inches");
                          });
}

// After a spelled fraction: "one half tbsp" is "one half tablespoon", "two thirds cup" keeps its words.
QString unitsAfterFractions(const QString& text) {
    // A cheap test before the long pattern. The singulars are enough, because "thirds" contains
    // "third" and so on for the other plurals.
    static const char* const words[] = {"half", "third", "quarter", "fifth", "sixth", "eighth"};
    if (std::none_of(std::begin(words), std::end(words),
                     [&](const char* w) { return text.contains(QLatin1String(w)); }))
        return text;
    static const QString pattern =
        "\\b(one )?(half|third|quarter|fifth|sixth|eighth|thirds|quarters|fifths|sixths|eighths)\\s+(" +
        Regex::alternation(units().keys()) + ")\\b";
    return Regex::rewrite(text, Regex::fixed(pattern), [&](const Regex::Match& m) {
        const QString name = units().value(m.text(text, 3));
        // Only a leading "one " makes the unit singular: "one third oz" gives "one third ounce",
        // while "two thirds mi" gives "two thirds miles". Names without a final "s", such as
        // "hertz", stay as they are.
        const QString said = m.has(1) ? (name == "feet" ? "foot" : name.endsWith('s') ? name.chopped(1) : name) : name;
        return std::optional<QString>(m.text(text, 1) + m.text(text, 2) + " " + said);
    });
}

}  // namespace

QString unitSymbols(const QString& text) {
    // The fraction pass runs even when the digit test fails, since "one half tbsp" has no digit.
    return unitsAfterFractions(mayHoldDigit(text) ? inchMarks(letterSymbols(text)) : text);
}

}  // namespace TextTidy
