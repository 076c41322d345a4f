#pragma once
// Running independent parts of the model at once, each on its share of the intra-op threads:
// small thread teams use their threads better than one large team. Internal (LibTorch).
#include <torch/torch.h>

#include <functional>
#include <vector>

namespace kokoro {

// Sets the calling thread's intra-op thread count for its scope.
class ThreadBudget {
public:
    explicit ThreadBudget(int threads);
    ~ThreadBudget();
    ThreadBudget(const ThreadBudget&) = delete;
    ThreadBudget& operator=(const ThreadBudget&) = delete;

private:
    int previous_;
};

// Runs the tasks and returns their results in order. The calling thread's threads are shared
// out in proportion to the tasks' costs; with fewer threads than tasks they run one by one.
std::vector<torch::Tensor> runConcurrently(const std::vector<std::function<torch::Tensor()>>& tasks,
                                           const std::vector<double>& costs);

}  // namespace kokoro
