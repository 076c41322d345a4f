// Ranges written with a hyphen or an en dash: "4-6 servings", "£3-£5", "Mon-Thu", "2019-2021".
#include "speech_text/Regex.h"
#include "speech_text/TextTidy.h"

using namespace Qt::StringLiterals;

namespace TextTidy {
namespace {

const QString dayWords =
    "Mon|Tues|Tue|Wed|Thurs|Thur|Thu|Fri|Sat|Sun|Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday";

bool leadingZero(const QString& number) { return number.size() >= 2 && number.startsWith('0'); }

bool isYear(double n, const QString& written) { return written.size() == 4 && n >= 1100 && n <= 2099; }

struct Ends {
    QString from, to;
};

// The range's ends as said, or none when the two numbers are not a range: a number with a leading
// zero is a code or a month ("2024-03"), and with a decimal point the second end must be the
// larger and a unit or word must follow ("1.5-2 cups"; "1.2-3" is a package version).
std::optional<Ends> range(const QString& from, const QString& to, bool signedTo, bool unitAfter, bool bracketed) {
    if (leadingZero(from) || leadingZero(to)) return std::nullopt;
    bool okFrom = false, okTo = false;
    const double a = from.toDouble(&okFrom), b = to.toDouble(&okTo);
    if (!okFrom || !okTo) return std::nullopt;
    const bool decimal = from.contains('.') || to.contains('.');
    if (decimal && (b <= a || !unitAfter)) return std::nullopt;
    if (bracketed && b <= a) return std::nullopt;  // "(2-1)": a package revision
    if (isYear(a, from) && isYear(b, to) && b > a && b - a <= 150)
        return Ends{yearWords(static_cast<int>(a)), yearWords(static_cast<int>(b))};
    // Spelled here: a four-digit end after "to" would otherwise be read as a year.
    return Ends{from, isYear(b, to) && !signedTo ? spell(static_cast<int64_t>(b)) : to};
}

}  // namespace

QString ranges(const QString& text) {
    static const QString days = "\\b(" + dayWords + ")\\.?\\s?[-–]\\s?(" + dayWords + ")\\b";
    static const QString numbers =
        u"(?<![\\w.,:/\\-–+#])([$£€₹¥]?)(\\d{1,4}(?:\\.\\d+)?)(?:-|\\s?–\\s?)([$£€₹¥]?)(\\d{1,4}(?:\\.\\d+)?)"
        u"(?![\\d/:]|[-–]\\d|[.,]\\d)"_s;
    if (!text.contains('-') && !text.contains(u'–')) return text;
    const QString t = replaceAll(text, days, "$1 to $2");
    if (!mayHoldDigit(t)) return t;
    return Regex::rewrite(t, Regex::fixed(numbers), [&](const Regex::Match& m) -> std::optional<QString> {
        const QString after = textAfter(t, m.range().end());
        const bool unitAfter = Regex::contains(Regex::fixed(R"(^\s?(?:%|[A-Za-zµμ°]))"), after);
        const qsizetype start = m.range().location;
        const bool bracketed = start > 0 && t[start - 1] == '(' && after.startsWith(')');
        const std::optional<Ends> ends =
            range(m.text(t, 2), m.text(t, 4), m.has(3) && !m.text(t, 3).isEmpty(), unitAfter, bracketed);
        if (!ends) return std::nullopt;
        return m.text(t, 1) + ends->from + " to " + m.text(t, 3) + ends->to;
    });
}

}  // namespace TextTidy
