/*
 * Runs queued closures on worker threads. async appends a task under the lock and wakes a worker.
 * run takes the front task and calls it with the lock released. Destructors set stopping_, drop
 * pending tasks, wake every worker and join. ConcurrentQueue makes threads lazily, using the count
 * of waiting workers to decide when another is needed.
 */
#include "editor/SerialQueue.h"

#include <pthread.h>

#include <algorithm>
#include <utility>

namespace orv {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
    worker_ = std::thread([this] { run(); });
    // Thread names are cut to 15 characters to fit the system's limit plus the terminating NUL.
    pthread_setname_np(worker_.native_handle(), label_.substr(0, 15).c_str());
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        // Pending tasks are dropped here; a task already running finishes before join returns.
        tasks_.clear();
    }
    changed_.notify_all();
    worker_.join();
}

void SerialQueue::async(std::function<void()> task) {
    {
        std::lock_guard guard(lock_);
        if (stopping_) return;
        tasks_.push_back(std::move(task));
    }
    changed_.notify_one();
}

void SerialQueue::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock guard(lock_);
            changed_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
            // Tested before the queue is read, so no task starts once stopping_ is set.
            if (stopping_) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Called with the lock released, so a task may call async on this queue without
        // deadlocking.
        task();
    }
}

ConcurrentQueue::ConcurrentQueue(std::string label, int threads)
    : label_(std::move(label)), maxThreads_(static_cast<std::size_t>(std::max(threads, 1))) {}

ConcurrentQueue::~ConcurrentQueue() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        tasks_.clear();
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void ConcurrentQueue::async(std::function<void()> task) {
    {
        std::lock_guard guard(lock_);
        if (stopping_) return;
        tasks_.push_back(std::move(task));
        // Every thread busy: one more, up to the limit; otherwise an idle one takes it.
        if (idle_ < tasks_.size() && workers_.size() < maxThreads_) {
            workers_.emplace_back([this] { run(); });
            pthread_setname_np(workers_.back().native_handle(), label_.substr(0, 15).c_str());
        }
    }
    changed_.notify_one();
}

void ConcurrentQueue::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock guard(lock_);
            // idle_ counts only workers blocked in wait, so async treats a worker running a task
            // as busy.
            ++idle_;
            changed_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
            --idle_;
            if (stopping_) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace orv
