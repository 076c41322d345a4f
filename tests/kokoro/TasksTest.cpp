// Work handed out task by task to the intra-op threads.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "kokoro/Runtime.h"
#include "kokoro/Tasks.h"

using namespace kokoro;

// Every task runs once, on no more runners than there are threads or tasks, whether the call
// has the threads to itself or is made by each of two threads already at work (where it runs
// on the calling thread alone).
TEST(Tasks, RunEveryTaskOnceOnAtMostOneRunnerAThread) {
    struct Case {
        int threads;
        int64_t count;
        int callers;
    };
    for (const Case c :
         {Case{4, 0, 1}, Case{4, 1, 1}, Case{4, 3, 1}, Case{4, 1000, 1}, Case{1, 50, 1}, Case{4, 100, 2}}) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.count << " tasks, " << c.callers
                                        << " callers");
        setThreadCount(c.threads);
        std::vector<std::vector<std::atomic<int>>> runs(size_t(c.callers));
        for (auto& caller : runs) caller = std::vector<std::atomic<int>>(size_t(c.count));
        std::vector<std::atomic<int>> runners(size_t(c.callers));
        const auto work = [&](int64_t caller) {
            eachTask(c.count, [&] {
                ++runners[size_t(caller)];
                return [&](int64_t task) { ++runs[size_t(caller)][size_t(task)]; };
            });
        };
        if (c.callers == 1)
            work(0);
        else
            at::parallel_for(0, c.callers, 1, [&](int64_t first, int64_t last) {
                for (int64_t caller = first; caller < last; ++caller) work(caller);
            });
        for (int caller = 0; caller < c.callers; ++caller) {
            for (int64_t task = 0; task < c.count; ++task)
                EXPECT_EQ(runs[size_t(caller)][size_t(task)], 1) << "task " << task;
            EXPECT_LE(runners[size_t(caller)], c.callers == 1 ? std::min<int64_t>(c.threads, c.count) : 1);
        }
    }
}

TEST(Tasks, AFailingTaskFailsTheCall) {
    setThreadCount(4);
    EXPECT_THROW(eachTask(100,
                          [] {
                              return [](int64_t task) {
                                  if (task == 57) throw std::runtime_error("task 57");
                              };
                          }),
                 std::runtime_error);
}
