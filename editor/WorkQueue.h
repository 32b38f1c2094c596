#pragma once
// Where background work of the editor runs: WorkQueue; SerialWorkQueue, a
// serial queue on one thread of its own (engine/SerialQueue.h);
// ConcurrentQueue, tasks side by side on a few threads (engine/JobQueue.h,
// the same run loop). Destroying either drops the tasks that have not started
// and waits for the running ones to end; a task that throws is logged with
// the queue's label ("orv.engine").
// Thread: `async` may be called from any thread.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/JobQueue.h"
#include "engine/SerialQueue.h"

namespace orv {

// Somewhere to run tasks off the main thread.
class WorkQueue {
public:
    virtual ~WorkQueue() = default;
    virtual void async(std::function<void()> task) = 0;
};

// Tasks run one at a time, in the order they were queued.
class SerialWorkQueue final : public WorkQueue {
public:
    // `label` names the thread (as far as the system allows: 15 characters).
    explicit SerialWorkQueue(std::string label)
        : queue_(std::move(label), {SerialQueue::AtEnd::dropQueued, std::nullopt}) {}
    // Tasks still queued are skipped; the running one ends first.
    ~SerialWorkQueue() override = default;
    SerialWorkQueue(const SerialWorkQueue&) = delete;
    SerialWorkQueue& operator=(const SerialWorkQueue&) = delete;

    void async(std::function<void()> task) override { queue_.async(std::move(task)); }

private:
    SerialQueue queue_;
};

// Tasks start in the order they were queued and run side by side on up to
// `threads` threads, made when first needed (an idle queue holds none).
class ConcurrentQueue final : public WorkQueue {
public:
    ConcurrentQueue(std::string label, int threads)
        : jobs_(std::move(label), {JobQueue::AtEnd::dropQueued, std::nullopt, threads}) {}
    // Tasks still queued are skipped; the running ones end first.
    ~ConcurrentQueue() override = default;
    ConcurrentQueue(const ConcurrentQueue&) = delete;
    ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

    void async(std::function<void()> task) override { jobs_.async(std::move(task)); }

private:
    JobQueue jobs_;
};

}  // namespace orv
