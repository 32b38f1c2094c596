#pragma once
// The latest of a value that writers replace and one reader thread reads,
// neither side waiting for the other: three slots (the writer's, the
// reader's and one between them) whose roles are swapped atomically, so the
// reader only copies and never allocates or frees. For the sound output's
// pull, which must not wait on a lock.
//
// Threads: write from any thread, one write at a time (the caller
// serialises writers); read from one thread only. T is default-constructible.
#include <array>
#include <atomic>

namespace orv::media {

template <class T>
class LatestValue {
public:
    LatestValue() = default;
    explicit LatestValue(const T& initial) : slots_{initial, initial, initial} {}
    LatestValue(const LatestValue&) = delete;
    LatestValue& operator=(const LatestValue&) = delete;

    void write(T value) {
        slots_[back_] = std::move(value);
        back_ = middle_.exchange(back_ | fresh, std::memory_order_acq_rel) & slotMask;
    }

    // The value last written (the initial one before any write); valid until the next read.
    const T& read() {
        if (middle_.load(std::memory_order_relaxed) & fresh)
            front_ = middle_.exchange(front_, std::memory_order_acq_rel) & slotMask;
        return slots_[front_];
    }

private:
    static constexpr int fresh = 4;  // set on the middle slot's index when the writer left a new value there
    static constexpr int slotMask = 3;

    std::array<T, 3> slots_{};
    int back_ = 0;                 // the writer's
    int front_ = 1;                // the reader's
    std::atomic<int> middle_ = 2;  // between them
};

}  // namespace orv::media
