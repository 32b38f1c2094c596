/*
 * Wraps FFmpeg for the media layer: it quietens FFmpeg's logging once, allocates frames and
 * packets that throw rather than return null, opens local files and their decoders with each
 * failure raised as a MediaError naming the file, and converts between stream timestamps and
 * MediaTime. openInput comes first, and openDecoder reads the stream parameters from the format
 * context it returns. Both time conversions widen to 128 bits, so a 64-bit timestamp times a time
 * base is checked before it could overflow.
 */
#include "platform/media/FFmpegSupport.h"

#include "platform/media/Threads.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <filesystem>
#include <mutex>
#include <system_error>

namespace orv::media::detail {

namespace {

// Demuxers of the file types the editor imports and writes. Anything else
// (playlists, concat lists, image sequences) is refused, so a file can never
// make the reader open other files.
constexpr const char* mediaDemuxers = "mov,mp4,m4a,3gp,3g2,mj2,wav,aiff,mp3,aac,caf,w64";

}  // namespace

void initFFmpeg() {
    // call_once lets concurrent first calls from several threads set the level exactly once;
    // openInput calls this before every open.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

FramePtr makeFrame() {
    FramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    return frame;
}

namespace {
// The pixels belong to the PixelBuffer, so the free callback of the AVBuffer wrapping them does
// nothing.
void noFree(void*, std::uint8_t*) {}
}  // namespace

FramePtr frameOver(const PixelBuffer& picture) {
    FramePtr frame = makeFrame();
    frame->format = picture.format == PixelFormat::rgba8 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_BGRA;
    frame->width = picture.width;
    frame->height = picture.height;
    frame->data[0] = picture.data();
    frame->linesize[0] = picture.bytesPerRow;
    // Wrapping the pixels in an AVBuffer makes the frame reference-counted without a copy; freeing
    // the frame then runs noFree and leaves the picture's memory alone.
    frame->buf[0] = av_buffer_create(picture.data(), static_cast<int>(picture.byteCount()), noFree, nullptr, 0);
    if (!frame->buf[0]) throw std::bad_alloc();
    return frame;
}

PacketPtr makePacket() {
    PacketPtr packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    return packet;
}

std::string errorText(int code) {
    // FFmpeg returns a bare -1 where it has no code for a failure (a seek in a
    // damaged index, for one). That is also AVERROR(EPERM), which av_strerror
    // would read as the system's "Operation not permitted": a false reason.
    if (code == -1) code = AVERROR_UNKNOWN;
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, buffer, sizeof buffer) < 0) return "error " + std::to_string(code);
    return buffer;
}

std::string fileName(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    // A path ending in a separator, such as "/clips/", has an empty file name, so the whole path
    // is shown instead.
    return name.empty() ? path : name;
}

std::string quotedName(const std::string& path) {
    std::string text(1, '"');
    text += fileName(path);
    text += '"';
    return text;
}

std::string fileURL(const std::string& path) { return "file:" + path; }

InputPtr openInput(const std::string& path) {
    initFFmpeg();
    std::error_code error;
    // The non-throwing status lets a missing or unreadable path get its own message before FFmpeg
    // is asked.
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        throw MediaError(MediaError::Code::cannotOpen, quotedName(path) + " could not be opened: the file does not exist.");
    if (!std::filesystem::is_regular_file(status))
        throw MediaError(MediaError::Code::cannotOpen, quotedName(path) + " could not be opened: it is not a file.");

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) throw std::bad_alloc();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", mediaDemuxers, 0);
    const int opened = avformat_open_input(&raw, fileURL(path).c_str(), nullptr, &options);
    // avformat_open_input leaves in the dictionary only the options it did not use; the dictionary
    // is freed whether the open worked or not.
    av_dict_free(&options);
    if (opened < 0)  // avformat_open_input frees the context on failure
        throw MediaError(MediaError::Code::cannotOpen,
                         quotedName(path) + " could not be opened: " + errorText(opened) + ".");
    // The context is wrapped only after a successful open: on failure it is already freed, and an
    // owning handle would free it again.
    InputPtr input(raw);
    const int found = avformat_find_stream_info(input.get(), nullptr);
    if (found < 0)
        throw MediaError(MediaError::Code::cannotOpen,
                         quotedName(path) + " could not be read: " + errorText(found) + ".");
    return input;
}

