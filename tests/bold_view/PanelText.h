#pragma once
// A real text of several sentences and paragraphs for the reading panel's tests and pictures.
#include <QString>

#include "bold_view/BoldText.h"
#include "reading/Sentences.h"

inline QString panelText() {
    return BoldText::tidy(
        "Reading is a skill we keep sharpening all our lives. Each word starts with a few letters in bold, "
        "so the eye finds its footing quickly and moves on.\n\n"
        "When the voice reads along, the sentence being heard lights up. The rest of the page steps back a "
        "little, so the place is easy to keep. A click on any sentence jumps there.\n\n"
        "Short texts get a short window. Longer ones grow the window until it reaches three quarters of the "
        "screen; after that the text scrolls, and the lit sentence stays in view.");
}
