#pragma once
// A scheduler for tests of the editor controller: its clock moves only when
// the test says so, and timers and delayed work run inside advance() in time
// order, so coalescing, debouncing, meters, reverse stepping and autosave are
// tested without waiting. Work posted from other threads (finished builds)
// is run by runPosted() or waitForPost().
//
// ManualWorkQueue stands in for the build thread: its tasks run when the
// test calls runAll(), on the test's thread, so builds are ordered by hand.
//
// Thread: the test's main thread, except post(), which any thread may call.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "editor/EditorScheduler.h"
#include "editor/WorkQueue.h"

namespace orv::testing {

class ManualScheduler final : public EditorScheduler {
public:
    // The wall clock starts at `startSeconds` after 2001-01-01.
    explicit ManualScheduler(double startSeconds = 700'000'000) : origin_(startSeconds) {}

    Date now() const override { return Date{origin_ + static_cast<double>(nowNanos_) / 1e9}; }
    double elapsedSeconds() const { return static_cast<double>(nowNanos_) / 1e9; }

    EditorTimer singleShot(double seconds, std::function<void()> work) override {
        return std::make_unique<Handle>(add(seconds, false, std::move(work)));
    }
    EditorTimer repeating(double seconds, std::function<void()> tick) override {
        return std::make_unique<Handle>(add(seconds, true, std::move(tick)));
    }
    void after(double seconds, std::function<void()> work) override { add(seconds, false, std::move(work)); }
    void post(std::function<void()> work) override {
        {
            std::lock_guard guard(postLock_);
            posted_.push_back(std::move(work));
        }
        postArrived_.notify_all();
    }

    // Moves the clock by `seconds`, running posted work and every timer that
    // falls due on the way, each at its own time.
    void advance(double seconds) {
        const std::int64_t target = nowNanos_ + nanos(seconds);
        runPosted();
        while (auto entry = nextDue(target)) {
            nowNanos_ = entry->due;
            if (entry->interval > 0) {
                entry->due += entry->interval;
            } else {
                *entry->cancelled = true;
            }
            entry->work();
            runPosted();
        }
        nowNanos_ = target;
        prune();
    }

    // Runs what other threads posted so far; how many items ran.
    int runPosted() {
        int count = 0;
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard guard(postLock_);
                if (posted_.empty()) return count;
                work = std::move(posted_.front());
                posted_.pop_front();
            }
            work();
            ++count;
        }
    }

    // Waits until another thread posts work, then runs it. False after the
    // time-out (a hang guard, not a timing check).
    bool waitForPost(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        {
            std::unique_lock guard(postLock_);
            if (!postArrived_.wait_for(guard, timeout, [this] { return !posted_.empty(); })) return false;
        }
        runPosted();
        return true;
    }

    // Timers and delayed work still waiting.
    std::size_t pendingCount() {
        prune();
        return entries_.size();
    }

private:
    struct Entry {
        std::int64_t due = 0;
        std::int64_t interval = 0;  // 0: once
        std::uint64_t order = 0;
        std::function<void()> work;
        std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
    };
    class Handle final : public ScheduledWork {
    public:
        explicit Handle(std::shared_ptr<bool> cancelled) : cancelled_(std::move(cancelled)) {}
        ~Handle() override { *cancelled_ = true; }

    private:
        std::shared_ptr<bool> cancelled_;
    };

    static std::int64_t nanos(double seconds) {
        return std::isfinite(seconds) && seconds > 0 ? std::llround(seconds * 1e9) : 0;
    }

    std::shared_ptr<bool> add(double seconds, bool repeats, std::function<void()> work) {
        auto entry = std::make_shared<Entry>();
        const std::int64_t delay = nanos(seconds);
        entry->due = nowNanos_ + delay;
        entry->interval = repeats ? std::max<std::int64_t>(delay, 1) : 0;
        entry->order = nextOrder_++;
        entry->work = std::move(work);
        entries_.push_back(entry);
        return entry->cancelled;
    }

    std::shared_ptr<Entry> nextDue(std::int64_t target) {
        std::shared_ptr<Entry> best;
        for (const auto& entry : entries_) {
            if (*entry->cancelled || entry->due > target) continue;
            if (!best || entry->due < best->due || (entry->due == best->due && entry->order < best->order)) best = entry;
        }
        return best;
    }

    void prune() {
        std::erase_if(entries_, [](const std::shared_ptr<Entry>& entry) { return *entry->cancelled; });
    }

    double origin_;
    std::int64_t nowNanos_ = 0;
    std::uint64_t nextOrder_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;
    std::mutex postLock_;
    std::condition_variable postArrived_;
    std::deque<std::function<void()>> posted_;
};

class ManualWorkQueue final : public WorkQueue {
public:
    void async(std::function<void()> task) override { tasks_.push_back(std::move(task)); }
    // Runs the queued tasks (and any they queue) in order; how many ran.
    int runAll() {
        int count = 0;
        while (!tasks_.empty()) {
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            task();
            ++count;
        }
        return count;
    }
    // Runs the oldest queued task alone; false when there was none.
    bool runOne() {
        if (tasks_.empty()) return false;
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        task();
        return true;
    }
    std::size_t size() const { return tasks_.size(); }

private:
    std::deque<std::function<void()>> tasks_;
};

}  // namespace orv::testing
