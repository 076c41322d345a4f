#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include "platform/Backdrop.h"
#include "platform/DesktopManagers.h"
#include "platform/FloatingPanel.h"
#include "platform/FrontWindow.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"

using platform::FloatingPanel;

TEST(FloatingPanel, ShowsAndTakesAClickWithoutTakingTheFocus) {
    DesktopLock desktop;
    FrontWindow front;
    // Without this starting point the later focus checks would prove nothing.
    ASSERT_EQ(activeWindow(), front.id());

    FloatingPanel panel;
    auto* button = new QPushButton("Press");
    (new QVBoxLayout(&panel))->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    panel.setGeometry(200, 200, 200, 80);
    panel.orderFront();
    ASSERT_TRUE(waitUntilOnScreen(panel));
    EXPECT_EQ(activeWindow(), front.id());

    clickAt(button->mapToGlobal(button->rect().center()));
    EXPECT_TRUE(spinUntil([&] { return clicks == 1; }));
    EXPECT_EQ(activeWindow(), front.id());
    EXPECT_FALSE(panel.isActiveWindow());
}

TEST(FloatingPanel, ANewerFadeDropsTheOlderCompletion) {
    FloatingPanel panel;
    panel.setGeometry(10, 10, 50, 50);
    panel.orderFront();
    int first = 0, second = 0;
    panel.fade(0, 0.2, [&] { ++first; });
    panel.fade(1, 0.05, [&] { ++second; });
    EXPECT_TRUE(spinUntil([&] { return second == 1; }));
    // The condition never holds, so this is a plain pause, long enough to outlast the dropped fade
    // and show that its completion stays away.
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(first, 0);
    EXPECT_DOUBLE_EQ(panel.alpha(), 1.0);
}

TEST(FloatingPanel, OrderOutStopsAFadeWithoutItsCompletion) {
    FloatingPanel panel;
    panel.setGeometry(10, 10, 50, 50);
    panel.orderFront();
    int done = 0;
    panel.fade(0, 0.1, [&] { ++done; });
    panel.orderOut();
    spinUntil([] { return false; }, 250);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(panel.isVisible());
}

TEST(FloatingPanel, ADragOnTheBackgroundMovesAMovablePanel) {
    DesktopLock desktop;
    FloatingPanel panel;
    panel.setMovableByBackground(true);
    panel.setGeometry(300, 300, 200, 60);
    panel.orderFront();
    ASSERT_TRUE(waitUntilOnScreen(panel));
    xdotool({"mousemove", "--sync", "320", "320"});
    xdotool({"mousedown", "1"});
    // The pointer travels by (50, 20), so the panel has to go from (300, 300) to (350, 320).
    xdotool({"mousemove", "--sync", "370", "340"});
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(spinUntil([&] { return panel.pos() == QPoint(350, 320); }, 2000)) << panel.x() << "," << panel.y();
}

TEST(FloatingPanel, WithoutACompositorTheRoundedCornersShowWhatIsBehind) {
    if (platform::DesktopManagers::compositing()) GTEST_SKIP() << "a compositing manager runs";
    DesktopLock desktop;
    Backdrop behind(Qt::green, Qt::green);
    FloatingPanel panel;
    panel.setBackground(QColor(28, 28, 32, 236));
    panel.setCornerRadius(22);
    panel.setGeometry(200, 200, 240, 44);
    panel.orderFront();
    ASSERT_TRUE(waitUntilOnScreen(panel));
    const QImage shown = Backdrop::grab(panel.geometry());
    const double pixels = shown.width() / 240.0;  // per point
    const QColor corner = shown.pixelColor(1, 1);
    EXPECT_EQ(corner, QColor(Qt::green)) << "the clear corner shows black";
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    // The alpha of 236 must not show without a compositor: a blend with the green behind would
    // raise the middle value above 28.
    EXPECT_EQ(middle, QColor(28, 28, 32));
    // Still round after a resize.
    panel.setGeometry(200, 200, 300, 60);
    spinUntil([] { return false; }, 200);
    // Column 298 is two points from the new right edge; at 2 pixels per point that is pixel 596 of
    // 600.
    EXPECT_EQ(Backdrop::grab(panel.geometry()).pixelColor(static_cast<int>(298 * pixels), 1), QColor(Qt::green));
}
