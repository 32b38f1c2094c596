#pragma once
// One worker thread that runs queued jobs one after another, in the order
// queued: the one serial queue of the engine, the delivery services and the
// editor. The thread is named after the queue's label, which shows in
// debuggers and `top -H` (Linux keeps the first 15 characters).
//
// Thread: async() may be called from any thread. The destructor must not run
// on the worker itself.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace orv {

// Names the calling thread after a queue label.
void nameThisThread(std::string_view label);

class SerialQueue {
public:
    // What the destructor does with jobs that have not started: run them
    // (every queued job runs exactly once) or drop them.
    enum class AtEnd { finishQueued, dropQueued };
    struct Options {
        AtEnd atEnd = AtEnd::finishQueued;
        std::optional<int> niceness;  // the worker's scheduling priority (best effort)
    };

    explicit SerialQueue(std::string label);
    SerialQueue(std::string label, Options options);
    // Finishes the running job (and, with finishQueued, the queued ones),
    // then joins the worker.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // A job that throws is reported to the log with the queue's label; the
    // queue goes on with the next one.
    void async(std::function<void()> job);
    const std::string& label() const { return label_; }

private:
    void run();

    std::string label_;
    Options options_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;  // last: starts once everything above exists
};

}  // namespace orv
