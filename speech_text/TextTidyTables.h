#pragma once
// The text tidier's longer tables, each built once on first use and read-only afterwards.
#include <QHash>
#include <QSet>
#include <QString>

namespace TextTidy {

const QHash<QString, QString>& slashUnitWords();  // "km/h" -> "kilometres per hour"
const QHash<QString, QString>& units();           // "km" -> "kilometres"
const QSet<QString>& monarchs();                  // names read with an ordinal: "Henry the eighth"
const QSet<QString>& numberedThings();            // nouns read with a cardinal: "War two"

}  // namespace TextTidy
