// Web addresses and unit phrases.
#include "speech_text/TextTidy.h"

namespace TextTidy {

QString webAddresses(const QString& text) { return text; }

QString slashUnits(const QString& text) { return text; }

}  // namespace TextTidy
