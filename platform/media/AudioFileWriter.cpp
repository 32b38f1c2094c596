#include "platform/media/AudioFileWriter.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <bit>
#include <cstring>
#include <memory>

#include "platform/media/FFmpegSupport.h"

namespace orv::media {

using namespace detail;

static_assert(std::endian::native == std::endian::little, "float samples are written as little-endian bytes");

namespace {

struct OutputCloser {
    void operator()(AVFormatContext* context) const {
        if (context->pb) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

void writeCAF(const std::string& target, std::span<const float> samples, int sampleRate) {
    auto fail = [&](int code) {
        throw MediaError(MediaError::Code::write, quotedName(target) + " could not be written: " + errorText(code) + ".");
    };
    AVFormatContext* raw = nullptr;
    int result = avformat_alloc_output_context2(&raw, nullptr, "caf", nullptr);
    if (result < 0 || !raw) fail(result);
    std::unique_ptr<AVFormatContext, OutputCloser> output(raw);

    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (!stream) throw std::bad_alloc();
    AVCodecParameters* parameters = stream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_AUDIO;
    parameters->codec_id = AV_CODEC_ID_PCM_F32LE;
    parameters->sample_rate = sampleRate;
    av_channel_layout_default(&parameters->ch_layout, 2);
    parameters->bits_per_coded_sample = 32;
    parameters->block_align = 8;
    parameters->frame_size = 1;
    stream->time_base = AVRational{1, sampleRate};

    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    result = avio_open2(&output->pb, fileURL(target).c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    av_dict_free(&options);
    if (result < 0) fail(result);
    result = avformat_write_header(output.get(), nullptr);
    if (result < 0) fail(result);

    const std::int64_t frames = static_cast<std::int64_t>(samples.size() / 2);
    constexpr std::int64_t chunkFrames = 1 << 15;
    PacketPtr packet = makePacket();
    for (std::int64_t start = 0; start < frames; start += chunkFrames) {
        const std::int64_t count = std::min(chunkFrames, frames - start);
        result = av_new_packet(packet.get(), static_cast<int>(count * 8));
        if (result < 0) fail(result);
        std::memcpy(packet->data, samples.data() + 2 * start, static_cast<std::size_t>(count * 8));
        packet->pts = packet->dts = start;
        packet->duration = count;
        packet->stream_index = stream->index;
        av_packet_rescale_ts(packet.get(), AVRational{1, sampleRate}, stream->time_base);
        result = av_write_frame(output.get(), packet.get());
        av_packet_unref(packet.get());
        if (result < 0) fail(result);
    }
    result = av_write_trailer(output.get());
    if (result < 0) fail(result);
    if (output->pb->error < 0) fail(output->pb->error);
    result = avio_closep(&output->pb);
    if (result < 0) fail(result);
}

}  // namespace

void writeCAFFloat(const std::string& path, std::span<const float> interleavedStereo, int sampleRate) {
    initFFmpeg();
    if (sampleRate <= 0)
        throw MediaError(MediaError::Code::encode, quotedName(path) + " could not be written: the sample rate must be above 0.");
    writeCAF(path, interleavedStereo, sampleRate);
}

}  // namespace orv::media
