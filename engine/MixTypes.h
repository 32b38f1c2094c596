#pragma once
// What the mixer and its insides (MixerRender) share: where media sound comes
// from, the sample clock and the limits of a render, and the calls a long
// render asks and feeds. 48000 frames per second, interleaved stereo 32-bit
// float, whatever a sequence's sampleRate says.
// Thread: value types and constants; MixSources is called from several mixing threads at once.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "engine/AudioCache.h"
#include "model/Project.h"

namespace orv {

// Where the mixer takes the sound of media items from. Without a function it
// asks AudioCache::shared() for the item's path (never its proxy or reversed
// copy). Tests and tools may hand in sources of their own; the function is
// called from several threads at once.
struct MixSources {
    std::function<PCMSourcePtr(const MediaItem&)> media;
    // Told, from any of the mixing threads, why an item's decoded sound could
    // not be stored, in the user's words (its clips are then silent in this mix).
    std::function<void(const MediaItem& item, const std::string& problem)> notStored = {};
    // `stop` is asked while a file is decoded the first time; once it answers
    // true the decoding ends and the item gives no sound.
    PCMSourcePtr mediaSource(const MediaItem& item, const std::function<bool()>& stop = {}) const;
};

namespace Mixer {

inline constexpr std::int64_t sampleRate = 48000;

// Asked between blocks of a long render (per clip, per stretch of samples);
// once it answers true the render stops where it is. Empty: never stops.
using StopCheck = std::function<bool()>;
// Takes one block of a streamed render: 2 * frames interleaved stereo floats
// of the timeline from sample `from`, blocks in order, valid only during the
// call. False ends the render.
using BlockSink = std::function<bool(std::span<const float> samples, std::int64_t from)>;
// The longest block a streamed render holds: a minute of sound (23 MB of
// stereo floats), whatever the length of the sequence.
inline constexpr std::int64_t longestBlockFrames = 60 * sampleRate;
// Nested sequences heard below the sequence being mixed.
inline constexpr int maxNestingDepth = 8;
// Per top-level mix, nested sequences rendered beyond these limits count as
// silent, so a project that nests a sequence in itself many times over
// cannot stall a mix or an export.
inline constexpr std::int64_t nestedRenderLimit = 4096;
inline constexpr std::int64_t nestedFrameLimit = std::int64_t{1} << 32;  // about 24.8 hours at 48 kHz

// A timeline frame's sample position: den * frames / num * 48000, rounded half away from zero.
std::int64_t samplePosition(FrameRate rate, std::int64_t frames);

// Length of a sequence in samples at 48 kHz; an empty sequence counts as one frame.
std::int64_t sampleCount(const OrvSequence& seq);

}  // namespace Mixer

}  // namespace orv
