#pragma once
// One thread that runs queued jobs one after another, in the order queued:
// the serial queue of the engine, the delivery services and the editor, a
// JobQueue of one thread (its run loop, naming and failure reports).
//
// Thread: async() may be called from any thread. The destructor must not run
// on the worker itself.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/JobQueue.h"

namespace orv {

class SerialQueue {
public:
    using AtEnd = JobQueue::AtEnd;
    struct Options {
        AtEnd atEnd = AtEnd::finishQueued;
        std::optional<int> niceness;  // the worker's scheduling priority (best effort)
    };

    explicit SerialQueue(std::string label) : SerialQueue(std::move(label), Options{}) {}
    SerialQueue(std::string label, Options options) : jobs_(std::move(label), {options.atEnd, options.niceness, 1}) {}
    // Finishes the running job (and, with finishQueued, the queued ones),
    // then joins the worker.
    ~SerialQueue() = default;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // A job that throws is reported to the log with the queue's label; the
    // queue goes on with the next one.
    void async(std::function<void()> job) { jobs_.async(std::move(job)); }

private:
    JobQueue jobs_;
};

}  // namespace orv
