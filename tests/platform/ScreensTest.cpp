#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include "platform/Screens.h"

using platform::Screens;

TEST(Screens, VisibleFrameIsTheWorkAreaOfTheScreenUnderThePoint) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Screens::visibleFrame(screen->geometry().center()), screen->availableGeometry());
    // A point on no screen falls back to the primary screen.
    EXPECT_EQ(Screens::visibleFrame({-5000, -5000}), screen->availableGeometry());
}

TEST(Screens, ClampedOriginKeepsMarginsAndPrefersTheRightAndTopEdges) {
    const QRect frame(0, 24, 1280, 776);
    struct Case {
        QPoint origin;
        QSize size;
        QPoint expected;
    } cases[] = {
        {{100, 100}, {300, 44}, {100, 100}},   // inside: unchanged
        {{-50, 100}, {300, 44}, {8, 100}},     // left margin
        {{1200, 100}, {300, 44}, {972, 100}},  // right margin: 1280 - 300 - 8
        {{100, 0}, {300, 44}, {100, 32}},      // top margin: 24 + 8
        {{100, 790}, {300, 44}, {100, 748}},   // bottom margin: 800 - 44 - 8
        {{0, 0}, {2000, 1000}, {-728, 32}},    // too big: right edge and top edge stay inside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Screens::clampedOrigin(c.origin, c.size, frame, 8), c.expected)
            << c.origin.x() << "," << c.origin.y();
    }
}
