#pragma once
// Level meters read from the peaks of the track stems the last playback build
// rendered (one peak per 10 ms from the sequence's start), and the size of the
// picture the scopes measure. Pure functions; any thread.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "engine/Stems.h"
#include "model/Project.h"

namespace orv {

// A left and right level, linear amplitude (1.0 = full scale).
struct LevelPair {
    float left = 0;
    float right = 0;
    friend bool operator==(const LevelPair&, const LevelPair&) = default;
};

using TrackLevels = std::unordered_map<Uuid, LevelPair>;  // by audio track id

struct MeterReading {
    TrackLevels tracks;
    LevelPair master;
    friend bool operator==(const MeterReading&, const MeterReading&) = default;
};

namespace Meters {

inline constexpr double intervalSeconds = 0.04;
inline constexpr double peaksPerSecond = 100;
inline constexpr float masterCap = 1.2f;

// The stem peak shown at a playback time: the whole part of seconds × 100, at least 0.
std::size_t peakIndex(double seconds);

// Every audio track with a stem long enough gets its peaks times its gain:
// 0 when muted or when another track is soloed and it is not, else
// 10^(volumeDB / 20). Tracks without a stem, or past its end, get no entry.
// The master is the sum of the track levels times 10^(masterDB / 20), held at
// masterCap on each side; track levels are not capped.
MeterReading read(const OrvSequence& seq, const std::unordered_map<Uuid, Mixer::Stem>& stems, double seconds);

}  // namespace Meters

namespace ScopePicture {

inline constexpr int width = 320;  // pixels, whatever the frame size
inline constexpr int columns = 240;  // waveform columns
inline constexpr double retryDelaySeconds = 0.3;
inline constexpr int retryLimit = 5;  // the retry that reaches it does nothing: at most 4

// The height of the scaled picture of a frame of w × h pixels:
// max(whole part of h × 320 / max(w, 1), 1); 180 for 1920 × 1080.
int height(int frameWidth, int frameHeight);

}  // namespace ScopePicture

}  // namespace orv
