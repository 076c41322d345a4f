// The welcome window on a screen whose logical size is smaller than the window (the test screen
// at scales 1.5 and 2): the window, its title bar and its buttons stay within reach.
#include <QWindow>
#include <gtest/gtest.h>

#include "onboarding/WelcomeWindowController.h"
#include "platform/FrontWindow.h"
#include "reading/Prefs.h"
#include "support/EventLoop.h"
#include "support/OnScreen.h"

TEST(WelcomeOnScreen, TheWholeWindowIsOnTheScreenOrAScrollAway) {
    DesktopLock desktop;
    Prefs::registerDefaults();
    WelcomeWindowController& controller = WelcomeWindowController::shared();
    controller.show();
    QWidget* window = controller.window();
    ASSERT_TRUE(spinUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    spinUntil([] { return false; }, 300);  // the window manager's frame settles
    pictureOfTheScreen("welcome");
    EXPECT_TRUE(wholeOnScreen(window));
    window->close();
}

TEST(WelcomeOnScreen, AlsoWhereTheScreenIsSmallerThanTheWindow) {
    if (inScaledRun()) GTEST_SKIP() << "run from the test itself";
    for (const double scale : {1.5, 2.0}) EXPECT_TRUE(passAtScale(scale, "WelcomeOnScreen.TheWholeWindow*"));
}
