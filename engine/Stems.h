#pragma once
// Track stems: one audio track mixed to a stereo float CAF file in the "Mix
// Cache" support folder, with every clip's sound chain and the track's pan
// applied but not its level, mute or solo nor the master (those stay live in
// the playback audio mix). A stem is rendered again only when its key — the
// track, the media and nested sequences it plays, the sequence's rate and
// length — changes. Also the stereo CAF writer and the peak reduction that
// the exporter and the transcription driver share.
// Thread: any; the stem table has one lock, held only to look up and store.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/Mixer.h"

namespace orv::Mixer {

inline constexpr std::int64_t peakFrames = 480;  // 10 ms at 48 kHz

// One audio track mixed to a sound file: the file, and the largest absolute
// left and right sample of every 480 frames from the start of the sequence
// (the level meters read entry Int(seconds * 100)).
struct Stem {
    std::filesystem::path url;
    std::vector<float> peaksL, peaksR;
    friend bool operator==(const Stem&, const Stem&) = default;
};

// The track's stem, rendered now unless this run already made one under the
// same key whose file still exists; nothing when the file cannot be written.
std::optional<Stem> stem(const Track& track, const OrvSequence& seq, const Project& project,
                         const MixSources& sources = {});

// 64-bit FNV-1a over the track's JSON (level, mute, solo, lock and name
// neutralised), the media paths and nested sequences its clips play (nested
// media included, down to the depth the mixer hears), and "num/den|frames".
// A track whose settings cannot be encoded gets a key of its own on every
// call, so it is never mistaken for another track's stem.
std::uint64_t stemKey(const Track& track, const OrvSequence& seq, const Project& project);

// Writes interleaved stereo samples as a 48 kHz 32-bit float CAF file,
// replacing any file there; true when the whole file was written.
bool writeCAF(std::span<const float> interleaved, const std::filesystem::path& to);

// Largest absolute left and right sample per `per` frames (at least 1):
// frames / per + 1 entries each.
std::pair<std::vector<float>, std::vector<float>> peaks(std::span<const float> interleaved, std::int64_t per);

}  // namespace orv::Mixer
