/*
 * Splits the calling thread's OpenMP threads among tasks by cost, runs the first task on the
 * calling thread and the others on threads of their own, then gathers results by index. It relies
 * on the OpenMP thread count being a per-thread setting, so each ThreadBudget affects only the
 * thread that made it.
 */
#include "kokoro/Concurrency.h"

#include <omp.h>

#include <algorithm>
#include <future>
#include <numeric>

namespace kokoro {

ThreadBudget::ThreadBudget(int threads) : previous_(omp_get_max_threads()) { omp_set_num_threads(threads); }

ThreadBudget::~ThreadBudget() { omp_set_num_threads(previous_); }

namespace {

// At least one thread each; what rounding down leaves goes to the costliest task.
std::vector<int> shares(const std::vector<double>& costs, int threads) {
    // Costs {2, 1} on 8 threads round down to 5 and 2, and the spare thread makes it 6 and 2.
    // Raising small shares to one can make left negative, hence the clamp.
    const double total = std::accumulate(costs.begin(), costs.end(), 0.0);
    std::vector<int> share;
    for (double c : costs) share.push_back(std::max(1, int(threads * c / total)));
    int left = threads - std::accumulate(share.begin(), share.end(), 0);
    share[size_t(std::max_element(costs.begin(), costs.end()) - costs.begin())] += std::max(0, left);
    return share;
}

}  // namespace

std::vector<torch::Tensor> runConcurrently(const std::vector<std::function<torch::Tensor()>>& tasks,
                                           const std::vector<double>& costs) {
    const int threads = omp_get_max_threads();
    std::vector<torch::Tensor> results(tasks.size());
    if (threads < int(tasks.size())) {
        for (size_t i = 0; i < tasks.size(); ++i) results[i] = tasks[i]();
        return results;
    }
    const std::vector<int> share = shares(costs, threads);
    std::vector<std::future<torch::Tensor>> others;
    for (size_t i = 1; i < tasks.size(); ++i)
        others.push_back(std::async(std::launch::async, [&, i] {
            // Inference mode is thread-local, so a new thread does not inherit the caller's.
            torch::InferenceMode inference;
            ThreadBudget budget(share[i]);
            return tasks[i]();
        }));
    {
        ThreadBudget budget(share[0]);
        results[0] = tasks[0]();
    }
    for (size_t i = 1; i < tasks.size(); ++i) results[i] = others[i - 1].get();
    return results;
}

}  // namespace kokoro
