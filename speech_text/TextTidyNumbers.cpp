// Dates, numbers and money.
#include "speech_text/TextTidy.h"

namespace TextTidy {

QString isoDates(const QString& text) { return text; }

QString indianNumbers(const QString& text) { return text; }

QString phoneNumbers(const QString& text) { return text; }

QString sciNotation(const QString& text) { return text; }

QString unicodeFractions(const QString& text) { return text; }

QString moneyWithScale(const QString& text) { return text; }

QString decades(const QString& text) { return text; }

QString yearsInContext(const QString& text) { return text; }

}  // namespace TextTidy
