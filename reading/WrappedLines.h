#pragma once
// Finds the line breaks that a hard wrap put inside running text (a README, a manual page or an
// e-mail wrapped at a fixed width), so that the voice and the Bold view treat a paragraph as one.
// Real paragraph breaks, list items, headings, code blocks and table rows keep their breaks.
#include <QString>
#include <QStringView>
#include <vector>

namespace WrappedLines {

// Offsets of the line feeds (U+000A) that a hard wrap put there, in text order.
std::vector<qsizetype> wrapBreaks(QStringView text);

// The text with each of those line feeds, a carriage return just before it and the next line's
// indentation made one space.
QString join(const QString& text);

}  // namespace WrappedLines
