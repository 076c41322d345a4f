/*
 * Sends announcements through a shown widget and reads them back from the accessibility bus, so
 * text and politeness are checked as a screen reader would receive them.
 */
#include <QLabel>
#include <gtest/gtest.h>

#include "platform/A11yMonitor.h"
#include "platform/Announcer.h"

using platform::Announcer;

TEST(Announcer, ScreenReadersReceiveTheTextWithItsPoliteness) {
    QLabel source("source");
    source.show();
    // Must exist before the first announce, or that event goes by unheard.
    A11yMonitor monitor;
    ASSERT_TRUE(Announcer::announce(&source, "Copied the first words", Announcer::Priority::high));
    ASSERT_TRUE(Announcer::announce(&source, "Paused at sentence 2 of 5", Announcer::Priority::medium));
    ASSERT_TRUE(monitor.waitFor("Paused at sentence 2 of 5"));
    // Asserted before the lookups below dereference the optional.
    ASSERT_TRUE(monitor.find("Copied the first words"));
    EXPECT_EQ(monitor.find("Copied the first words")->politeness, 2);     // assertive
    EXPECT_EQ(monitor.find("Paused at sentence 2 of 5")->politeness, 1);  // polite
}

TEST(Announcer, NothingToSendWithoutASource) {
    EXPECT_FALSE(Announcer::announce(nullptr, "text", Announcer::Priority::high));
}
