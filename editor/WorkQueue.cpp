/*
 * Runs tasks, in the order queued, on worker threads made on demand up to a limit. async queues a
 * task under the mutex and wakes one worker, and each worker takes the front task in run and runs
 * it outside the lock. The destructor drops the queued tasks and joins the workers once their
 * running task ends.
 */
#include "editor/WorkQueue.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "editor/EditorLog.h"

namespace orv {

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
        if (idle_ < tasks_.size() && workers_.size() < maxThreads_) workers_.emplace_back([this] { run(); });
    }
    changed_.notify_one();
}

void ConcurrentQueue::run() {
    nameThisThread(label_);
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock guard(lock_);
            ++idle_;
            changed_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
            --idle_;
            // Checked before taking a task, so once stopping no queued task starts.
            if (stopping_) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        try {
            task();
        } catch (const std::exception& e) {
            qCWarning(lcEditor, "%s: a task failed: %s", label_.c_str(), e.what());
        } catch (...) {
            qCWarning(lcEditor, "%s: a task failed with an unknown error", label_.c_str());
        }
    }
}

}  // namespace orv
