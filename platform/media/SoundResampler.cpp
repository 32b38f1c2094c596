/*
 * Drives one FFmpeg SwrContext, set up in the constructor for stereo float input at
 * soundSampleRate and packed 16-bit output at the asked rate and channel count. convert feeds it
 * in bounded chunks and flush drains it. Both go through run, which appends to the caller's
 * vector, so the filter's held samples carry over from call to call.
 */
#include "platform/media/SoundResampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "platform/media/AudioDecode.h"
#include "platform/media/FFmpegSupport.h"

namespace orv::media {

using namespace detail;

struct SoundResampler::State {
    SwrPtr resampler;
    int channels = 1;
};

SoundResampler::SoundResampler(int outSampleRate, int outChannels) : state_(std::make_unique<State>()) {
    if (outSampleRate <= 0 || (outChannels != 1 && outChannels != 2))
        throw MediaError(MediaError::Code::unsupported, "The sound cannot be converted to that format.");
    state_->channels = outChannels;
    AVChannelLayout inLayout = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, outChannels);
    SwrContext* raw = nullptr;
    int result = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, outSampleRate, &inLayout, AV_SAMPLE_FMT_FLT,
                                     soundSampleRate, 0, nullptr);
    // The context is owned before any result is checked, so it is freed when a later step throws.
    state_->resampler.reset(raw);
    if (result >= 0 && outChannels == 1) {
        // Mono as the plain average of left and right (FFmpeg's default would
        // take each at -3 dB and renormalise).
        const double matrix[2] = {0.5, 0.5};
        // This must come before swr_init, which fixes the mixing: a full-scale left with a silent
        // right comes out at half scale.
        result = swr_set_matrix(raw, matrix, 2);
    }
    if (result >= 0) result = swr_init(raw);
    av_channel_layout_uninit(&outLayout);
    if (result < 0)
        throw MediaError(MediaError::Code::unsupported, "The sound converter could not start: " + errorText(result) + ".");
}

SoundResampler::~SoundResampler() = default;

namespace {

void run(SwrContext* resampler, int channels, const float* input, int inFrames, std::vector<std::int16_t>& out) {
    // This is an upper bound on output frames for this input plus what the filter holds. out grows
    // by it, then shrinks to what swr_convert produced; 4800 frames going to 16 kHz mono keep near
    // 1600 samples.
    const int capacity = swr_get_out_samples(resampler, inFrames);
    if (capacity <= 0) return;
    const std::size_t before = out.size();
    out.resize(before + static_cast<std::size_t>(capacity) * static_cast<std::size_t>(channels));
    auto* target = reinterpret_cast<std::uint8_t*>(out.data() + before);
    const auto* source = reinterpret_cast<const std::uint8_t*>(input);
    // A null input with 0 frames makes the resampler drain what it holds, which is how flush
    // works.
    const int produced = swr_convert(resampler, &target, capacity, input ? &source : nullptr, inFrames);
    if (produced < 0) {
        // On failure out returns to its old size, so nothing half-converted is appended.
        out.resize(before);
        throw MediaError(MediaError::Code::decode, "The sound could not be converted: " + errorText(produced) + ".");
    }
    out.resize(before + static_cast<std::size_t>(produced) * static_cast<std::size_t>(channels));
}

}  // namespace

void SoundResampler::convert(std::span<const float> interleavedStereo, std::vector<std::int16_t>& out) {
    // Chunks of 65536 frames keep each count within int for swr_convert. An odd trailing float is
    // dropped by the division, and empty input converts nothing.
    constexpr std::size_t chunkFrames = 1 << 16;
    const std::size_t frames = interleavedStereo.size() / 2;
    for (std::size_t first = 0; first < frames; first += chunkFrames) {
        const std::size_t count = std::min(chunkFrames, frames - first);
        run(state_->resampler.get(), state_->channels, interleavedStereo.data() + 2 * first, static_cast<int>(count), out);
    }
}

void SoundResampler::flush(std::vector<std::int16_t>& out) {
    run(state_->resampler.get(), state_->channels, nullptr, 0, out);
}

}  // namespace orv::media
