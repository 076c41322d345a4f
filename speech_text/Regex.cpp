/*
 * Runs ICU patterns over QString and hands match positions back as UTF-16 offsets, which index the
 * QString directly. matches() collects all ranges before rewrite() changes anything, so a rewriter
 * reads its groups from the original text. A bad pattern gives null from compile(), but ends the
 * program in fixed().
 */
#include "speech_text/Regex.h"

#include <QHash>
#include <QtGlobal>
#include <algorithm>

namespace Regex {
namespace {

icu::UnicodeString icuText(const QString& text) { return platform::Unicode::alias(text); }

QString qtText(const icu::UnicodeString& text) { return platform::Unicode::toQString(text); }

// The matcher refers to the pattern and the input without copying them, so both must outlive it.
// That is why callers hold the converted text in a local variable.
std::unique_ptr<icu::RegexMatcher> matcher(const icu::RegexPattern& pattern, const icu::UnicodeString& input) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(input, status));
    if (U_FAILURE(status)) qFatal("regex matcher: %s", u_errorName(status));
    return m;
}

}  // namespace

bool Match::has(int group) const {
    return group >= 0 && group < static_cast<int>(groups.size()) && groups[group].location >= 0;
}

QString Match::text(const QString& in, int group) const {
    if (!has(group)) return {};
    return in.mid(groups[group].location, groups[group].length);
}

std::unique_ptr<icu::RegexPattern> compile(const QString& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error{};
    std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(icuText(pattern), 0, error, status));
    if (U_FAILURE(status)) return nullptr;
    return p;
}

// Entries are not removed while the thread runs, so the returned reference stays good, and a
// rehash moves only the pointers. Each distinct pattern stays in memory, so patterns built from
// user data go through compile(), as in PronunciationStore::apply.
const icu::RegexPattern& fixed(const QString& pattern) {
    thread_local QHash<QString, std::shared_ptr<icu::RegexPattern>> cache;
    auto it = cache.constFind(pattern);
    if (it != cache.constEnd()) return **it;
    std::shared_ptr<icu::RegexPattern> p = compile(pattern);
    if (!p) qFatal("regex does not compile: %s", qPrintable(pattern));
    cache.insert(pattern, p);
    return *p;
}

std::vector<Match> matches(const icu::RegexPattern& pattern, const QString& text) {
    std::vector<Match> found;
    const icu::UnicodeString input = icuText(text);
    auto m = matcher(pattern, input);
    const int count = m->groupCount();
    UErrorCode status = U_ZERO_ERROR;
    while (m->find(status) && U_SUCCESS(status)) {
        Match match;
        match.groups.reserve(count + 1);
        for (int g = 0; g <= count; ++g) {
            const int32_t start = m->start(g, status);
            const int32_t end = m->end(g, status);
            if (U_FAILURE(status) || start < 0)
                match.groups.push_back({-1, 0});
            else
                match.groups.push_back({start, end - start});
            // ICU calls do nothing once status holds an error, so it is cleared before the next
            // group and the next find.
            status = U_ZERO_ERROR;
        }
        found.push_back(std::move(match));
    }
    return found;
}

bool contains(const icu::RegexPattern& pattern, const QString& text) {
    const icu::UnicodeString input = icuText(text);
    UErrorCode status = U_ZERO_ERROR;
    return matcher(pattern, input)->find(status) && U_SUCCESS(status);
}

// The replacement is a template, not plain text: a reference to a group the pattern lacks, such as
// "$9" with one group, is an ICU error and ends the program here.
QString replaceAll(const icu::RegexPattern& pattern, const QString& text, const QString& replacement) {
    const icu::UnicodeString input = icuText(text);
    auto m = matcher(pattern, input);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString out = m->replaceAll(icuText(replacement), status);
    if (U_FAILURE(status)) qFatal("regex template %s: %s", qPrintable(replacement), u_errorName(status));
    return qtText(out);
}

QString rewrite(const QString& text, const icu::RegexPattern& pattern, const Rewriter& rewriter, int group) {
    const std::vector<Match> found = matches(pattern, text);
    QString out = text;
    // The rewriter is therefore called for the last match first, which matters if it keeps state.
    // A match it declines keeps its text.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        if (!it->has(0) || !it->has(group)) continue;
        const std::optional<QString> replacement = rewriter(*it);
        if (!replacement) continue;
        const platform::TextRange& r = it->range(group);
        out.replace(r.location, r.length, *replacement);
    }
    return out;
}

QString escape(const QString& literal) {
    QString out;
    out.reserve(literal.size() * 2);
    for (QChar c : literal) {
        const char16_t u = c.unicode();
        // Letters and digits must stay bare, since a backslash gives many of them a meaning: "\d"
        // is any digit. Units from 0x80 up also pass unchanged, which keeps surrogate pairs whole.
        // "1.5" becomes "1\.5".
        const bool plain = u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                           u == ' ' || u == '_';
        if (!plain && u >= 0x20) out += '\\';
        out += c;
    }
    return out;
}

// For "m" and "mm" the result is (?=[\x{6d}\x{6d}])(?:mm|m). Neither group captures, so a caller's
// own group numbers do not shift.
QString alternation(QStringList literals) {
    std::stable_sort(literals.begin(), literals.end(), [](const QString& a, const QString& b) {
        return platform::Unicode::characterCount(a) > platform::Unicode::characterCount(b);
    });
    // ICU tries every alternative at every position; a set of the first characters in front turns
    // most positions away at once.
    QString firsts;
    bool empty = false;
    for (QString& literal : literals) {
        if (literal.isEmpty())
            empty = true;  // it matches anywhere
        else
            firsts += "\\x{" + QString::number(literal.toUcs4().first(), 16) + "}";
        // Escaping comes after the first character is taken, or that character could be the added
        // backslash.
        literal = escape(literal);
    }
    // An empty literal also matches where none of the first characters stands, and the lookahead
    // would refuse those places.
    if (empty) return literals.join('|');
    return "(?=[" + firsts + "])(?:" + literals.join('|') + ")";
}

}  // namespace Regex
