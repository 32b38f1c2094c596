/*
 * Converts sequence frames to player times and seconds to frames, and derives lengths and shuttle
 * steps. A rate whose numerator or denominator is not positive is treated as 30 frames per second.
 */
#include "editor/PlaybackMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/Numeric.h"

namespace orv::PlaybackMath {

namespace {

constexpr double frameSlack = 0.000001;

bool usable(FrameRate rate) { return rate.num > 0 && rate.den > 0; }

double framesPerSecond(FrameRate rate) {
    return usable(rate) ? static_cast<double>(rate.num) / static_cast<double>(rate.den) : 30.0;
}

}  // namespace

media::MediaTime timeOfFrame(std::int64_t frame, FrameRate rate) {
    frame = std::max<std::int64_t>(frame, 0);
    std::int64_t value = 0;
    // Exact path: at 30000/1001, frame 30 is 30 × 1001 = 30030 at time scale 30000, which is 1.001
    // s. A numerator above the 32-bit range or an overflowing product uses the seconds path.
    if (rate.num > 0 && rate.num <= std::numeric_limits<std::int32_t>::max() && rate.den > 0 &&
        !__builtin_mul_overflow(frame, rate.den, &value))
        return media::MediaTime(value, static_cast<std::int32_t>(rate.num));
    return media::MediaTime::fromSeconds(static_cast<double>(frame) / framesPerSecond(rate), 600);
}

std::int64_t frameAt(double seconds, FrameRate rate) {
    // An unusable rate counts 30 frames per second, so 1.5 s is frame 45.
    if (!usable(rate)) return floorToInt64(seconds * framesPerSecond(rate) + frameSlack);
    return floorToInt64(seconds * static_cast<double>(rate.num) / static_cast<double>(rate.den) + frameSlack);
}

std::int64_t frameAt(const media::MediaTime& time, FrameRate rate) {
    if (!time.isNumeric()) return 0;
    return frameAt(time.seconds(), rate);
}

double frameSeconds(FrameRate rate) { return 1.0 / framesPerSecond(rate); }

std::int64_t wholeFramesPerSecond(FrameRate rate) {
    // A rate below 0.5 frames per second would round to 0, so the result is held at 1.
    return std::max<std::int64_t>(roundHalfAway(framesPerSecond(rate)), 1);
}

std::int64_t sourceLength(const MediaItem& item, FrameRate rate) {
    if (auto limit = Project::sourceLimit(item, rate)) return *limit;
    // With no limit from sourceLimit, the length is pictureSeconds of whole frames.
    return wholeFramesPerSecond(rate) * pictureSeconds;
}

float shuttleRate(float current, char32_t key) {
    if (key == U'k') return 0;
    // A reversal does not slow down step by step: from -4, "l" jumps straight to 1.
    if (key == U'l') return current > 0 ? std::min(2 * current, maxShuttleRate) : 1.0f;
    return current < 0 ? std::max(2 * current, -maxShuttleRate) : -1.0f;
}

}  // namespace orv::PlaybackMath
