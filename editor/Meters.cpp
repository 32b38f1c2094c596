/*
 * Turns the stem peak arrays into per-track and master levels, and scales a frame to the scope
 * picture's fixed width.
 */
#include "editor/Meters.h"

#include <algorithm>
#include <cmath>

#include "model/Numeric.h"

namespace orv {

std::size_t Meters::peakIndex(double seconds) {
    // Example: 1.234 s gives 123.4, which truncates to peak 123; negative times clamp to peak 0.
    return static_cast<std::size_t>(std::max<std::int64_t>(truncToInt64(seconds * peaksPerSecond), 0));
}

MeterReading Meters::read(const OrvSequence& seq, const std::unordered_map<Uuid, Mixer::Stem>& stems, double seconds) {
    const std::size_t index = peakIndex(seconds);
    // Solo is found once over all tracks, so one soloed track silences every track that is not
    // soloed.
    const bool anySolo = std::any_of(seq.audio.begin(), seq.audio.end(), [](const Track& t) { return t.solo; });
    const double master = std::pow(10.0, seq.masterDB / 20);
    MeterReading reading;
    double sumLeft = 0, sumRight = 0;
    for (const Track& track : seq.audio) {
        auto stem = stems.find(track.id);
        // Both channels must reach the index; a stem that is too short on either side leaves the
        // track out of the reading and out of the master sum.
        if (stem == stems.end() || index >= stem->second.peaksL.size() || index >= stem->second.peaksR.size()) continue;
        const bool silent = track.muted || (anySolo && !track.solo);
        const double gain = silent ? 0.0 : std::pow(10.0, track.volumeDB / 20);
        const LevelPair level{static_cast<float>(gain * stem->second.peaksL[index]),
                              static_cast<float>(gain * stem->second.peaksR[index])};
        reading.tracks[track.id] = level;
        sumLeft += level.left;
        sumRight += level.right;
    }
    // Example: two tracks at 0.7 with masterDB 0 sum to 1.4, shown as 1.2 on that side.
    reading.master = LevelPair{std::min(static_cast<float>(sumLeft * master), masterCap),
                               std::min(static_cast<float>(sumRight * master), masterCap)};
    return reading;
}

int ScopePicture::height(int frameWidth, int frameHeight) {
    // Example: 1080 × 320 / 1920 = 180; a width of 0 or less divides by 1.
    const double scaled = static_cast<double>(frameHeight) * width / std::max(frameWidth, 1);
    return static_cast<int>(std::max<std::int64_t>(truncToInt64(scaled), 1));
}

}  // namespace orv
