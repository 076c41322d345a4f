// The chip and the toasts as the screen shows them: pictures for people to look at (build/png/,
// scripts/render-pngs makes them at each scale, light and dark), and checks that the rounded
// corners show the desktop behind them.
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include "Png.h"
#include "app/PlayerChip.h"
#include "app/Toast.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"

namespace {
QPoint centre() { return QGuiApplication::primaryScreen()->availableGeometry().center(); }

void settle(platform::FloatingPanel& panel) {
    spinUntil([&] { return panel.alpha() >= 1.0; }, 1000);
}
}  // namespace

TEST(Render, PlayerChipPlayingPausedAndHovered) {
    DesktopLock desktop;
    Backdrop behind;
    PlayerChip chip;
    chip.update(VoiceEngine::State::speaking(), "af_heart", 1.0);
    chip.show(centre());
    settle(chip);
    EXPECT_TRUE(roundCorners(writePng(&chip, "chip-playing")));
    chip.update(VoiceEngine::State::paused(), "bf_emma", 1.35);
    EXPECT_TRUE(roundCorners(writePng(&chip, "chip-paused")));
    chip.backButton()->setHover(true);
    EXPECT_TRUE(roundCorners(writePng(&chip, "chip-hover-back")));
}

TEST(Render, ToastWithoutAndWithAButton) {
    DesktopLock desktop;
    Backdrop behind;
    Toast toast;
    const struct {
        const char* name;
        QString text, symbol;
        std::optional<QString> button;
    } notices[] = {
        {"toast-plain", "Copied the first words of this sentence", "doc.on.clipboard", std::nullopt},
        {"toast-button", "Continue where you stopped?", "bookmark", QString("Continue")},
        {"toast-hint", "Select some text first, then press the shortcut again.", "text.cursor", QString("How?")},
    };
    for (const auto& notice : notices) {
        toast.show(notice.text, notice.symbol, notice.button, 6);
        settle(toast);
        EXPECT_TRUE(roundCorners(writePng(&toast, notice.name))) << notice.name;
    }
}
