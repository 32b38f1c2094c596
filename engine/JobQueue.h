#pragma once
// JobQueue: threads of the queue's own that run queued jobs, started in the
// order queued: one after another on one thread (SerialQueue), or side by
// side on up to `threads` (the editor's ConcurrentQueue). The one run loop of
// every queue of the engine, the delivery services and the editor. Threads
// are made when a job finds none idle, up to the limit (an idle queue that
// never ran a job holds none), and are named after the queue's label, which
// shows in debuggers and `top -H` (Linux keeps the first 15 characters).
//
// Thread: async() may be called from any thread, a job of the queue
// included. The destructor must not run on one of the queue's threads.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orv {

// Names the calling thread after a queue label.
void nameThisThread(std::string_view label);

class JobQueue {
public:
    // What the destructor does with jobs that have not started: run them
    // (every queued job runs exactly once) or drop them.
    enum class AtEnd { finishQueued, dropQueued };
    struct Options {
        AtEnd atEnd = AtEnd::finishQueued;
        std::optional<int> niceness;  // the threads' scheduling priority (best effort)
        int threads = 1;              // at most this many jobs at once (at least 1)
    };

    JobQueue(std::string label, Options options);
    // Finishes the running jobs (and, with finishQueued, the queued ones),
    // then joins the threads.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // A job that throws is reported to the log with the queue's label; the
    // queue goes on with the next one. Once the queue is being destroyed with
    // dropQueued, new jobs are dropped too.
    void async(std::function<void()> job);

private:
    void run();

    const std::string label_;
    const Options options_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::size_t idle_ = 0;  // threads waiting for a job
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace orv
