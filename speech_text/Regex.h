#pragma once
// ICU regular expressions over QString text, with UTF-16 match ranges.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <unicode/regex.h>
#include <vector>

#include "platform/Unicode.h"

namespace Regex {

// The ranges of one match: group 0 is the whole match; a group that did not take part has
// location -1.
struct Match {
    std::vector<platform::TextRange> groups;

    bool has(int group) const;
    const platform::TextRange& range(int group = 0) const { return groups[group]; }
    // The group's text, or empty when it did not take part.
    QString text(const QString& in, int group = 0) const;
};

// Compiled with no options; null when the pattern does not compile.
std::unique_ptr<icu::RegexPattern> compile(const QString& pattern);
// A fixed pattern, compiled once per thread; a pattern that does not compile is a programming error.
const icu::RegexPattern& fixed(const QString& pattern);

std::vector<Match> matches(const icu::RegexPattern& pattern, const QString& text);
// Whether the pattern matches anywhere in the text.
bool contains(const icu::RegexPattern& pattern, const QString& text);
// Every match replaced through an ICU template ("$1" inserts a group).
QString replaceAll(const icu::RegexPattern& pattern, const QString& text, const QString& replacement);

// A replacement for one match, or nothing to leave it.
using Rewriter = std::function<std::optional<QString>(const Match&)>;
// Finds every match of the text once, then replaces the range of `group` of each, from the last
// match to the first, so that earlier ranges stay valid. Matches whose group did not take part
// are skipped.
QString rewrite(const QString& text, const icu::RegexPattern& pattern, const Rewriter& rewriter, int group = 0);

// The literal text as a pattern that matches exactly it.
QString escape(const QString& literal);
// The literals as alternatives, longest first in user-perceived characters, each escaped, as one
// group.
QString alternation(QStringList literals);

}  // namespace Regex
