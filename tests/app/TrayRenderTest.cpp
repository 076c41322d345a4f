// Pictures of the tray as the test desktop shows it, with the icon of each state of the voice
// (build/png/).
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QtMath>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include "DelegateStandIns.h"
#include "Png.h"
#include "support/EventLoop.h"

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
    QProcess::execute("import", {"-window", "root", "-crop", crop, "-resize", "400%",
                                 pngFolder() + "/tray-" + name + ".png"});
}

}  // namespace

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
