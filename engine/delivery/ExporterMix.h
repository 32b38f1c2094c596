#pragma once
// The sound of an export: the sequence's mix as playback hears it, made
// block after block as the export takes it, so that a sequence of any length
// is mixed in bounded memory; or a failure when some of it could not be
// prepared. A media file whose decoded sound cannot be stored (a full disk,
// an "Audio Cache" that cannot be written to) would be silent in the mix; an
// export never delivers that as if it were the sequence's sound.
#include <cstdint>
#include <functional>
#include <span>

#include "model/Project.h"

namespace orv::Exporter {

// Takes one block of interleaved stereo 48 kHz floats; false stops the sound.
using SoundTake = std::function<bool(std::span<const float> block)>;

// A sound handed over block after block: `frames` frames in all, given to
// `take` in order by `play`, which answers false when `take` stopped it.
// Blocks are valid only during the call and of any size.
struct SoundBlocks {
    std::int64_t frames = 0;
    std::function<bool(const SoundTake& take)> play;

    // A sound already in memory (a trailing odd sample is ignored).
    static SoundBlocks of(std::span<const float> interleaved);
};

// The mix of `sequence`: Mixer::sampleCount frames from its start, mixed as
// it is played. Playing throws ExportError::failed naming the file and the
// reason when some sound could not be prepared ("the sound of "tone.wav"
// could not be prepared: no space left on the disk."), before any block is
// taken. The project and sequence must outlive it.
SoundBlocks sequenceMix(const OrvSequence& sequence, const Project& project);

}  // namespace orv::Exporter
