/*
 * Implements the player's time arithmetic: exact floor and ceiling division of media times by
 * cross-multiplying in 128 bits, the video frame grid built on that division, fast-forward
 * stepping and phase alignment, and the timebase mappings between driving-clock nanoseconds, item
 * time and sound device frames. Divisions saturate to the 64-bit range instead of wrapping. The
 * clock mappings work in doubles and stop at offsets near 9e18 ns so the casts back to integers
 * stay in range.
 */
#include "platform/media/PlayerTimebase.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orv::media::detail {

namespace {

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;

using Wide = __int128;

std::int64_t clampToInt64(Wide value) {
    if (value > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
    if (value < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// t / step as numerator / denominator with a denominator above 0.
struct Quotient {
    Wide numerator;
    Wide denominator;
};

Quotient quotientOf(const MediaTime& t, const MediaTime& step) {
    return {static_cast<Wide>(t.value) * step.timescale, static_cast<Wide>(t.timescale) * step.value};
}

}  // namespace

std::int64_t floorDivide(const MediaTime& t, const MediaTime& step) {
    const auto [numerator, denominator] = quotientOf(t, step);
    Wide quotient = numerator / denominator;
    // Integer division truncates toward zero, so an inexact negative quotient is lowered by one:
    // -7 / 2 truncates to -3 with remainder -1, giving -4.
    if (numerator % denominator != 0 && numerator < 0) --quotient;
    return clampToInt64(quotient);
}

std::int64_t ceilDivide(const MediaTime& t, const MediaTime& step) {
    const auto [numerator, denominator] = quotientOf(t, step);
    Wide quotient = numerator / denominator;
    // An inexact positive quotient is raised by one: 7 / 2 truncates to 3 and becomes 4.
    if (numerator % denominator != 0 && numerator > 0) ++quotient;
    return clampToInt64(quotient);
}

FrameGrid FrameGrid::forDuration(const MediaTime& frameDuration, const MediaTime& duration) {
    FrameGrid grid;
    grid.frameDuration = frameDuration;
    // With 1/30 s frames, a duration of 1 s gives ceil(30) - 1 = 29, while 1.01 s gives ceil(30.3)
    // - 1 = 30, the frame holding the instant just before the end.
    if (duration.isNumeric() && duration > MediaTime::zero()) grid.lastIndex = ceilDivide(duration, frameDuration) - 1;
    return grid;
}

std::int64_t FrameGrid::indexAt(const MediaTime& t) const {
    if (lastIndex < 0) return -1;
    if (!t.isNumeric()) return t == MediaTime::positiveInfinity() ? lastIndex : 0;
    return std::clamp<std::int64_t>(floorDivide(t, frameDuration), 0, lastIndex);
}

std::int64_t frameStepForRate(double rate) { return rate >= 2 ? static_cast<std::int64_t>(std::floor(rate)) : 1; }

std::int64_t alignToPhase(std::int64_t index, std::int64_t phase, std::int64_t step) {
    // The second modulo folds a negative remainder into [0, step): index 5, phase 1, step 3 gives
    // (-4 % 3 + 3) % 3 = 2, so 7 = 1 + 2 × 3.
    return index + ((phase - index) % step + step) % step;
}

bool FrameWindow::contains(std::int64_t index) const {
    // first 4, step 2, count 3 holds 4, 6 and 8; 10 is past the end and 5 is off the step.
    return index >= first && index < first + static_cast<std::int64_t>(count) * step && (index - first) % step == 0;
}

MediaTime Timebase::timeAtClock(std::int64_t clockNanoseconds) const {
    if (!moving() || clockNanoseconds <= anchorClock || !anchorTime.isNumeric()) return anchorTime;
    const double offsetNanoseconds = static_cast<double>(clockNanoseconds - anchorClock) * rate;
    // Offsets this large would overflow the integer conversion below; such a time lies past any
    // duration, so the duration is returned.
    if (offsetNanoseconds >= 9.0e18) return duration;
    // A timescale that holds the anchor exactly and the offset to about a nanosecond.
    const std::int64_t factor = std::max<std::int64_t>(1, nanosecondsPerSecond / anchorTime.timescale);
    const std::int64_t timescale = anchorTime.timescale * factor;
    const Wide offset = static_cast<Wide>(offsetNanoseconds) * timescale / nanosecondsPerSecond;
    const MediaTime t(clampToInt64(static_cast<Wide>(anchorTime.value) * factor + offset), static_cast<std::int32_t>(timescale));
    return t > duration ? duration : t;
}

std::int64_t Timebase::clockAtTime(const MediaTime& t) const {
    if (!moving() || !t.isNumeric() || !anchorTime.isNumeric()) return std::numeric_limits<std::int64_t>::max();
    // Dividing by rate is only reached while moving, so rate is above 0.
    const double offsetNanoseconds = (t - anchorTime).seconds() * static_cast<double>(nanosecondsPerSecond) / rate;
    if (offsetNanoseconds >= 9.0e18) return std::numeric_limits<std::int64_t>::max();
    if (offsetNanoseconds <= -9.0e18) return std::numeric_limits<std::int64_t>::min();
    // Rounded up: a frame whose start falls inside a nanosecond is due at its end.
    return anchorClock + static_cast<std::int64_t>(std::ceil(offsetNanoseconds));
}

double Timebase::soundPositionAtDeviceFrame(std::int64_t deviceFrame, int sampleRate) const {
    const double anchorFrames = anchorTime.seconds() * sampleRate;
    if (!moving()) return anchorFrames;
    const double clockSeconds = static_cast<double>(deviceFrame) / sampleRate;
    const double anchorSeconds = static_cast<double>(anchorClock) / nanosecondsPerSecond;
    // Device frames before the anchor clock stay at the anchor. Anchor 1 s at clock 0 and rate 2:
    // device frame 48000 at 48 kHz gives (1 + 1 × 2) × 48000 = 144000.
    return (anchorTime.seconds() + std::max(clockSeconds - anchorSeconds, 0.0) * rate) * sampleRate;
}

}  // namespace orv::media::detail
