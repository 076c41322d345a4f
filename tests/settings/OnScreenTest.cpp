// The settings window on a screen whose logical size is smaller than its tallest tab (the test
// screen at scales 1.5 and 2): the window, its title bar and every tab's buttons stay within reach.
#include <QWindow>
#include <gtest/gtest.h>

#include "platform/FrontWindow.h"
#include "reading/Prefs.h"
#include "settings/SettingsWindowController.h"
#include "support/EventLoop.h"
#include "support/OnScreen.h"

TEST(SettingsOnScreen, EveryTabIsOnTheScreenOrAScrollAway) {
    DesktopLock desktop;
    Prefs::registerDefaults();
    SettingsWindowController& controller = SettingsWindowController::shared();
    QWidget* window = controller.window();
    for (const char* tab : {"General", "Voice", "Bold view", "Shortcuts", "Updates"}) {
        controller.show(QString(tab));
        ASSERT_TRUE(spinUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
        spinUntil([] { return false; }, 300);  // the window manager's frame settles
        pictureOfTheScreen(QString("settings-%1").arg(tab).replace(' ', '-').toLower());
        EXPECT_TRUE(wholeOnScreen(window)) << tab;
    }
    window->close();
}

TEST(SettingsOnScreen, AlsoWhereTheScreenIsSmallerThanTheWindow) {
    if (inScaledRun()) GTEST_SKIP() << "run from the test itself";
    for (const double scale : {1.5, 2.0}) EXPECT_TRUE(passAtScale(scale, "SettingsOnScreen.EveryTab*"));
}
