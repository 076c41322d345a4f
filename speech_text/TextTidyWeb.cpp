// Web addresses, e-mail addresses, file paths and compound unit phrases.
#include "platform/Unicode.h"
#include "speech_text/Regex.h"
#include "speech_text/TextTidy.h"
#include "speech_text/TextTidyTables.h"

using namespace Qt::StringLiterals;

namespace TextTidy {
namespace {

const QString topLevelDomains =
    "com|org|net|io|app|ai|dev|co|edu|gov|uk|me|so|xyz|ly|tv|fm|in|de|ca|au|us|info|blog|news|tech|site|page|link";

// Labels, their number and the local part of an e-mail address are bounded as the name system
// bounds them (63 characters, 127 labels, 64 characters), and the domain search runs only on
// text that has a top-level domain: a long dotted run then costs a few steps per character, not
// a search to its end from every label.
QString domains(const QString& text) {
    static const QString ending = R"(\.(?:)" + topLevelDomains + R"()\b)";
    static const QString pattern = R"(\b([A-Za-z0-9-]{1,63}(?:\.[A-Za-z0-9-]{1,63}){0,126})\.()" + topLevelDomains +
                                   R"()\b(/[^\s,;)]*)?)";
    if (!Regex::contains(Regex::fixed(ending), text)) return text;
    return Regex::rewrite(text, Regex::fixed(pattern), [&](const Regex::Match& m) -> std::optional<QString> {
        if (!m.has(1) || !m.has(2)) return std::nullopt;
        const QStringList labels = m.text(text, 1).split('.', Qt::SkipEmptyParts);
        return labels.join(" dot ") + " dot " + m.text(text, 2);
    });
}

const QString& slashUnitsPattern() {
    static const QString pattern = [] {
        QStringList longer, single;
        for (const QString& key : slashUnitWords().keys())
            (platform::Unicode::characterCount(key) > 1 ? longer : single) << key;
        return u"(\\d)(?:[ \u00A0]?("_s + Regex::alternation(longer) + u")|[ \u00A0]("_s +
               Regex::alternation(single) + u"))(?![\\w²³/^])"_s;
    }();
    return pattern;
}

// Whether the number that ends just before `index` follows a currency sign.
bool isMoney(const QString& text, qsizetype index) {
    static const QString numberCharacters = "0123456789.,";
    qsizetype i = index - 1;
    while (i >= 0 && numberCharacters.contains(text[i])) --i;
    return i >= 0 && u"$£€₹"_s.contains(text[i]);
}

}  // namespace

QString webAddresses(const QString& text) {
    QString t = replaceAll(text, "https?://", "");
    t = replaceAll(t, R"((?i)\bwww\.)", "w w w dot ");
    t = replaceAll(t, R"(\b([A-Za-z0-9._%+-]{1,64})@([A-Za-z0-9-]{1,63}(?:\.[A-Za-z0-9-]{1,63}){1,126})\b)", "$1 at $2");
    t = domains(t);
    return replaceAll(t, R"((?<![\w/])r/([A-Za-z0-9_]+))", "r slash $1");
}

// A path starts a blank-less run with "/" or "~/" ("/usr/share", "~/.config"); a slash inside a
// word ("and/or", "A/B") is no path.
QString filePaths(const QString& text) {
    static const QString pattern = R"((?:^|(?<=[\s(\[{"'“‘]))~?/(?=[\w.])\S*)";
    return Regex::rewrite(text, Regex::fixed(pattern), [&](const Regex::Match& m) {
        QString said = m.text(text).replace('/', " slash ");
        if (said.startsWith('~')) said.replace(0, 1, "tilde");
        return std::optional<QString>(said.simplified());
    });
}

QString slashUnits(const QString& text) {
    return Regex::rewrite(text, Regex::fixed(slashUnitsPattern()), [&](const Regex::Match& m) -> std::optional<QString> {
        const int unit = m.has(2) ? 2 : 3;
        if (!m.has(1) || !m.has(unit) || isMoney(text, m.range(1).location)) return std::nullopt;
        const qsizetype kept = m.range(unit).location - m.range().location;
        return m.text(text).left(kept) + " " + slashUnitWords().value(m.text(text, unit));
    });
}

}  // namespace TextTidy
