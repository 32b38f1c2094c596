#pragma once
// The sound mixer: renders a sequence's audio tracks, each clip through its
// sound chain (speed, ramps, reverse, transition overlaps, equaliser, gate,
// compressor, volume and pan keys, fades, crossfades), then track pan, level,
// solo and mute and the master level. 48000 frames per second, interleaved
// stereo 32-bit float, whatever the sequence's sampleRate says.
// Thread: stateless apart from the shared decoded-audio cache; any thread,
// several at a time. The summing order is fixed, so a mix is the same on any
// number of threads. The sources, the sample clock and the render limits are
// in MixTypes.h.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/MixTypes.h"
#include "engine/MixerEffects.h"
#include "model/Project.h"

namespace orv {

namespace Mixer {

// Mixes `count` frames from sample `from` of the sequence's audio tracks:
// 2 * count interleaved stereo floats. depth is the nesting level (0 at the top).
std::vector<float> renderMix(const OrvSequence& seq, const Project& project, std::int64_t from,
                             std::int64_t count, int depth = 0, const MixSources& sources = {});

// Adds one clip's sound to `into`, which covers timeline samples
// from ... from + count - 1 (2 * count floats). prev and next are the clip's
// neighbours in its track's list, or null.
void addClip(const Clip& clip, const Clip* prev, const Clip* next, const OrvSequence& seq,
             const Project& project, std::span<float> into, std::int64_t from, std::int64_t count,
             int depth = 0, const MixSources& sources = {});

// The sound a clip plays: its media item's decoded file, or the whole mix of
// its nested sequence (made afresh); null for titles, colours, missing items
// or sequences and nesting at depth 8 or more.
PCMSourcePtr source(const Clip& clip, const Project& project, int depth = 0, const MixSources& sources = {});

// Equalises interleaved stereo samples in place with ten band gains in dB.
void applyEQ(std::span<const double> gainsDB, std::span<float> stereo);

// Peak level in dB (floor 1e-9, so silence is -180 dB) of interleaved stereo
// frames [from, to), to = the end when absent. The range is clamped to the
// samples; values that are not numbers are passed over.
double peakDB(std::span<const float> stereo, std::int64_t from = 0, std::optional<std::int64_t> to = std::nullopt);

// One track mixed to stereo with its clips' sound chains and its pan, nothing
// else of the track applied (the body of a stem). 2 * count floats.
std::vector<float> renderTrack(const Track& track, const OrvSequence& seq, const Project& project,
                               std::int64_t from, std::int64_t count, const MixSources& sources = {});

// renderMix and renderTrack (at nesting depth 0) made block after block into
// `take`, so a sequence of any length is mixed in bounded memory: blocks of
// `blockFrames` (0: the mixer's choice, at most longestBlockFrames), each
// clip's effects carrying their state from block to block, so the samples
// equal the whole render's bit for bit. Nested sequences are still mixed
// whole as the sound of their clips. False when `stop` or `take` ended it.
bool streamMix(const OrvSequence& seq, const Project& project, std::int64_t from, std::int64_t count,
               const BlockSink& take, const MixSources& sources = {}, std::int64_t blockFrames = 0,
               const StopCheck& stop = {});
bool streamTrack(const Track& track, const OrvSequence& seq, const Project& project, std::int64_t from,
                 std::int64_t count, const BlockSink& take, const MixSources& sources = {},
                 std::int64_t blockFrames = 0, const StopCheck& stop = {});

}  // namespace Mixer

}  // namespace orv
