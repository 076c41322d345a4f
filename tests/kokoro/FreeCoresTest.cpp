#include "kokoro/FreeCores.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "tests/kokoro/BusyProcesses.h"

using namespace kokoro;

namespace {

// The calling thread kept to two of its cores for a scope.
class TwoCores {
public:
    TwoCores() {
        sched_getaffinity(0, sizeof previous_, &previous_);
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
            if (CPU_ISSET(cpu, &previous_)) CPU_SET(cpu, &two), ++kept;
        sched_setaffinity(0, sizeof two, &two);
    }
    ~TwoCores() { sched_setaffinity(0, sizeof previous_, &previous_); }
    static bool available() {
        cpu_set_t cores;
        return sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) >= 2;
    }

private:
    cpu_set_t previous_;
};

void busyFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {}
}

// The figure on two of the process's cores, taken once with nothing of the test's own running:
// the tests compare later figures with the two cores free.
class FreeCoresOnTwoCores : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TwoCores::available()) GTEST_SKIP() << "needs two cores";
        pinned_.emplace();
        if (cores.atStart() < 1.7) GTEST_SKIP() << "other programs keep the two cores busy: nothing left to tell apart";
        cores.atEnd();
    }

    FreeCores cores;

private:
    std::optional<TwoCores> pinned_;
};

}  // namespace

// Another program's time on the process's cores between two pieces of work lowers the figure;
// the process's own does not: its threads that keep busy meanwhile are not load.
TEST_F(FreeCoresOnTwoCores, CountOtherProgramsButNotTheProcessItself) {
    std::thread helper([] {
        const TwoCores alsoPinned;
        busyFor(std::chrono::milliseconds(400));
    });
    busyFor(std::chrono::milliseconds(400));
    helper.join();
    const double ownLoad = cores.atStart();
    cores.atEnd();
    double otherLoad;
    {
        const kokoro::testing::BusyProcesses other(1, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        otherLoad = cores.atStart();
    }
    EXPECT_GT(ownLoad, 1.5) << "two threads of its own on its two cores";
    EXPECT_LT(otherLoad, ownLoad - 0.5) << "one busy program on them";
    EXPECT_GE(otherLoad, 1.0);
}

// A load that begins at the end of a long pause counts in full: over the whole pause it would
// hardly show, and the work would take threads for cores that are taken.
TEST_F(FreeCoresOnTwoCores, ALoadThatBeginsAtTheEndOfAPauseCounts) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    const kokoro::testing::BusyProcesses other(1, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LT(cores.atStart(), 1.5) << "one busy program on the two cores";
}
