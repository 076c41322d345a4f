#pragma once
// Other programs using the CPU, as on a person's desktop (a build, a browser tab): processes
// that loop without pause on the cores the calling thread may run on, or on the first half of
// them, from construction to destruction.
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kokoro::testing {

class BusyProcesses {
public:
    BusyProcesses(int count, bool onHalfTheCores) {
        cpu_set_t cores;
        sched_getaffinity(0, sizeof cores, &cores);
        if (onHalfTheCores) keepFirstHalf(cores);
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid < 0) {
                std::perror("busy process");
                std::exit(1);
            }
            if (pid == 0) loop(cores);
            pids_.push_back(pid);
        }
    }
    ~BusyProcesses() {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
    static void keepFirstHalf(cpu_set_t& cores) {
        int keep = CPU_COUNT(&cores) / 2;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &cores) && keep-- <= 0) CPU_CLR(cpu, &cores);
    }
    // The child of a process with threads may only make system calls: it never returns.
    [[noreturn]] static void loop(const cpu_set_t& cores) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        sched_setaffinity(0, sizeof cores, &cores);
        for (unsigned long n = 0;; ++n) asm volatile("" : "+r"(n));
    }
    std::vector<pid_t> pids_;
};

}  // namespace kokoro::testing
