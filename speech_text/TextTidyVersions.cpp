// Version numbers: a Debian epoch ("1:2.3-4") is not a ratio, and a two-part version after a
// product or "version" ("Python 3.12", "v3.12") has whole numbers on both sides of its point.
#include <QSet>

#include "speech_text/Regex.h"
#include "speech_text/TextTidy.h"
#include "speech_text/TextTidyTables.h"

using namespace Qt::StringLiterals;

namespace TextTidy {
namespace {

// Capitalised words after which a number with a point is a quantity, not a version.
bool quantityWord(const QString& word) {
    static const QSet<QString> words{
        "About",   "Above",   "After", "Almost", "Amount", "And",         "Approximately", "Around", "At",
        "Average", "Balance", "Below", "But",    "By",     "Cost",        "Costs",         "Down",   "Each",
        "Every",   "For",     "From",  "Height", "In",     "Is",          "Just",          "Length", "Mean",
        "Median",  "Nearly",  "Of",    "On",     "Only",   "Or",          "Over",          "Pi",     "Price",
        "Rate",    "Ratio",   "Score", "Since",  "Sum",    "Temperature", "The",           "To",     "Total",
        "Under",   "Up",      "Value", "Was",    "Weight", "Width",       "With"};
    return words.contains(word);
}

// Each part said on its own: "2.30-1+b1" to "2 point 30 dash 1 plus b1".
QString versionParts(const QString& version) {
    return QString(version)
        .replace(".", " point ")
        .replace("-", " dash ")
        .replace("+", " plus ")
        .replace("~", " tilde ");
}

QString debianEpochs(const QString& text) {
    static const QString pattern = R"((?<![\w.:])(\d{1,2}):(\d[\w.+~]*-[\w.+~]*[\w+~])(?![\w+~:-]|\.\w))";
    return Regex::rewrite(text, Regex::fixed(pattern), [&](const Regex::Match& m) -> std::optional<QString> {
        const QString version = m.text(text, 2);
        if (!version.contains('.')) return std::nullopt;  // "10:30-11": a time
        return m.text(text, 1) + " colon " + versionParts(version);
    });
}

QString twoPartVersions(const QString& text) {
    static const QString pattern = u"(?=\\d)(?:(?<=\\bv)|(?<![\\w.,$£€₹¥]))(\\d+)\\.(\\d{2,3})(?!\\w|[.,-]\\d|\\s?%)"_s;
    static const QString named = R"((?:\b(?:[Vv]ersion|[Rr]elease|ver\.?)\s+|\bv)$)";
    static const QString product = R"(\b([A-Za-z][A-Za-z+#]*)\s+$)";
    return Regex::rewrite(text, Regex::fixed(pattern), [&](const Regex::Match& m) -> std::optional<QString> {
        const QString before = textBefore(text, m.range().location);
        if (!Regex::contains(Regex::fixed(named), before)) {
            const std::vector<Regex::Match> word = Regex::matches(Regex::fixed(product), before);
            if (word.empty()) return std::nullopt;
            const QString name = word.front().text(before, 1);
            if (name == name.toLower() || quantityWord(name)) return std::nullopt;
            const QString next = textAfter(text, m.range().end()).section(' ', 1, 1);
            if (units().contains(next) || slashUnitWords().contains(next)) return std::nullopt;
        }
        return m.text(text, 1) + " point " + m.text(text, 2);
    });
}

}  // namespace

QString versions(const QString& text) {
    if (!mayHoldDigit(text) || !text.contains('.')) return text;  // both shapes have a point
    return twoPartVersions(text.contains(':') ? debianEpochs(text) : text);
}

}  // namespace TextTidy
