#pragma once
// The calling thread's intra-op thread count, set for a scope. Internal (LibTorch).
namespace kokoro {

class ThreadBudget {
public:
    explicit ThreadBudget(int threads);
    ~ThreadBudget();
    ThreadBudget(const ThreadBudget&) = delete;
    ThreadBudget& operator=(const ThreadBudget&) = delete;

private:
    int previous_;
};

}  // namespace kokoro
