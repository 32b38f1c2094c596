#pragma once
// Runs a producer on a thread of its own, up to `depth` items ahead of the
// consumer, so that producing the next item overlaps consuming this one
// (decoding and composing frames ahead of the encoder). Items come out in the
// order produced; an exception of the producer comes out in its place, and
// the producer stops after it. Owned by the consuming thread; the destructor
// stops the producer (after the item it is making) and joins it.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "engine/SerialQueue.h"

namespace orv {

template <class T>
class ReadAhead {
public:
    // `produce` gives the next item, or none at the end.
    ReadAhead(std::string label, std::size_t depth, std::function<std::optional<T>()> produce)
        : label_(std::move(label)), depth_(depth < 1 ? 1 : depth), produce_(std::move(produce)),
          worker_([this] { run(); }) {}

    ~ReadAhead() {
        stop();
        if (worker_.joinable()) worker_.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next item; none at the end or after stop(). Rethrows the producer's exception.
    std::optional<T> next() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return !items_.empty() || finished_ || stopping_; });
        if (items_.empty()) return std::nullopt;
        Entry entry = std::move(items_.front());
        items_.pop_front();
        guard.unlock();
        changed_.notify_all();
        if (auto* failure = std::get_if<std::exception_ptr>(&entry)) std::rethrow_exception(*failure);
        return std::move(std::get<T>(entry));
    }

    // Asks the producer to stop after the item it is making; next() then gives none.
    void stop() {
        {
            const std::lock_guard guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
    }

private:
    using Entry = std::variant<T, std::exception_ptr>;

    void run() {
        nameThisThread(label_);
        for (;;) {
            {
                std::unique_lock guard(lock_);
                changed_.wait(guard, [this] { return stopping_ || items_.size() < depth_; });
                if (stopping_) break;
            }
            std::optional<Entry> entry;
            bool last = false;
            try {
                std::optional<T> item = produce_();
                if (item) entry.emplace(std::in_place_index<0>, std::move(*item));
                else last = true;
            } catch (...) {
                entry.emplace(std::in_place_index<1>, std::current_exception());
                last = true;
            }
            {
                const std::lock_guard guard(lock_);
                if (entry) items_.push_back(std::move(*entry));
                if (last) finished_ = true;
            }
            changed_.notify_all();
            if (last) return;
        }
        const std::lock_guard guard(lock_);
        finished_ = true;
    }

    std::string label_;
    std::size_t depth_;
    std::function<std::optional<T>()> produce_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Entry> items_;
    bool finished_ = false;
    bool stopping_ = false;
    std::thread worker_;  // last
};

}  // namespace orv
