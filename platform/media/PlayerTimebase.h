#pragma once
// The player's arithmetic, free of threads and state: where an item stands
// on its driving clock, which frame of the video composition's grid holds a
// time, which frames a window of pictures composed ahead covers, and which
// sound an item plays at a sound device frame.
//
// Plain values and functions, safe on any thread. Clocks count nanoseconds;
// sound positions count frames at the sound's sample rate.
#include <cstdint>

#include "platform/media/MediaTime.h"

namespace orv::media::detail {

// floor(t / step) and ceil(t / step) for a numeric t and a numeric step above
// 0, exactly; saturated to the 64-bit range.
std::int64_t floorDivide(const MediaTime& t, const MediaTime& step);
std::int64_t ceilDivide(const MediaTime& t, const MediaTime& step);

// The frames of a video composition: frame k shows over [k, k + 1) × frameDuration.
struct FrameGrid {
    MediaTime frameDuration = MediaTime(1, 30);  // numeric, above 0
    // The frame whose interval holds the instant just before the end; -1 without frames.
    std::int64_t lastIndex = -1;

    // The frames of an item of `duration`: none when the duration is not above 0.
    static FrameGrid forDuration(const MediaTime& frameDuration, const MediaTime& duration);

    bool empty() const { return lastIndex < 0; }
    MediaTime startOf(std::int64_t index) const { return frameDuration.multiplied(index); }
    // The frame showing at t, clamped to the grid (+infinity gives the last
    // frame, other special times the first); -1 without frames.
    std::int64_t indexAt(const MediaTime& t) const;
    // The first frame starting at or after t (the first frame of a cut); it may lie past the last.
    std::int64_t firstStartingAtOrAfter(const MediaTime& t) const { return ceilDivide(t, frameDuration); }

    friend bool operator==(const FrameGrid&, const FrameGrid&) = default;
};

// Fast forward composes every step-th frame (the whole part of a rate of 2
// or more), so that it costs what normal play costs; other rates step by 1.
std::int64_t frameStepForRate(double rate);

// The first frame at or after `index` on the fast-forward phase: frames
// phase + k × step for whole k (step above 0).
std::int64_t alignToPhase(std::int64_t index, std::int64_t phase, std::int64_t step);

// The frames composed ahead: `count` frames from `first`, every `step`-th.
struct FrameWindow {
    std::int64_t first = 0;
    std::int64_t step = 1;  // above 0
    int count = 0;

    std::int64_t at(int k) const { return first + k * step; }
    bool contains(std::int64_t index) const;

    friend bool operator==(const FrameWindow&, const FrameWindow&) = default;
};

// Item time on the driving clock: anchorTime + (clock − anchorClock) × rate,
// up to the duration. Frozen at the anchor while paused (rate 0) or holding
// (waiting for the picture of a seek's target or of the start).
struct Timebase {
    MediaTime anchorTime = MediaTime::zero();
    std::int64_t anchorClock = 0;  // driving clock nanoseconds
    double rate = 0;               // 0 or above
    bool holding = false;
    MediaTime duration = MediaTime::zero();

    bool moving() const { return rate > 0 && !holding; }

    // The item time at a clock time; never before the anchor, never past the duration.
    MediaTime timeAtClock(std::int64_t clockNanoseconds) const;
    // The clock time at which item time t is reached, rounded up to the next
    // nanosecond; INT64_MAX while not moving or for times that are not numeric.
    std::int64_t clockAtTime(const MediaTime& t) const;
    // The item's sound position, in frames at `sampleRate`, heard at sound
    // device frame `deviceFrame` (device frame k sounds at clock time k /
    // sampleRate). Not clamped to the duration; as frozen as timeAtClock.
    double soundPositionAtDeviceFrame(std::int64_t deviceFrame, int sampleRate) const;

    friend bool operator==(const Timebase&, const Timebase&) = default;
};

}  // namespace orv::media::detail
