// Pictures of the tray as the test desktop shows it, with the icon of each state of the voice
// (build/png/).
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QtMath>
#include <gtest/gtest.h>

#include "DelegateStandIns.h"
#include "app/Toast.h"
#include "platform/FakePortal.h"
#include "reading/Prefs.h"
#include "support/EventLoop.h"
#include "support/Png.h"

using State = VoiceEngine::State;

namespace {

// The tray's corner of the screen around the icon, at the size it is shown.
void capture(AppDelegate& app, const QString& name) {
    spinUntil([] { return false; }, 400);
    const QRect logical = app.statusItem()->geometry().adjusted(-8, -2, 8, 2);
    ASSERT_FALSE(logical.isEmpty()) << "the tray shows the icon";
    // The screen is grabbed in device pixels; the icon's place is told in logical ones.
    const double scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QRect at(QPoint(qFloor(logical.left() * scale), qFloor(logical.top() * scale)),
                   QPoint(qCeil((logical.right() + 1) * scale) - 1, qCeil((logical.bottom() + 1) * scale) - 1));
    const QString crop = QString("%1x%2+%3+%4").arg(at.width()).arg(at.height()).arg(at.x()).arg(at.y());
    QProcess::execute("import",
                      {"-window", "root", "-crop", crop, "-resize", "400%", pngFolder() + "/tray-" + name + ".png"});
}

}  // namespace

TEST(Render, TrayMenuWithItsVoicesInLightAndDark) {
    placeModelFile();
    Prefs::welcomeShown.set(true);  // a returning user: no welcome window behind the menu
    StandIns standIns;
    AppDelegate app(standIns.services());
    app.applicationDidFinishLaunching();
    ASSERT_TRUE(spinUntil([&] { return app.engine().state() == State::idle(); }, 10000));
    app.toast().hide();  // the launch's notice would stand at the top of the picture
    FakePortal portal;
    for (const auto& [scheme, name] : {std::pair{0u, "light"}, {1u, "dark"}}) {
        portal.set("color-scheme", scheme);
        QMenu* menu = app.statusItem()->contextMenu();
        menu->popup(QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(40, 40));
        ASSERT_TRUE(spinUntil([&] { return menu->isVisible(); }));
        for (QAction* action : menu->actions())
            if (action->menu() && action->text().startsWith("Voice:")) menu->setActiveAction(action);
        QMenu* voices = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            for (QAction* action : menu->actions())
                if (action->menu() && action->menu()->isVisible()) voices = action->menu();
            return voices != nullptr;
        }));
        spinUntil([] { return false; }, 300);
        const QRect both = menu->frameGeometry().united(voices->frameGeometry());
        Backdrop::grab(both.adjusted(-8, -8, 8, 8)).save(pngFolder() + QString("/tray-menu-%1.png").arg(name));
        menu->hide();
    }
}

TEST(Render, TrayIconInEachState) {
    placeModelFile();
    StandIns standIns;
    standIns.speech->say = [](const QString&) { return tone(3); };
    {
        AppDelegate app(standIns.services());
        app.applicationDidFinishLaunching();
        ASSERT_TRUE(spinUntil([&] { return app.engine().state() == State::idle(); }, 10000));
        capture(app, "idle");
        app.readAloudService("A sentence to read.");
        ASSERT_TRUE(spinUntil([&] { return app.engine().state() == State::speaking(); }));
        capture(app, "speaking");
        app.engine().pauseOrResume();
        capture(app, "paused");
        app.engine().stop();
    }
    removeModelFile();
    AppDelegate app(standIns.services());
    app.applicationDidFinishLaunching();
    ASSERT_TRUE(spinUntil([&] { return app.engine().state().kind == State::Case::failed; }, 10000));
    capture(app, "failed");
}
