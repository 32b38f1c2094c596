#pragma once
// Whole-file and ranged decoding of a file's first sound track to the sound
// format of the whole editor: 48 000 Hz, interleaved stereo 32-bit float.
// Mono is duplicated to both sides; more than two channels are mixed down.
// Starts are sample-exact (encoder priming, such as AAC's, is removed).
// Stateless; callable from any thread.
#include <cstdint>
#include <string>
#include <vector>

namespace orv::media {

inline constexpr int soundSampleRate = 48000;

struct DecodedAudio {
    std::vector<float> samples;  // interleaved stereo: L0 R0 L1 R1 ...
    std::int64_t frames = 0;     // samples.size() / 2
};

// The whole sound track. Throws MediaError: cannotOpen, noTrack (no sound
// track), decode (damaged data or a read that stops before the end).
DecodedAudio decodeAudio(const std::string& path);

// startSeconds ... startSeconds + durationSeconds of the track, counted from
// its first sample (where whole-track decoding starts), as round(start × 48000)
// and round(duration × 48000) frames; fewer frames when the track ends first.
// Times before the first sample are silence.
DecodedAudio decodeAudio(const std::string& path, double startSeconds, double durationSeconds);

}  // namespace orv::media
