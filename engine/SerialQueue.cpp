/*
 * Runs jobs one at a time on a single worker thread. async appends a job under lock_ and wakes the
 * worker, and run takes jobs from the front in order. The destructor sets stopping_, drops the
 * queued jobs when asked to, and joins the worker.
 */
#include "engine/SerialQueue.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <exception>

#include "engine/EngineLog.h"

namespace orv {

void nameThisThread(std::string_view label) {
    // Linux accepts thread names of at most 15 characters; a longer name would make the call fail.
    const std::string name(label.substr(0, 15));
    pthread_setname_np(pthread_self(), name.c_str());
}

SerialQueue::SerialQueue(std::string label) : SerialQueue(std::move(label), Options{}) {}

SerialQueue::SerialQueue(std::string label, Options options)
    : label_(std::move(label)), options_(options), worker_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
        // The queue is cleared under the lock, so the worker finds nothing left and returns after
        // its current job.
        if (options_.atEnd == AtEnd::dropQueued) jobs_.clear();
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
    // Given a thread id, setpriority on Linux changes only this worker; its result is not checked.
    if (options_.niceness) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), *options_.niceness);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and nothing is left to run
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // The job is caught here so that a throwing job does not escape the thread function, which
        // would terminate the process.
        try {
            job();
        } catch (const std::exception& e) {
            qCWarning(lcEngine, "%s: a job failed: %s", label_.c_str(), e.what());
        } catch (...) {
            qCWarning(lcEngine, "%s: a job failed with an unknown error", label_.c_str());
        }
    }
}

}  // namespace orv
