/*
 * Runs queued jobs on worker threads that async starts lazily, up to the thread limit; each thread
 * loops in run, taking jobs from the front of the shared deque under the lock and counting itself
 * idle while it waits. The destructor sets stopping_, optionally clears pending jobs, wakes every
 * thread and joins them; a thread exits only once the deque is empty.
 */
#include "engine/JobQueue.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/EngineLog.h"

namespace orv {

// Linux refuses thread names longer than 15 characters, so the label is cut first.
void nameThisThread(std::string_view label) {
    const std::string name(label.substr(0, 15));
    pthread_setname_np(pthread_self(), name.c_str());
}

JobQueue::JobQueue(std::string label, Options options)
    : label_(std::move(label)), options_{options.atEnd, options.niceness, std::max(options.threads, 1)} {}

JobQueue::~JobQueue() {
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
        if (options_.atEnd == AtEnd::dropQueued) jobs_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void JobQueue::async(std::function<void()> job) {
    {
        const std::lock_guard guard(lock_);
        if (stopping_ && options_.atEnd == AtEnd::dropQueued) return;
        jobs_.push_back(std::move(job));
        // Every thread busy: one more, up to the limit; else an idle one takes
        // it. None once the end has begun: the threads there are drain the jobs.
        if (!stopping_ && idle_ < jobs_.size() && threads_.size() < static_cast<std::size_t>(options_.threads))
            threads_.emplace_back([this] { run(); });
    }
    wake_.notify_one();
}

void JobQueue::run() {
    nameThisThread(label_);
    // On Linux, passing gettid() reprioritises only this thread, not the whole process.
    if (options_.niceness) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), *options_.niceness);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(lock_);
            // async reads idle_ to decide whether a new thread is needed.
            ++idle_;
            wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;  // stopping, and nothing is left to run
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Catching here keeps an exception from escaping the thread function, which would call
        // std::terminate.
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
