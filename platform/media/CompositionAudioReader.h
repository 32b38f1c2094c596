#pragma once
// Reads the sound of one composition track at 48 kHz interleaved stereo
// float: file segments through sample-exact readers (kept between reads, so
// reading on never seeks), silence where the track holds nothing or a file
// cannot be read. A stretched segment is played at its new speed by taking
// the nearest source sample (pitch follows the speed). One reader belongs
// to one thread at a time; the composition is shared.
#include <cstdint>
#include <memory>

#include "platform/media/Composition.h"

namespace orv::media {

class CompositionAudioReader {
public:
    // Throws MediaError::noTrack when the composition has no sound track with that id.
    CompositionAudioReader(std::shared_ptr<const Composition> composition, int trackID);
    ~CompositionAudioReader();
    CompositionAudioReader(const CompositionAudioReader&) = delete;
    CompositionAudioReader& operator=(const CompositionAudioReader&) = delete;

    // Frames [startFrame, startFrame + count) of the composition's time line
    // (frame f at f / 48000 s) into out, which holds 2 × count floats.
    void read(std::int64_t startFrame, std::int64_t count, float* out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace orv::media