CodecPtr openDecoder(const AVFormatContext* format, int streamIndex, int threads, const std::string& path,
                     bool exactThreads) {
    const AVStream* stream = format->streams[streamIndex];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        throw MediaError(MediaError::Code::decode,
                         quotedName(path) + " uses a format this system cannot decode (" +
                             avcodec_get_name(stream->codecpar->codec_id) + ").");
    CodecPtr codec(avcodec_alloc_context3(decoder));
    if (!codec) throw std::bad_alloc();
    int result = avcodec_parameters_to_context(codec.get(), stream->codecpar);
    if (result >= 0) {
        // Gives the decoder the stream's time base, so the timestamps on its frames stay in packet
        // units.
        codec->pkt_timebase = stream->time_base;
        if (exactThreads && threads > 0) {
            codec->thread_count = threads;
            codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            codec->thread_count = decoderThreads(threads, stream->codecpar->height);
            codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        } else {
            codec->thread_count = poolThreads(threads);
        }
        result = avcodec_open2(codec.get(), decoder, nullptr);
    }
    if (result < 0)
        throw MediaError(MediaError::Code::decode,
                         quotedName(path) + " could not be decoded: " + errorText(result) + ".");
    return codec;
}

MediaTime timeFromStream(std::int64_t timestamp, AVRational timeBase) {
    // A missing timestamp or a non-positive time base gives an invalid time instead of a division
    // by zero.
    if (timestamp == AV_NOPTS_VALUE || timeBase.den <= 0 || timeBase.num <= 0) return MediaTime::invalid();
    if (timeBase.num == 1) return MediaTime(timestamp, timeBase.den);
    // value × num / den: keep the timescale and scale the value when it fits.
    const __int128 value = static_cast<__int128>(timestamp) * timeBase.num;
    // E.g. timestamp 3 in time base 1001/30000 becomes 3003/30000. A product beyond 64 bits goes
    // through double seconds instead, which is close but no longer exact.
    if (value <= INT64_MAX && value >= INT64_MIN) return MediaTime(static_cast<std::int64_t>(value), timeBase.den);
    return MediaTime::fromSeconds(static_cast<double>(timestamp) * av_q2d(timeBase), timeBase.den);
}

std::int64_t streamTimestamp(const MediaTime& time, AVRational timeBase, MediaTime::Rounding rounding) {
    // AV_NOPTS_VALUE is FFmpeg's marker for no timestamp.
    if (!time.isNumeric() || timeBase.num <= 0 || timeBase.den <= 0) return AV_NOPTS_VALUE;
    // time.value / time.timescale seconds = ts × num / den  →  ts = value × den / (timescale × num)
    const __int128 numerator = static_cast<__int128>(time.value) * timeBase.den;
    const __int128 denominator = static_cast<__int128>(time.timescale) * timeBase.num;
    // Division truncates toward zero and the remainder takes the numerator's sign, so the switch
    // only nudges the quotient. E.g. 1/3 s in time base 1/1000: 1000 / 3 is 333 remainder 1;
    // halfAwayFromZero keeps 333 (2 < 3), and towardPositiveInfinity gives 334.
    __int128 quotient = numerator / denominator;
    const __int128 remainder = numerator % denominator;
    if (remainder != 0) {
        const bool negative = numerator < 0;
        switch (rounding) {
            case MediaTime::Rounding::towardZero: break;
            case MediaTime::Rounding::awayFromZero: quotient += negative ? -1 : 1; break;
            case MediaTime::Rounding::towardNegativeInfinity: if (negative) quotient -= 1; break;
            case MediaTime::Rounding::towardPositiveInfinity: if (!negative) quotient += 1; break;
            case MediaTime::Rounding::halfAwayFromZero:
                if ((remainder < 0 ? -remainder : remainder) * 2 >= denominator) quotient += negative ? -1 : 1;
                break;
        }
    }
    if (quotient > INT64_MAX) return INT64_MAX;
    // The floor is INT64_MIN + 1 because INT64_MIN is AV_NOPTS_VALUE and would read as no
    // timestamp.
    if (quotient < INT64_MIN + 1) return INT64_MIN + 1;
    return static_cast<std::int64_t>(quotient);
}

}  // namespace orv::media::detail
