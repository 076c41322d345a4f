#pragma once
// Work queues: the main queue is the Qt event loop; a serial queue is one worker thread.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

// A scheduled piece of work that can be cancelled before it runs.
class WorkItem {
public:
    void cancel() { cancelled_->store(true); }
    bool isCancelled() const { return cancelled_->load(); }

private:
    friend struct Dispatch;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

struct Dispatch {
    // Runs fn on the main thread's event loop, after the events already queued.
    static void post(std::function<void()> fn);
    // Runs fn on the main thread after the given delay, unless cancelled first.
    static WorkItem after(double seconds, std::function<void()> fn);
    static bool isMainThread();
};

// Tasks run one at a time, in the order they were queued, on a thread of their own.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();  // runs what is queued, then joins
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    void async(std::function<void()> task);
    // Queues the task and waits for it, and so for everything queued before it.
    void sync(std::function<void()> task);
    bool isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }

private:
    void run();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace platform
