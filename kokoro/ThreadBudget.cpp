#include "kokoro/ThreadBudget.h"

#include <ATen/Parallel.h>
#include <omp.h>

namespace kokoro {

// LibTorch sets a new thread's count to the global one on its first parallel operation: that
// has to happen first, or it would undo the budget.
ThreadBudget::ThreadBudget(int threads) : previous_((at::internal::lazy_init_num_threads(), omp_get_max_threads())) {
    omp_set_num_threads(threads);
}

ThreadBudget::~ThreadBudget() { omp_set_num_threads(previous_); }

}  // namespace kokoro
