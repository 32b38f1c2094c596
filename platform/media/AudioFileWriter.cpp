/*
 * Writes interleaved stereo 32-bit float samples into a CAF file through FFmpeg's muxer, with no
 * encoding step. The constructor creates the file and writes the header. append copies samples
 * into packets whose timestamps continue from the frames already written, and finish writes the
 * trailer and closes the file. Any failure in append or finish drops the output, so every later
 * call throws. writeCAFFloat runs the three steps once.
 */
#include "platform/media/AudioFileWriter.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "platform/media/FFmpegSupport.h"
#include "platform/media/MediaError.h"

namespace orv::media {

using namespace detail;

// Samples are copied byte for byte into pcm_f32le packets, which is only correct when the host's
// floats are already little-endian.
static_assert(std::endian::native == std::endian::little, "float samples are written as little-endian bytes");

namespace {

// The file handle is closed only if it was opened, because the constructor can throw between
// allocating the context and calling avio_open2.
struct OutputCloser {
    void operator()(AVFormatContext* context) const {
        if (context->pb) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

// Frames per packet: the file's bytes do not depend on it.
constexpr std::int64_t packetFrames = 1 << 15;

}  // namespace

// Keeping everything FFmpeg-side in one object lets a failure drop it in one reset. Destroying it
// without finish closes the file without writing the trailer.
struct CAFFloatWriter::Output {
    std::unique_ptr<AVFormatContext, OutputCloser> context;
    AVStream* stream = nullptr;
    PacketPtr packet;
};

CAFFloatWriter::CAFFloatWriter(const std::string& path, int sampleRate) : path_(path), sampleRate_(sampleRate) {
    initFFmpeg();
    // The rate is checked before anything is created, so a bad rate leaves no file behind.
    if (sampleRate <= 0)
        throw MediaError(MediaError::Code::encode, quotedName(path) + " could not be written: the sample rate must be above 0.");
    // Once output owns the context, a throw frees the context and closes any file already opened.
    auto fail = [&](int code) {
        throw MediaError(MediaError::Code::write, quotedName(path_) + " could not be written: " + errorText(code) + ".");
    };
    AVFormatContext* raw = nullptr;
    int result = avformat_alloc_output_context2(&raw, nullptr, "caf", nullptr);
    if (result < 0 || !raw) fail(result);
    auto output = std::make_unique<Output>();
    output->context.reset(raw);

    AVStream* stream = avformat_new_stream(raw, nullptr);
    if (!stream) throw std::bad_alloc();
    AVCodecParameters* parameters = stream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_AUDIO;
    parameters->codec_id = AV_CODEC_ID_PCM_F32LE;
    parameters->sample_rate = sampleRate;
    av_channel_layout_default(&parameters->ch_layout, 2);
    parameters->bits_per_coded_sample = 32;
    // Two channels of 4-byte floats make 8 bytes per frame. With one frame per packet unit,
    // durations are counted in frames.
    parameters->block_align = 8;
    parameters->frame_size = 1;
    // The muxer may change this time base when the header is written, which is why append rescales
    // each packet from 1/sampleRate.
    stream->time_base = AVRational{1, sampleRate};
    output->stream = stream;

    AVDictionary* options = nullptr;
    // Only the file protocol is allowed, so the path is opened as a local file.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    result = avio_open2(&raw->pb, fileURL(path).c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    av_dict_free(&options);
    if (result < 0) fail(result);
    result = avformat_write_header(raw, nullptr);
    if (result < 0) fail(result);
    output->packet = makePacket();
    output_ = std::move(output);
}

CAFFloatWriter::~CAFFloatWriter() = default;

void CAFFloatWriter::append(std::span<const float> interleavedStereo) {
    auto fail = [&](int code) {
        output_.reset();  // closed: nothing more is written
        throw MediaError(MediaError::Code::write, quotedName(path_) + " could not be written: " + errorText(code) + ".");
    };
    if (!output_) fail(AVERROR(EINVAL));
    AVFormatContext* context = output_->context.get();
    AVPacket* packet = output_->packet.get();
    // A trailing odd float is dropped. For example, 100000 frames go out as packets of 32768,
    // 32768, 32768 and 1696 frames, each count × 8 bytes long.
    const std::int64_t frames = static_cast<std::int64_t>(interleavedStereo.size() / 2);
    for (std::int64_t start = 0; start < frames; start += packetFrames) {
        const std::int64_t count = std::min(packetFrames, frames - start);
        int result = av_new_packet(packet, static_cast<int>(count * 8));
        if (result < 0) fail(result);
        std::memcpy(packet->data, interleavedStereo.data() + 2 * start, static_cast<std::size_t>(count * 8));
        // Timestamps continue from the frames written by earlier calls, so several appends form
        // one unbroken timeline.
        packet->pts = packet->dts = frames_;
        packet->duration = count;
        packet->stream_index = output_->stream->index;
        av_packet_rescale_ts(packet, AVRational{1, sampleRate_}, output_->stream->time_base);
        result = av_write_frame(context, packet);
        av_packet_unref(packet);
        if (result < 0) fail(result);
        // Buffered write errors may surface only in the I/O context, so it is checked after every
        // packet. frames_ advances only once the packet has been written.
        if (context->pb->error < 0) fail(context->pb->error);
        frames_ += count;
    }
}

void CAFFloatWriter::finish() {
    auto fail = [&](int code) {
        output_.reset();
        throw MediaError(MediaError::Code::write, quotedName(path_) + " could not be written: " + errorText(code) + ".");
    };
    if (!output_) fail(AVERROR(EINVAL));
    AVFormatContext* context = output_->context.get();
    int result = av_write_trailer(context);
    if (result < 0) fail(result);
    if (context->pb->error < 0) fail(context->pb->error);
    // Closing flushes the buffer and can itself fail. Resetting output_ afterwards makes a second
    // finish or a later append throw.
    result = avio_closep(&context->pb);
    if (result < 0) fail(result);
    output_.reset();
}

void writeCAFFloat(const std::string& path, std::span<const float> interleavedStereo, int sampleRate) {
    CAFFloatWriter writer(path, sampleRate);
    writer.append(interleavedStereo);
    writer.finish();
}

}  // namespace orv::media
