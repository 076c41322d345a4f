// Web addresses, e-mail addresses, file paths and compound unit phrases.
#include <QSet>
#include <algorithm>

#include "platform/Unicode.h"
#include "speech_text/Regex.h"
#include "speech_text/TextTidy.h"
#include "speech_text/TextTidyTables.h"
#include "speech_text/WordFixes.h"

using namespace Qt::StringLiterals;

namespace TextTidy {
namespace {

const QString topLevelDomains =
    "com|org|net|io|app|ai|dev|co|edu|gov|uk|me|so|xyz|ly|tv|fm|in|de|ca|au|us|info|blog|news|tech|site|page|link";

// Labels, their number and the local part of an e-mail address are bounded as the name system
// bounds them (63 characters, 127 labels, 64 characters), and the domain search runs only on
// text that has a top-level domain: a long dotted run then costs a few steps per character, not
// a search to its end from every label. A name after a slash ("lib/libc.so.6") is part of a path.
QString domains(const QString& text) {
    static const QString ending = R"(\.(?:)" + topLevelDomains + R"()\b)";
    static const QString pattern = R"((?<!/)\b([A-Za-z0-9-]{1,63}(?:\.[A-Za-z0-9-]{1,63}){0,126})\.()" + topLevelDomains +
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

// A path is a blank-less run with a slash: from the root or home ("/usr/share", "~/.config"),
// from here or above ("./build", "../lib"), or a relative one that a listener knows for a path
// by its parts: three or more ("po/de/LC_MESSAGES"), a file name with an extension at its end
// ("src/main.cpp") or a folder that sources and systems have at its start ("debian/rules").
// "and/or", "yes/no", "km/h", "A/B" and "3/4" are no paths.
QString filePaths(const QString& text) {
    static const QString pattern = R"((?:^|(?<=[\s(\[{"'“‘]))[\w.~\-+@%]*/\S*)";
    static const QString trailing = R"([.,;:!?)\]}"'”’]+$)";
    static const QSet<QString> folders{"src",  "lib",   "libs",     "bin",     "sbin",         "include", "doc",
                                       "docs", "debian", "etc",    "usr",     "var",          "tmp",     "opt",
                                       "build", "tests", "scripts", "examples", "node_modules", "po",     "dist",
                                       "pkg",  "cmd",   "vendor",   "assets",  "contrib",      "third_party"};
    return Regex::rewrite(text, Regex::fixed(pattern), [&](const Regex::Match& m) -> std::optional<QString> {
        const QString run = m.text(text);
        const qsizetype end = Regex::contains(Regex::fixed(trailing), run)
                                  ? Regex::matches(Regex::fixed(trailing), run).front().range().location
                                  : run.size();
        const QString path = run.left(end);
        const QStringList parts = path.split('/');
        const bool fromRoot = Regex::contains(Regex::fixed(R"(^~?/[\w.])"), path);
        const bool fromHere = path.startsWith("./") || path.startsWith("../");
        const bool named = std::all_of(parts.begin(), parts.end(), [](const QString& p) {
            return p.isEmpty() || p == "." || p == ".." || std::any_of(p.begin(), p.end(), [](QChar c) { return c.isLetter(); });
        });
        const bool extension = Regex::contains(Regex::fixed(R"([\w\-]\.[A-Za-z][A-Za-z0-9]{0,4}$)"), parts.last());
        // Three words ("red/green/blue") are a choice, not a path.
        const bool unknownPart = std::any_of(parts.begin(), parts.end(), [](const QString& p) {
            return !p.isEmpty() && !WordFixes::knows(p);
        });
        const bool relative = named && !path.contains(u"//") && ((parts.size() >= 3 && unknownPart) || extension || folders.contains(parts.first())) &&
                              !slashUnitWords().contains(path);
        if (!fromRoot && !fromHere && !relative) return std::nullopt;
        QStringList said;
        for (const QString& part : parts) {
            QString p = part;
            if (p.startsWith('~')) p.replace(0, 1, "tilde ");
            said << p.replace('.', " dot ");
        }
        return said.join(" slash ").simplified() + run.mid(end);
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
