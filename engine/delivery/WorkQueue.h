#pragma once
// Threads of the delivery services: a serial queue (one worker thread running
// jobs in the order queued, named by a label) and
// the naming of threads after their queue label, which shows in debuggers
// and `top -H` (Linux keeps the first 15 characters).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace orv {

// Names the calling thread after a queue label.
void nameThisThread(std::string_view label);

// One worker thread that runs queued jobs one after another. async() may be
// called from any thread. A job that throws is dropped; the queue goes on.
// The destructor runs what is still queued, then joins the worker; it must
// not run on the worker itself.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> job);
    const std::string& label() const { return label_; }

private:
    void run();

    std::string label_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;  // last: starts once everything above exists
};

}  // namespace orv
