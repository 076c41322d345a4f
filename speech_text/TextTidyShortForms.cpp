// Roman numerals, short forms, units and years.
#include "speech_text/TextTidy.h"

namespace TextTidy {

QString romanNumerals(const QString& text) { return text; }

QString listNumerals(const QString& text) { return text; }

QString shortForms(const QString& text) { return text; }

QString units(const QString& text) { return text; }

QString spellYears(const QString& text) { return text; }

QString latinAbbreviations(const QString& text) { return text; }

}  // namespace TextTidy
