#pragma once
// What reaches a PulseAudio sink, read from its monitor by a low-latency parec that runs for the
// rest of the test program (an idle null sink renders far ahead unless such a reader is attached).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

class MonitorRecorder {
public:
    // The recorder of the sink, started on first use (and given time to bring the sink's latency down).
    static MonitorRecorder& of(const std::string& sink) {
        static std::map<std::string, std::unique_ptr<MonitorRecorder>> recorders;
        auto& r = recorders[sink];
        if (!r) {
            r.reset(new MonitorRecorder(sink));
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }
        return *r;
    }

    ~MonitorRecorder() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
        if (pipe_ >= 0) close(pipe_);
    }

    // Samples received so far.
    std::size_t mark() const {
        std::lock_guard lock(mutex_);
        return samples_.size();
    }

    std::vector<float> since(std::size_t mark) const {
        std::lock_guard lock(mutex_);
        return {samples_.begin() + static_cast<std::ptrdiff_t>(std::min(mark, samples_.size())), samples_.end()};
    }

    // Number of samples from the first to the last one louder than the threshold; 0 when none is.
    static std::size_t soundSpan(const std::vector<float>& s, float threshold = 0.01f) {
        auto loud = [&](float x) { return std::fabs(x) > threshold; };
        auto first = std::find_if(s.begin(), s.end(), loud);
        if (first == s.end()) return 0;
        auto last = std::find_if(s.rbegin(), s.rend(), loud);
        return static_cast<std::size_t>(std::distance(first, last.base()));
    }

    // Number of samples in stretches of sound, where stretches less than `gap` samples apart count as one.
    static std::size_t soundLength(const std::vector<float>& s, std::size_t gap, float threshold = 0.01f) {
        std::size_t total = 0, start = 0, last = 0;
        bool inSound = false;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (std::fabs(s[i]) <= threshold) continue;
            if (inSound && i - last >= gap) {
                total += last + 1 - start;
                inSound = false;
            }
            if (!inSound) start = i;
            inSound = true;
            last = i;
        }
        return inSound ? total + last + 1 - start : total;
    }

    static float peak(const std::vector<float>& s) {
        float p = 0;
        for (float x : s) p = std::max(p, std::fabs(x));
        return p;
    }

private:
    explicit MonitorRecorder(const std::string& sink) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string device = "--device=" + sink + ".monitor";
        const char* argv[] = {"parec",        device.c_str(), "--format=float32le",
                              "--rate=24000", "--channels=1", "--latency-msec=10",
                              "--raw",        nullptr};
        if (posix_spawnp(&pid_, "parec", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        pipe_ = fds[0];
        reader_ = std::thread([this] { readAll(); });
    }

    void readAll() {
        char buf[4096];
        std::string carry;
        for (;;) {
            const ssize_t n = read(pipe_, buf, sizeof buf);
            if (n <= 0) return;
            carry.append(buf, static_cast<std::size_t>(n));
            const std::size_t whole = carry.size() / sizeof(float);
            std::lock_guard lock(mutex_);
            const std::size_t at = samples_.size();
            samples_.resize(at + whole);
            std::copy_n(carry.data(), whole * sizeof(float), reinterpret_cast<char*>(samples_.data() + at));
            carry.erase(0, whole * sizeof(float));
        }
    }

    pid_t pid_ = -1;
    int pipe_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<float> samples_;
};
