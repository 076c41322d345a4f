#pragma once
// Work cut into tasks on the intra-op threads. Each thread starts on a share of its own, the
// same tasks whenever the count of tasks and threads is the same, so that a step over the
// channels finds the rows the step before wrote on that core still in its cache; once done, it
// takes the next tasks of the others' shares: a thread held up (by the system, or by longer
// tasks) does not hold up the others, as a fixed share for each thread would. Internal
// (LibTorch).
#include <ATen/Parallel.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace kokoro {

// run(task) for every task in [0, count), with `run = makeRunner()` made once on each thread
// that takes part, so that its buffers are its own.
template <typename MakeRunner>
void eachTask(int64_t count, MakeRunner makeRunner) {
    const int64_t threads = std::min<int64_t>(count, at::get_num_threads());
    if (threads == 0) return;
    // Share j is [j · size, (j + 1) · size), as LibTorch's parallel_for cuts a range.
    const int64_t size = (count + threads - 1) / threads;
    struct alignas(64) Share {
        std::atomic<int64_t> next;
    };
    std::vector<Share> shares(static_cast<size_t>(threads));
    for (int64_t j = 0; j < threads; ++j) shares[size_t(j)].next = j * size;
    at::parallel_for(0, threads, 1, [&](int64_t first, int64_t) {
        auto run = makeRunner();
        for (int64_t k = 0; k < threads; ++k) {
            const int64_t j = (first + k) % threads, end = std::min(count, (j + 1) * size);
            for (int64_t task = shares[size_t(j)].next++; task < end; task = shares[size_t(j)].next++) run(task);
        }
    });
}

}  // namespace kokoro
