#pragma once
// How many of the cores the process may run on other programs leave free: the system's account
// of each core's busy time (/proc/stat) less this process's own, over the time since the last
// look. Internal.
#include <chrono>

namespace kokoro {

class FreeCores {
public:
    FreeCores();
    // The cores free since the last look, a core that others kept busy part of the time counting
    // for the rest; at least 1. Looks closer together than a few clock ticks give the last figure.
    double look();

private:
    struct Sample {
        std::chrono::steady_clock::time_point at;
        double coresBusy = 0;  // seconds, summed over the process's cores
        double ownBusy = 0;    // seconds of this process's threads
        int cores = 1;
    };
    static Sample take();

    Sample last_;
    double free_;
};

}  // namespace kokoro
