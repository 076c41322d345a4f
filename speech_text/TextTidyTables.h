#pragma once
// The text tidier's longer tables, each built once on first use and read-only afterwards.
#include <QHash>
#include <QSet>
#include <QString>
#include <utility>
#include <vector>

namespace TextTidy {

const QHash<QString, QString>& slashUnitWords();                // "km/h" -> "kilometres per hour"
const QHash<QString, QString>& units();                         // "km" -> "kilometres"
const QSet<QString>& monarchs();                                // names read with an ordinal: "Henry the eighth"
const QSet<QString>& numberedThings();                          // nouns read with a cardinal: "War two"
const QSet<QString>& elements();                                // chemical element symbols: "Fe"
const QHash<QChar, QString>& greek();                           // Greek letters to their names
const QHash<QString, QString>& latexWords();                    // TeX command names to words
const std::vector<std::pair<QString, QString>>& mathSymbols();  // in the order they are replaced

}  // namespace TextTidy
