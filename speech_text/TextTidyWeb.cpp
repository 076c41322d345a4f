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
    static const QString pattern =
        R"((?<!/)\b([A-Za-z0-9-]{1,63}(?:\.[A-Za-z0-9-]{1,63}){0,126})\.()" + topLevelDomains + R"()\b(/[^\s,;)]*)?)";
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
        return u"(\\d)(?:[ \u00A0]?("_s + Regex::alternation(longer) + u")|[ \u00A0]("_s + Regex::alternation(single) +
               u"))(?![\\w²³/^])"_s;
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

// Closing marks and sentence punctuation at the end of a run, which are no part of a path.
qsizetype trailingMarks(const QString& run) {
    static const QString marks = R"(.,;:!?)]}"'”’)";
    qsizetype n = 0;
    while (n < run.size() && marks.contains(run[run.size() - 1 - n])) ++n;
    return n;
}

// A listener knows a relative path by its parts: a folder that sources and systems have at its
// start ("debian/rules", "src/"), or two named parts with a file name and extension at its end
// ("src/main.cpp") or with three parts or more, one of them no word ("po/de/LC_MESSAGES").
// "and/or", "red/green/blue", "km/h", "A/B", "11/30/2023" and "4.5/5" are no paths.
bool isRelativePath(const QString& path, const QStringList& parts) {
    static const QSet<QString> folders{"src",   "lib",    "libs",    "bin",      "sbin",         "include",    "doc",
                                       "docs",  "debian", "etc",     "usr",      "var",          "tmp",        "opt",
                                       "build", "tests",  "scripts", "examples", "node_modules", "po",         "dist",
                                       "pkg",   "cmd",    "vendor",  "assets",   "contrib",      "third_party"};
    if (path.contains(u"//") || slashUnitWords().contains(path)) return false;
    if (folders.contains(parts.first())) return true;
    const auto named = std::count_if(parts.begin(), parts.end(), [](const QString& p) {
        return std::any_of(p.begin(), p.end(), [](QChar c) { return c.isLetter(); });
    });
    if (named < 2) return false;
    if (Regex::contains(Regex::fixed(R"([\w\-]\.[A-Za-z][A-Za-z0-9]{0,4}$)"), parts.last())) return true;
    return parts.size() >= 3 && std::any_of(parts.begin(), parts.end(),
                                            [](const QString& p) { return !p.isEmpty() && !WordFixes::knows(p); });
}

}  // namespace

QString webAddresses(const QString& text) {
    QString t = replaceAll(text, "https?://", "");
    t = replaceAll(t, R"((?i)\bwww\.)", "w w w dot ");
    t = replaceAll(t, R"(\b([A-Za-z0-9._%+-]{1,64})@([A-Za-z0-9-]{1,63}(?:\.[A-Za-z0-9-]{1,63}){1,126})\b)",
                   "$1 at $2");
    t = domains(t);
    return replaceAll(t, R"((?<![\w/])r/([A-Za-z0-9_]+))", "r slash $1");
}

// A path is a blank-less run with a slash: from the root or home ("/usr/share", "~/.config"),
// from here or above ("./build", "../lib"), or a relative one (see isRelativePath). Its slashes
// and dots are said.
QString filePaths(const QString& text) {
    static const QString pattern = R"((?:^|(?<=[\s(\[{"'“‘]))[\w.~\-+@%]*/\S*)";
    return Regex::rewrite(text, Regex::fixed(pattern), [&](const Regex::Match& m) -> std::optional<QString> {
        const QString run = m.text(text);
        const QString path = run.left(run.size() - trailingMarks(run));
        const QStringList parts = path.split('/');
        const bool fromRoot = Regex::contains(Regex::fixed(R"(^~?/[\w.])"), path);
        const bool fromHere = path.startsWith("./") || path.startsWith("../");
        if (!fromRoot && !fromHere && !isRelativePath(path, parts)) return std::nullopt;
        QStringList said;
        for (QString part : parts) {
            if (part.startsWith('~')) part.replace(0, 1, "tilde ");
            said << part.replace('.', " dot ");
        }
        return said.join(" slash ").simplified() + run.mid(path.size());
    });
}

QString slashUnits(const QString& text) {
    return Regex::rewrite(text, Regex::fixed(slashUnitsPattern()),
                          [&](const Regex::Match& m) -> std::optional<QString> {
                              const int unit = m.has(2) ? 2 : 3;
                              if (!m.has(1) || !m.has(unit) || isMoney(text, m.range(1).location)) return std::nullopt;
                              const qsizetype kept = m.range(unit).location - m.range().location;
                              return m.text(text).left(kept) + " " + slashUnitWords().value(m.text(text, unit));
                          });
}

}  // namespace TextTidy
