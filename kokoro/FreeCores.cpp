#include "kokoro/FreeCores.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace kokoro {

namespace {

// The accounts are kept in clock ticks: a shorter time is mostly rounding.
constexpr std::chrono::milliseconds shortestTime{30};
// Over a longer pause between two pieces of work, a load that began just before the second one
// hardly shows: two busy programs started a second before a read after nine idle seconds gave
// four threads on four cores, and the sentence took more than nine seconds.
constexpr std::chrono::seconds longestPause{1};

}  // namespace

FreeCores::Sample FreeCores::take() {
    Sample s;
    s.at = std::chrono::steady_clock::now();
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) CPU_ZERO(&allowed);
    s.cores = std::max(1, CPU_COUNT(&allowed));
    timespec own{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
    s.ownBusy = double(own.tv_sec) + double(own.tv_nsec) * 1e-9;
    // "cpuN user nice system idle iowait irq softirq steal ...": all but idle and iowait are busy.
    std::ifstream stat("/proc/stat");
    const double tick = 1.0 / double(sysconf(_SC_CLK_TCK));
    for (std::string line; std::getline(stat, line);) {
        if (line.rfind("cpu", 0) != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
        std::istringstream fields(line.substr(3));
        int cpu = -1;
        unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
        fields >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
        if (cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &allowed))
            s.coresBusy += double(user + nice + system + irq + softirq + steal) * tick;
    }
    return s;
}

double FreeCores::freeBetween(const Sample& from, const Sample& to) {
    const double seconds = std::chrono::duration<double>(to.at - from.at).count();
    const double others = std::max(0.0, (to.coresBusy - from.coresBusy) - (to.ownBusy - from.ownBusy)) / seconds;
    return std::clamp(double(to.cores) - others, 1.0, double(to.cores));
}

double FreeCores::atStart() {
    Sample now = take();
    const auto usable = [&](const std::optional<Sample>& from) {
        return from && from->cores == now.cores && now.at - from->at >= shortestTime;
    };
    // After a long pause the figures from before it are stale: look afresh, as the first time.
    if (ended_ && now.at - ended_->at > longestPause) {
        ended_.reset();
        measured_.reset();
    }
    if (usable(ended_)) {
        free_ = freeBetween(*ended_, now);
    } else if (usable(measured_)) {
        free_ = freeBetween(*measured_, now);
    } else if (!measured_ || measured_->cores != now.cores) {
        const Sample before = now;
        std::this_thread::sleep_for(shortestTime);
        now = take();
        free_ = freeBetween(before, now);
    } else {
        ended_.reset();
        return free_;
    }
    measured_ = now;
    ended_.reset();
    return free_;
}

void FreeCores::atEnd() { ended_ = take(); }

}  // namespace kokoro
