#pragma once
// A ring of sound frames addressed by position (an item's frames at 48 kHz,
// `channels` interleaved floats each) between one producer, a thread that
// decodes ahead and writes at the end, and one consumer, the sound output's
// pull, which copies out what it needs and releases what it no longer needs.
//
// The consumer never waits: a read whose frames are not all there fails at
// once. The producer never overwrites frames the consumer may still read;
// only restart waits, for a read in progress (one copy) to finish.
//
// Threads: restart, end, writableFrames and write on the producer's thread;
// read on the consumer's; begin on either. The ring owns its storage.
#include <atomic>
#include <cstdint>
#include <vector>

namespace orv::media {

class SoundRing {
public:
    // capacityFrames above 0, channels above 0. Starts empty at position 0.
    SoundRing(int channels, std::int64_t capacityFrames);
    SoundRing(const SoundRing&) = delete;
    SoundRing& operator=(const SoundRing&) = delete;

    int channels() const { return channels_; }
    std::int64_t capacityFrames() const { return capacity_; }

    // --- the producer ---
    // Empties the ring; the next write goes at `position`.
    void restart(std::int64_t position);
    // Where the next write goes: one past the newest frame.
    std::int64_t end() const { return end_.load(std::memory_order_relaxed); }
    // How many frames may be written now (room the consumer has released).
    std::int64_t writableFrames() const;
    // Appends frames [end, end + frames); frames is at most writableFrames().
    void write(const float* interleaved, std::int64_t frames);

    // --- the consumer ---
    // Copies frames [from, from + frames) into `out` when every one of them is
    // in the ring; otherwise copies nothing and returns false. Either way it
    // then releases the frames before `releaseBefore` (never past the end,
    // never backwards): they are not read again until a restart.
    bool read(std::int64_t from, std::int64_t frames, float* out, std::int64_t releaseBefore);

    // The oldest frame the consumer may still read.
    std::int64_t begin() const { return begin_.load(std::memory_order_acquire); }

private:
    void copyOut(std::int64_t from, std::int64_t frames, float* out) const;

    const int channels_;
    const std::int64_t capacity_;
    std::vector<float> storage_;
    // [begin_, end_) holds valid frames; the consumer moves begin_, the producer end_.
    std::atomic<std::int64_t> begin_ = 0;
    std::atomic<std::int64_t> end_ = 0;
    // A restart and a read exclude each other: each side raises its flag and
    // then looks at the other's (sequentially consistent), so at most one proceeds.
    std::atomic<bool> reading_ = false;
    std::atomic<bool> restarting_ = false;
};

}  // namespace orv::media
