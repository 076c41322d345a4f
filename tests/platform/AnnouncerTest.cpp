#include <QLabel>
#include <gtest/gtest.h>

#include "platform/A11yMonitor.h"
#include "platform/Announcer.h"

using platform::Announcer;

TEST(Announcer, ScreenReadersReceiveTheTextWithItsPoliteness) {
    QLabel source("source");
    source.show();
    A11yMonitor monitor;
    ASSERT_TRUE(Announcer::announce(&source, "Copied the first words", Announcer::Priority::high));
    ASSERT_TRUE(Announcer::announce(&source, "Paused at sentence 2 of 5", Announcer::Priority::medium));
    ASSERT_TRUE(monitor.waitFor("Paused at sentence 2 of 5"));
    const auto seen = monitor.announcements();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "Copied the first words");
    EXPECT_EQ(seen[0].politeness, 2);  // assertive
    EXPECT_EQ(seen[1].politeness, 1);  // polite
}

TEST(Announcer, NothingToSendWithoutASource) {
    EXPECT_FALSE(Announcer::announce(nullptr, "text", Announcer::Priority::high));
}
