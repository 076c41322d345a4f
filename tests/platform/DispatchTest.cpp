/*
 * Checks the order, thread and timing of work handed to the main thread and to a serial queue.
 * Tasks record what they saw in locals captured by reference, so a test has to wait for them
 * before it reads the results. Main-thread tasks are awaited with spinUntil, queue tasks with an
 * empty sync.
 */
#include "platform/Dispatch.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "support/EventLoop.h"

using platform::Dispatch;
using platform::SerialQueue;

namespace {

TEST(Dispatch, PostRunsOnTheMainThreadInOrder) {
    std::vector<int> order;
    std::atomic<bool> offMain{false};
    std::thread worker([&] {
        Dispatch::post([&] {
            offMain = !Dispatch::isMainThread();
            order.push_back(1);
        });
        Dispatch::post([&] { order.push_back(2); });
    });
    worker.join();
    ASSERT_TRUE(spinUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(offMain);
}

TEST(Dispatch, AfterRunsLaterUnlessCancelled) {
    int ran = 0, cancelled = 0;
    Dispatch::after(0.02, [&] { ++ran; });
    // Due at 0.01, ahead of the 0.02 above, so once ran is 1 this one has had its chance to fire.
    platform::WorkItem item = Dispatch::after(0.01, [&] { ++cancelled; });
    item.cancel();
    EXPECT_EQ(ran, 0);  // never synchronously
    ASSERT_TRUE(spinUntil([&] { return ran == 1; }));
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(cancelled, 0);
    EXPECT_TRUE(item.isCancelled());
}

TEST(SerialQueue, TasksRunOneAtATimeInOrderOffTheMainThread) {
    SerialQueue q("quorvane.test");
    std::vector<int> order;
    std::atomic<int> running{0};
    bool overlapped = false, onMain = false;
    for (int i = 0; i < 200; ++i)
        q.async([&, i] {
            // Increment and read are one atomic step, so an overlapping task would see 2.
            overlapped |= ++running > 1;
            onMain |= Dispatch::isMainThread();
            order.push_back(i);
            --running;
        });
    // Tasks run in order, so this empty one returns only after the 200 before it.
    q.sync([] {});
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onMain);
    EXPECT_EQ(q.label(), "quorvane.test");
}

TEST(SerialQueue, SyncFromItsOwnTaskDoesNotDeadlock) {
    SerialQueue q("quorvane.test");
    int inner = 0;
    // If the inner call simply queued up and waited, the outer task would be waiting for itself.
    q.sync([&] { q.sync([&] { inner = 1; }); });
    EXPECT_EQ(inner, 1);
}

}  // namespace
