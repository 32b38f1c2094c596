/*
 * Serial queue and thread naming. The constructor starts the worker, async appends a job and wakes
 * it, and the destructor sets stopping_, wakes the worker and joins it once the queue has drained.
 */
#include "engine/delivery/WorkQueue.h"

#include <pthread.h>

namespace orv {

void nameThisThread(std::string_view label) {
    // Linux thread names hold 16 bytes including the terminator and a longer name is rejected,
    // hence the first 15 characters.
    const std::string name(label.substr(0, 15));
    pthread_setname_np(pthread_self(), name.c_str());
}

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), worker_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
}

void SerialQueue::async(std::function<void()> job) {
    {
        const std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialQueue::run() {
    nameThisThread(label_);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(lock_);
            // Waits only while there is nothing to do. When stopping, the worker keeps taking jobs
            // until the deque is empty.
            wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
            // The deque can only be empty here when stopping_ is set, so this is the worker's only
            // way out.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            job();
        } catch (...) {
        }
    }
}

}  // namespace orv
