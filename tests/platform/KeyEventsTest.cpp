// Whether the application of a window has read the keys posted to it: answered pings from a real
// application, one that hangs, and one that never comes back in time.
#include "platform/KeyEvents.h"

#include <gtest/gtest.h>

#include "platform/TargetWindow.h"
#include "platform/Workspace.h"
#include "support/EventLoop.h"

namespace {

using platform::KeyEvents;

struct Answer {
    bool came = false;
    bool answered = false;
};

std::shared_ptr<Answer> askFront(double limit) {
    auto answer = std::make_shared<Answer>();
    const auto front = platform::Workspace::shared().frontmostApplication();
    KeyEvents::shared().whenKeysTaken(front ? front->window : 0, limit, [answer](bool answered) {
        answer->came = true;
        answer->answered = answered;
    });
    return answer;
}

TEST(KeyEvents, FrontApplicationAnswersOnceItHasReadTheKeys) {
    target::Window helper({});
    ASSERT_TRUE(helper.isFront());
    const auto prompt = askFront(5);
    EXPECT_TRUE(spinUntil([&] { return prompt->came; }, 2000));
    EXPECT_TRUE(prompt->answered);

    helper.freeze();
    const auto hung = askFront(10);
    spinUntil([] { return false; }, 1000);
    EXPECT_FALSE(hung->came) << "a hung application answered";
    helper.resume();
    EXPECT_TRUE(spinUntil([&] { return hung->came; }, 3000));
    EXPECT_TRUE(hung->answered);
}

TEST(KeyEvents, NoAnswerWithinTheLimitIsNoAnswer) {
    target::Window helper({});
    ASSERT_TRUE(helper.isFront());
    helper.freeze();
    const auto answer = askFront(0.5);
    EXPECT_TRUE(spinUntil([&] { return answer->came; }, 2000));
    EXPECT_FALSE(answer->answered);
    helper.resume();
    spinUntil([] { return false; }, 300);  // its late answer is let go
}

TEST(KeyEvents, NoWindowIsNoAnswer) {
    auto answer = std::make_shared<Answer>();
    KeyEvents::shared().whenKeysTaken(0, 5, [answer](bool answered) {
        answer->came = true;
        answer->answered = answered;
    });
    EXPECT_TRUE(spinUntil([&] { return answer->came; }, 1000));
    EXPECT_FALSE(answer->answered);
}

}  // namespace
