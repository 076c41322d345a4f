#pragma once
// How many of the cores the process may run on other programs leave free: the system's account
// of each core's busy time (/proc/stat) less this process's own, best while the process does no
// work of its own: while it works, the others get less than they would take, and their figure
// comes out low. Internal.
#include <chrono>
#include <optional>

namespace kokoro {

class FreeCores {
public:
    // Before a piece of work: the cores free between the last one's end and now, a core that
    // others kept busy part of the time counting for the rest; at least 1. Work right after work
    // goes by the time since the last figure, work included; the first, and work after a pause
    // of more than a second, look for a moment.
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
    std::optional<Sample> measured_;  // when free_ was found
    double free_ = 1;
};

}  // namespace kokoro
