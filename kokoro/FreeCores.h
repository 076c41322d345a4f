#pragma once
// How many of the cores the process may run on other programs leave free: the system's account
// of each core's busy time (/proc/stat) less this process's own, while the process does no work
// of its own. While it works, the others get less than they would take, and their figure would
// come out low. Internal.
#include <chrono>
#include <optional>

namespace kokoro {

class FreeCores {
public:
    // Before a piece of work: the cores free between the last one's end and now, a core that
    // others kept busy part of the time counting for the rest; at least 1. With no such time to
    // go by (work after work, or the first), the last figure while it is fresh, else one from a
    // short look now.
    double atStart();
    // After the piece of work.
    void atEnd();

private:
    using Clock = std::chrono::steady_clock;
    struct Sample {
        Clock::time_point at;
        double coresBusy = 0;  // seconds, summed over the process's cores
        double ownBusy = 0;    // seconds of this process's threads
        int cores = 1;
    };
    static Sample take();
    static double freeBetween(const Sample& from, const Sample& to);

    std::optional<Sample> ended_;
    std::optional<Clock::time_point> measuredAt_;
    int cores_ = 0;
    double free_ = 1;
};

}  // namespace kokoro
