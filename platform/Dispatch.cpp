#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <future>

namespace platform {

void Dispatch::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

WorkItem Dispatch::after(double seconds, std::function<void()> fn) {
    WorkItem item;
    auto cancelled = item.cancelled_;
    auto run = [cancelled, fn = std::move(fn)] {
        if (!cancelled->load()) fn();
    };
    const int ms = seconds <= 0 ? 0 : static_cast<int>(seconds * 1000.0 + 0.5);
    // singleShot must be armed on the main thread; from elsewhere, hop there first.
    auto arm = [ms, run = std::move(run)] { QTimer::singleShot(ms, QCoreApplication::instance(), run); };
    if (isMainThread())
        arm();
    else
        post(std::move(arm));
    return item;
}

bool Dispatch::isMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// worker_ is declared last, so the mutex, list and flag exist before run() can touch them.
SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), worker_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void SerialQueue::async(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void SerialQueue::sync(std::function<void()> task) {
    // On the worker itself the wait would never end, so the task runs at once, ahead of those
    // queued.
    if (isCurrent()) {
        task();
        return;
    }
    std::promise<void> done;
    async([&] {
        task();
        done.set_value();
    });
    done.get_future().wait();
}

void SerialQueue::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // The list is empty here only when stopping; tasks still queued by then are run first.
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace platform
