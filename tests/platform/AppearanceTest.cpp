/*
 * Checks the three appearance settings against a fake desktop portal: their values without one,
 * their values once set, and how they follow a change while windows are open. After set the tests
 * read the result at once; after change they turn the event loop until the signal has come
 * through.
 */
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/Appearance.h"
#include "platform/FakePortal.h"
#include "platform/WindowLook.h"
#include "support/EventLoop.h"

using platform::Appearance;

TEST(Appearance, AllOffWithoutAPortal) {
    // Reads the settings afresh, so the result doesn't rest on what the shared object held before.
    Appearance::shared().reload();
    EXPECT_FALSE(Appearance::shared().isDark());
    EXPECT_FALSE(Appearance::shared().reduceMotion());
    EXPECT_FALSE(Appearance::shared().increaseContrast());
}

TEST(Appearance, ReadsEachSettingFromThePortal) {
    FakePortal portal;
    portal.set("color-scheme", 1);
    EXPECT_TRUE(Appearance::shared().isDark());
    EXPECT_FALSE(Appearance::shared().reduceMotion());
    portal.set("reduced-motion", 1);
    portal.set("contrast", 1);
    EXPECT_TRUE(Appearance::shared().reduceMotion());
    EXPECT_TRUE(Appearance::shared().increaseContrast());
    // color-scheme 2 is "prefer light".
    portal.set("color-scheme", 2);
    EXPECT_FALSE(Appearance::shared().isDark());
}

TEST(Appearance, FollowsTheDesktopsChangesAsTheyComeInOpenAndNewWindows) {
    FakePortal portal;
    portal.set("color-scheme", 0);
    QWidget open;
    platform::WindowLook::follow(&open);
    // Lightness runs from 0 to 255, so 128 splits it in the middle.
    const auto dark = [](const QWidget& w) { return w.palette().color(QPalette::Window).lightness() < 128; };
    // Starting light is asserted first; otherwise the dark checks below could pass without any
    // change.
    ASSERT_FALSE(dark(open));

    portal.change("color-scheme", 1);
    EXPECT_TRUE(spinUntil([] { return Appearance::shared().isDark(); }, 3000)) << "the signal alone turns it dark";
    EXPECT_TRUE(dark(open)) << "a window already open";
    // Created after the signal, so it has to take the current look from follow itself.
    QWidget later;
    platform::WindowLook::follow(&later);
    EXPECT_TRUE(dark(later)) << "a window opened afterwards";

    // The way back is tested too, so a look that could only turn dark would fail.
    portal.change("color-scheme", 2);
    EXPECT_TRUE(spinUntil([] { return !Appearance::shared().isDark(); }, 3000));
    EXPECT_FALSE(dark(open));
}
