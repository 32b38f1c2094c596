/*
 * Positions are ever-growing frame counts, mapped to slots modulo the capacity. The producer
 * publishes end_ after copying, and the consumer publishes begin_ after reading. Each publishes
 * with release, so the other side's acquire sees the frames or the freed room. restart and read
 * exclude each other through reading_ and restarting_.
 */
#include "platform/media/SoundRing.h"

#include <algorithm>
#include <thread>

namespace orv::media {

namespace {

// Calls copy(slot, offset, count) for the runs of frames [from, from + frames)
// between wraps of a ring of `capacity` slots: `count` frames at `slot`, the
// `offset`-th frame of the range onwards.
template <class Copy>
void forEachRun(std::int64_t from, std::int64_t frames, std::int64_t capacity, Copy copy) {
    for (std::int64_t done = 0; done < frames;) {
        // Negative positions wrap too: with capacity 100, from -3 gives slot -3 and then 97. From
        // 95 for 10 frames gives runs of 5 at slot 95 and 5 at slot 0.
        std::int64_t slot = (from + done) % capacity;
        if (slot < 0) slot += capacity;
        const std::int64_t run = std::min(frames - done, capacity - slot);
        copy(slot, done, run);
        done += run;
    }
}

}  // namespace

// Channels and capacity are raised to at least 1, so storage is never empty.
SoundRing::SoundRing(int channels, std::int64_t capacityFrames)
    : channels_(std::max(channels, 1)),
      capacity_(std::max<std::int64_t>(capacityFrames, 1)),
      storage_(static_cast<std::size_t>(channels_ * capacity_), 0.0f) {}

void SoundRing::restart(std::int64_t position) {
    restarting_.store(true);
    while (reading_.load()) std::this_thread::yield();  // a read copies a block: microseconds
    begin_.store(position, std::memory_order_relaxed);
    end_.store(position, std::memory_order_relaxed);
    restarting_.store(false);
}

std::int64_t SoundRing::writableFrames() const {
    // This is the room left: with capacity 100, begin 40 and end 120, 20 frames may be written.
    return begin_.load(std::memory_order_acquire) + capacity_ - end_.load(std::memory_order_relaxed);
}

void SoundRing::write(const float* interleaved, std::int64_t frames) {
    // A request beyond the room is cut to fit, not refused.
    frames = std::clamp<std::int64_t>(frames, 0, writableFrames());
    const std::int64_t end = end_.load(std::memory_order_relaxed);
    forEachRun(end, frames, capacity_, [&](std::int64_t slot, std::int64_t offset, std::int64_t count) {
        std::copy_n(interleaved + offset * channels_, count * channels_, storage_.data() + slot * channels_);
    });
    // end_ is published after the copy, so a reader that sees the new end also sees its frames.
    end_.store(end + frames, std::memory_order_release);
}

void SoundRing::copyOut(std::int64_t from, std::int64_t frames, float* out) const {
    forEachRun(from, frames, capacity_, [&](std::int64_t slot, std::int64_t offset, std::int64_t count) {
        std::copy_n(storage_.data() + slot * channels_, count * channels_, out + offset * channels_);
    });
}

bool SoundRing::read(std::int64_t from, std::int64_t frames, float* out, std::int64_t releaseBefore) {
    reading_.store(true);
    if (restarting_.load()) {
        reading_.store(false, std::memory_order_release);
        return false;
    }
    const std::int64_t begin = begin_.load(std::memory_order_relaxed);
    const std::int64_t end = end_.load(std::memory_order_acquire);
    const bool present = frames >= 0 && from >= begin && from + frames <= end;
    if (present) copyOut(from, frames, out);
    // The release point is clamped into [begin, end]. With begin 10 and end 50, releaseBefore 70
    // frees up to 50, and 5 frees nothing.
    const std::int64_t released = std::clamp(releaseBefore, begin, end);
    if (released > begin) begin_.store(released, std::memory_order_release);
    reading_.store(false, std::memory_order_release);
    return present;
}

}  // namespace orv::media
