#pragma once
// The arithmetic of program and source playback: frames of the active
// sequence to player times and back, the Source viewer's length of a media
// item, whole frames per second and the J/K/L shuttle rates.
// Pure functions; any thread.
#include <cstdint>

#include "model/Project.h"
#include "platform/media/MediaTime.h"

namespace orv::PlaybackMath {

// Frame f (negative taken as 0) as the time f × den at the time scale num.
// Rates or frames the 32-bit time scale or the 64-bit value cannot hold fall
// back to the nearest time in seconds at a time scale of 600 per second.
media::MediaTime timeOfFrame(std::int64_t frame, FrameRate rate);

// floor(seconds × num / den + 0.000001): a time a millionth of a frame short
// of a boundary counts as the later frame. NaN gives 0; huge values saturate.
std::int64_t frameAt(double seconds, FrameRate rate);
std::int64_t frameAt(const media::MediaTime& time, FrameRate rate);

// One frame's length in seconds, den / num (1/30 s for a rate that is not usable).
double frameSeconds(FrameRate rate);

// round(num / den), halves away from zero: 30 for 30000/1001. At least 1.
std::int64_t wholeFramesPerSecond(FrameRate rate);

// The Source viewer's length of `item` in sequence frames: the media's own
// length (Project::sourceLimit) for movies and sound; five seconds for a
// picture (150 frames at 30000/1001).
std::int64_t sourceLength(const MediaItem& item, FrameRate rate);
inline constexpr std::int64_t pictureSeconds = 5;

// The shuttle: from the current rate, "l" gives 1 or doubles a forward rate
// up to 8; "k" gives 0; any other key ("j") gives -1 or doubles a backward rate
// down to -8. So L L L L L gives 1, 2, 4, 8, 8.
float shuttleRate(float current, char32_t key);
inline constexpr float maxShuttleRate = 8;

}  // namespace orv::PlaybackMath
