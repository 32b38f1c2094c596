#pragma once
// The sound of an export: the sequence's mix as playback hears it, or a
// failure when some of it could not be prepared. A media file whose decoded
// sound cannot be stored (a full disk, an "Audio Cache" that cannot be
// written to) would be silent in the mix; an export never delivers that as
// if it were the sequence's sound.
#include <vector>

#include "model/Project.h"

namespace orv::Exporter {

// The whole mix of `sequence`: 48 kHz interleaved stereo floats from its
// start, Mixer::sampleCount frames. Throws ExportError::failed naming the
// file and the reason: "the sound of "tone.wav" could not be prepared: no
// space left on the disk."
std::vector<float> sequenceMix(const OrvSequence& sequence, const Project& project);

}  // namespace orv::Exporter
