#pragma once
// Work cut into tasks on the intra-op threads, each thread taking the next task when it is
// free: a thread held up (by the system, or by longer tasks) does not hold up the others, as a
// fixed share for each thread would. Internal (LibTorch).
#include <ATen/Parallel.h>

#include <algorithm>
#include <atomic>

namespace kokoro {

// run(task) for every task in [0, count), with `run = makeRunner()` made once on each thread
// that takes part, so that its buffers are its own.
template <typename MakeRunner>
void eachTask(int64_t count, MakeRunner makeRunner) {
    std::atomic<int64_t> next{0};
    const int64_t threads = std::min<int64_t>(count, at::get_num_threads());
    at::parallel_for(0, threads, 1, [&](int64_t, int64_t) {
        auto run = makeRunner();
        for (int64_t task = next++; task < count; task = next++) run(task);
    });
}

}  // namespace kokoro
