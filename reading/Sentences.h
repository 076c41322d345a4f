#pragma once
// Cuts a captured text into the sentences that are read, shown and counted one at a time.
#include <QSet>
#include <QString>
#include <QStringView>
#include <vector>

#include "platform/Unicode.h"

struct Sentence {
    QString text;               // the trimmed piece, without running header/footer lines
    platform::TextRange range;  // UTF-16 range of the trimmed piece in the text given to split
    bool operator==(const Sentence&) const = default;
};

namespace Sentences {

std::vector<Sentence> split(const QString& text);

// Steps of split, exposed for tests.
QSet<QString> runningLines(QStringView text);
QString footerKey(QStringView line);
QString shapedForSplitting(const QString& text, const QSet<QString>& footers);
std::vector<platform::TextRange> cut(QStringView text, platform::TextRange range);
platform::TextRange trim(QStringView text, platform::TextRange range);

}  // namespace Sentences
