// Pictures of the tray icon in each state of the voice, on a light and a dark panel (build/png/).
#include <QPainter>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include "DelegateStandIns.h"
#include "Png.h"
#include "platform/FakePortal.h"
#include "support/EventLoop.h"

using State = VoiceEngine::State;

namespace {

// The icon of each state: idle, speaking, paused, failed.
std::vector<QIcon> trayIcons() {
    placeModelFile();
    StandIns standIns;
    standIns.speech->say = [](const QString&) { return tone(2); };
    std::vector<QIcon> icons;
    {
        AppDelegate app(standIns.services());
        app.applicationDidFinishLaunching();
        EXPECT_TRUE(spinUntil([&] { return app.engine().state() == State::idle(); }, 10000));
        icons.push_back(app.statusItem()->icon());
        app.readAloudService("A sentence to read.");
        EXPECT_TRUE(spinUntil([&] { return app.engine().state() == State::speaking(); }));
        icons.push_back(app.statusItem()->icon());
        app.engine().pauseOrResume();
        icons.push_back(app.statusItem()->icon());
        app.engine().stop();
    }
    removeModelFile();
    {
        AppDelegate app(standIns.services());
        app.applicationDidFinishLaunching();
        EXPECT_TRUE(spinUntil([&] { return app.engine().state().kind == State::Case::failed; }, 10000));
        icons.push_back(app.statusItem()->icon());
    }
    return icons;
}

}  // namespace

TEST(Render, TrayIconInEachState) {
    FakePortal portal;
    for (const auto& [name, dark, panel] : {std::tuple{"light", 0u, QColor(236, 236, 236)},
                                             std::tuple{"dark", 1u, QColor(40, 40, 44)}}) {
        portal.set("color-scheme", dark);
        const std::vector<QIcon> icons = trayIcons();
        constexpr int scale = 4, cell = 24;
        QImage image(cell * scale * static_cast<int>(icons.size()), cell * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(panel);
        QPainter painter(&image);
        for (std::size_t i = 0; i < icons.size(); ++i)
            painter.drawPixmap(QRect(static_cast<int>(i) * cell * scale + 3 * scale, 3 * scale, 18 * scale, 18 * scale),
                               icons[i].pixmap(QSize(18, 18), scale));
        painter.end();
        EXPECT_TRUE(image.save(pngFolder() + QString("/tray-icons-%1.png").arg(name)));
    }
}
