/*
 * Reads the dark, reduced-motion and contrast flags from the one shared Appearance object, first
 * with no settings portal and then with a fake one whose values change during the test.
 */
#include <gtest/gtest.h>

#include "platform/Appearance.h"
#include "platform/FakePortal.h"

using platform::Appearance;

TEST(Appearance, AllOffWithoutAPortal) {
    Appearance::system().reload();
    EXPECT_FALSE(Appearance::system().isDark());
    EXPECT_FALSE(Appearance::system().reduceMotion());
    EXPECT_FALSE(Appearance::system().increaseContrast());
}

TEST(Appearance, ReadsEachSettingFromThePortal) {
    FakePortal portal;
    portal.set("color-scheme", 1);
    // No wait follows set(), so the new value has to be in place when it returns.
    EXPECT_TRUE(Appearance::system().isDark());
    EXPECT_FALSE(Appearance::system().reduceMotion());
    portal.set("reduced-motion", 1);
    portal.set("contrast", 1);
    EXPECT_TRUE(Appearance::system().reduceMotion());
    EXPECT_TRUE(Appearance::system().increaseContrast());
    // color-scheme 2 is "prefer light".
    portal.set("color-scheme", 2);
    EXPECT_FALSE(Appearance::system().isDark());
}
