#pragma once
// Converts the editor's sound (48 kHz interleaved stereo 32-bit float) to
// another rate and channel count as signed 16-bit samples, piece by piece
// (FFmpeg's resampler; its filter state carries over between pieces).
// Used where a consumer wants a fixed format of its own (speech recognition:
// 16 kHz mono). One converter belongs to one thread at a time.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace orv::media {

class SoundResampler {
public:
    // outChannels 1 (left and right averaged) or 2. Throws MediaError::unsupported
    // for a rate or channel count it cannot make.
    SoundResampler(int outSampleRate, int outChannels);
    ~SoundResampler();
    SoundResampler(const SoundResampler&) = delete;
    SoundResampler& operator=(const SoundResampler&) = delete;

    // Appends to `out` the samples (interleaved) converted from these frames so
    // far; a few are held back by the filter until later input or flush().
    void convert(std::span<const float> interleavedStereo, std::vector<std::int16_t>& out);
    // Appends what the filter still holds, at the end of the sound.
    void flush(std::vector<std::int16_t>& out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace orv::media
