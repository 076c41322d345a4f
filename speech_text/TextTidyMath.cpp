// Mathematics and notation.
#include "speech_text/TextTidy.h"

namespace TextTidy {

QString latexAndMath(const QString& text) { return text; }

}  // namespace TextTidy
