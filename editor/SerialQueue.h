#pragma once
// Where background work of the editor runs: WorkQueue; SerialQueue, a serial
// queue on one thread of its own; ConcurrentQueue, tasks side by side on a
// few threads. Destroying either drops the tasks that have not started and
// waits for the running ones to end.
// Thread: `async` may be called from any thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orv {

// Tasks run one at a time, in the order they were queued.
class WorkQueue {
public:
    virtual ~WorkQueue() = default;
    virtual void async(std::function<void()> task) = 0;
};

class SerialQueue final : public WorkQueue {
public:
    // `label` names the thread (as far as the system allows: 15 characters).
    explicit SerialQueue(std::string label);
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> task) override;
    const std::string& label() const { return label_; }

private:
    void run();

    std::string label_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread worker_;
};

// Tasks start in the order they were queued and run side by side on up to
// `threads` threads, made when first needed (an idle queue holds none).
class ConcurrentQueue final : public WorkQueue {
public:
    ConcurrentQueue(std::string label, int threads);
    ~ConcurrentQueue() override;
    ConcurrentQueue(const ConcurrentQueue&) = delete;
    ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

    void async(std::function<void()> task) override;

private:
    void run();

    std::string label_;
    std::size_t maxThreads_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace orv
