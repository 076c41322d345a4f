#include "kokoro/FreeCores.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace kokoro {

namespace {

// The accounts are kept in clock ticks; a shorter look is mostly rounding.
constexpr std::chrono::milliseconds shortestLook{50};

}  // namespace

FreeCores::FreeCores() : last_(take()), free_(last_.cores) {}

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

double FreeCores::look() {
    const Sample now = take();
    if (now.cores != last_.cores) {  // another set of cores: nothing known of it yet
        last_ = now;
        return free_ = now.cores;
    }
    if (now.at - last_.at < shortestLook) return free_;
    const double seconds = std::chrono::duration<double>(now.at - last_.at).count();
    const double others = std::max(0.0, (now.coresBusy - last_.coresBusy) - (now.ownBusy - last_.ownBusy)) / seconds;
    free_ = std::clamp(double(now.cores) - others, 1.0, double(now.cores));
    last_ = now;
    return free_;
}

}  // namespace kokoro
