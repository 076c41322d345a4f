// The chip, the toasts and the menu icon as the screen shows them: pictures for people to look at (build/png/,
// scripts/render-pngs makes them at each scale, light and dark), and checks that the rounded
// corners show the desktop behind them.
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <gtest/gtest.h>

#include "app/PlayerChip.h"
#include "app/Toast.h"
#include "support/EventLoop.h"
#include "support/Png.h"
#include "support/QtPrinters.h"

namespace {
QPoint centre() { return QGuiApplication::primaryScreen()->availableGeometry().center(); }

// Waits for the end of the fade-in, for at most a second; a picture taken earlier would mix the
// panel with the backdrop.
void settle(platform::FloatingPanel& panel) {
    spinUntil([&] { return panel.alpha() >= 1.0; }, 1000);
}
}  // namespace

TEST(Render, PlayerChipPlayingPausedAndHovered) {
    // Locals are destroyed in reverse order: the chip first, then the backdrop, and the lock last.
    DesktopLock desktop;
    Backdrop behind;
    PlayerChip chip;
    chip.update(VoiceEngine::State::speaking(), "af_heart", 1.0);
    chip.show(centre());
    settle(chip);
    EXPECT_TRUE(roundCorners(writePng(&chip, "chip-playing")));
    chip.update(VoiceEngine::State::paused(), "bf_emma", 1.35);
    EXPECT_TRUE(roundCorners(writePng(&chip, "chip-paused")));
    // The hover look is set directly, so the picture does not depend on where the pointer is.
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
        {"toast-long",
         "Your desktop shows no tray icons, so the Quorvane icon is hidden. Open Quorvane from your "
         "applications menu for Settings.",
         "menubar.rectangle", QString("Open Settings")},
    };
    for (const auto& notice : notices) {
        // The same toast takes each notice in turn. Six seconds outlast the wait for the fade and
        // the grab, so it is not hiding when the picture is taken.
        toast.show(notice.text, notice.symbol, notice.button, 6);
        settle(toast);
        EXPECT_TRUE(roundCorners(writePng(&toast, notice.name))) << notice.name;
    }
}

TEST(Render, MenuIconOnDarkAndLightPanels) {
    const double scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    // Device pixels: at a scale of 1.5 the slot is 33 wide.
    const int side = static_cast<int>(std::round(22 * scale));  // a tray slot of 22 points
    for (const auto& [name, panel] :
         {std::pair{"dark", QColor(0x20, 0x21, 0x24)}, {"light", QColor(0xdc, 0xda, 0xd5)}}) {
        // Four slots wide with the icon one and a half slots in, which centres it: for a side of
        // 22 the strip is 88 wide and the icon covers 33 to 55.
        QImage strip(side * 4, side, QImage::Format_RGB32);
        strip.fill(panel);
        QPainter painter(&strip);
        painter.drawPixmap(side * 3 / 2, 0, MenuIcon::idleImage(side, MenuIcon::inkOn(panel)));
        painter.end();
        strip.save(pngFolder() + QString("/menu-icon-%1.png").arg(name));
        // Counts pixels more than 128 grey levels from the panel, which leaves out faint edge
        // pixels. For a side of 22 more than 48 are needed.
        int inked = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < strip.width(); ++x)
                inked += std::abs(qGray(strip.pixel(x, y)) - qGray(panel.rgb())) > 128;
        EXPECT_GT(inked, side * side / 10) << name << ": the lines stand out";
    }
}
