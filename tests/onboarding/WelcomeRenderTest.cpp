// The welcome window's pages as the screen shows them, light and dark: pictures for people to
// look at (build/png/; scripts/render-pngs makes them at each scale).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

#include "onboarding/WelcomeWindowController.h"
#include "platform/Backdrop.h"
#include "platform/FakePortal.h"
#include "platform/FrontWindow.h"
#include "reading/Prefs.h"
#include "support/EventLoop.h"
#include "support/Png.h"
#include "support/Undo.h"

namespace {

// Draws the welcome pages in one look, with the accessibility bus on and then off, and after that
// the first page of an installed copy. The bus decides whether the permission page reads as
// allowed or waiting, so renderPages sets it before the window shows and turns it on again when it
// leaves. The look comes from the portal each test prepares first, and picture checks it against
// the ending of the file name.
void setAccessibilityBus(bool on) {
    QDBusMessage set =
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set");
    set << QString("org.a11y.Status") << QString("IsEnabled") << QVariant::fromValue(QDBusVariant(on));
    QDBusConnection::sessionBus().call(set, QDBus::Block, 2000);
}

// Each page comes out on screen in the look the desktop asks for.
void picture(QWidget* window, const QString& name) {
    waitUntilOnScreen(*window);
    const Picture shot = writePng(window, name);
    EXPECT_TRUE(drawnIn(shot, name.endsWith("-dark")))
        << name.toStdString() << " shows " << mainColour(shot).name().toStdString();
}

void clickPrimary() { WelcomeWindowController::shared().view()->buttons().last()->click(); }

void renderPages(const QString& look, bool allowed) {
    DesktopLock desktop;
    Backdrop behind;
    setAccessibilityBus(allowed);
    const Undo on([] { setAccessibilityBus(true); });
    WelcomeWindowController& controller = WelcomeWindowController::shared();
    controller.show();
    const QString state = allowed ? "allowed" : "waiting";
    if (allowed) picture(controller.window(), "welcome-intro-" + look);
    clickPrimary();
    picture(controller.window(), "welcome-permission-" + state + "-" + look);
    // Index 0 is Back, so index 1 leads on in both states. The last button would not do: while the
    // permission is missing it opens the settings.
    controller.view()->buttons().at(1)->click();  // Continue, or Not now
    picture(controller.window(), "welcome-tryit-" + state + "-" + look);
    controller.window()->close();
    // The view goes a little after the window closes, and the next round must begin with a new
    // one.
    spinUntil([&] { return controller.view() == nullptr; }, 1000);
}

void renderAll(const QString& look) {
    Prefs::registerDefaults();
    renderPages(look, true);
    renderPages(look, false);
    DesktopLock desktop;
    Backdrop behind;
    // Built directly, because the page for an installed copy depends on where the running bundle
    // lies.
    WelcomeView installed(true, [] {});
    installed.setWindowTitle("Welcome to Quorvane");
    installed.move(QGuiApplication::primaryScreen()->availableGeometry().center() - installed.rect().center());
    installed.show();
    picture(&installed, "welcome-intro-installed-" + look);
}

}  // namespace

TEST(Render, WelcomeWindowLight) {
    FakePortal portal;
    // With reduced motion the pages change without a fade, so no picture catches a page half
    // faded.
    portal.set("reduced-motion", 1);
    renderAll("light");
}

TEST(Render, WelcomeWindowDark) {
    FakePortal portal;
    portal.set("reduced-motion", 1);
    portal.set("color-scheme", 1);
    renderAll("dark");
}
