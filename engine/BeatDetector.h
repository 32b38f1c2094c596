#pragma once
// Beats in a piece of sound: the moments where the loudness of a 512-frame
// window jumps well above the level of the second before (energy onsets; no
// tempo model, no filtering, no look-ahead).
// Thread: pure; any thread.
#include <span>
#include <vector>

namespace orv::BeatDetector {

// Beat times in seconds from the buffer's first frame, strictly ascending,
// each a whole multiple of 512 / 48000 s. `samples` is interleaved stereo at
// 48000 Hz (a trailing unpaired sample is ignored); beats closer than
// `minGapSeconds` to the last reported one are dropped.
std::vector<double> beats(std::span<const float> samples, double minGapSeconds);

}  // namespace orv::BeatDetector
