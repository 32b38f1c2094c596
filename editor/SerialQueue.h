#pragma once
// Where background work of the editor runs: WorkQueue, and SerialQueue, a
// serial queue on one thread of its own. Destroying a SerialQueue drops the
// tasks that have not started and waits for the running one to end.
// Thread: `async` may be called from any thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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

}  // namespace orv
