// One rule for the sizes of text in every window and panel: a number is logical pixels (Qt's
// points are 4/3 of a pixel at 96 dpi), so the same number gives the same size everywhere.
#include <QFontInfo>
#include <gtest/gtest.h>

#include "app/PlayerChip.h"
#include "app/Toast.h"
#include "bold_view/BoldPanel.h"

TEST(Sizes, TheNumbersAreLogicalPixelsInEveryPanel) {
    Toast toast;
    PlayerChip chip;
    BoldPanel panel;
    const struct {
        const char* what;
        const QFont font;
        int pixels;
    } texts[] = {
        {"toast text", toast.label()->font(), 13},
        {"chip pop-up", chip.voicePopup()->font(), 12},
        {"reader status", panel.statusLabel()->font(), 12},
        {"reader hint", panel.hintLabel()->font(), 12},
    };
    for (const auto& t : texts) EXPECT_EQ(QFontInfo(t.font).pixelSize(), t.pixels) << t.what;
}
