// Numbers and symbols.
#include "speech_text/TextTidy.h"

namespace TextTidy {

QString numbersAndSymbols(const QString& text) { return text; }

}  // namespace TextTidy
