// The rules that rewrite words the converter would say badly.
#include "speech_text/WordFixes.h"

namespace WordFixes {

QString apply(const QString& text) { return text; }

}  // namespace WordFixes
