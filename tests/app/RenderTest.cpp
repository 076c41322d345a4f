// Pictures of the chip, the toast and the menu icon for people to look at (build/png/).
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include "Png.h"
#include "app/PlayerChip.h"
#include "app/Toast.h"
#include "support/EventLoop.h"

namespace {
QPoint centre() { return QGuiApplication::primaryScreen()->availableGeometry().center(); }

void settle(platform::FloatingPanel& panel) {
    spinUntil([&] { return panel.alpha() >= 1.0; }, 1000);
}
}  // namespace

TEST(Render, PlayerChipPlayingAndPaused) {
    PlayerChip chip;
    chip.update(VoiceEngine::State::speaking(), "af_heart", 1.0);
    chip.show(centre());
    settle(chip);
    EXPECT_TRUE(QFile::exists(writePng(&chip, "chip-playing")));
    chip.update(VoiceEngine::State::paused(), "bf_emma", 1.35);
    EXPECT_TRUE(QFile::exists(writePng(&chip, "chip-paused")));
    chip.backButton()->setHover(true);
    EXPECT_TRUE(QFile::exists(writePng(&chip, "chip-hover-back")));
}

TEST(Render, ToastWithoutAndWithAButton) {
    Toast toast;
    toast.show("Copied the first words of this sentence", "doc.on.clipboard", std::nullopt, 3.5);
    settle(toast);
    EXPECT_TRUE(QFile::exists(writePng(&toast, "toast-plain")));
    toast.show("Continue where you stopped?", "bookmark", QString("Continue"), 6);
    settle(toast);
    EXPECT_TRUE(QFile::exists(writePng(&toast, "toast-button")));
    toast.show("Select some text first, then press the shortcut again.", "text.cursor", QString("How?"), 6);
    settle(toast);
    EXPECT_TRUE(QFile::exists(writePng(&toast, "toast-hint")));
}

TEST(Render, MenuIcon) {
    for (int scale : {1, 8}) {
        QImage image(18 * scale, 18 * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(236, 236, 236));
        QPainter painter(&image);
        painter.drawPixmap(image.rect(), MenuIcon::idle().pixmap(QSize(18, 18), scale));
        painter.end();
        const QString path = pngFolder() + QString("/menu-icon-%1x.png").arg(scale);
        EXPECT_TRUE(image.save(path));
    }
}
