#pragma once
// Internal helpers of the media layer: owning handles for FFmpeg objects,
// opening local files through the `file` protocol only, and error texts.
// Not for use outside platform/media.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <optional>
#include <string>

#include "platform/media/Asset.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PixelBuffer.h"

namespace orv::media::detail {

// Quietens FFmpeg's own logging once per process (our errors carry the text).
void initFFmpeg();

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameCloser {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketCloser {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct SwsCloser {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct SwrCloser {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;
using SwsPtr = std::unique_ptr<SwsContext, SwsCloser>;
using SwrPtr = std::unique_ptr<SwrContext, SwrCloser>;

FramePtr makeFrame();
PacketPtr makePacket();

// A BGRA or RGBA frame over a picture's own pixels (no copy), for the
// scaler to read or write; the picture must outlive it.
FramePtr frameOver(const PixelBuffer& picture);

// FFmpeg's description of an AVERROR code; its bare -1 (a failure without a
// code) reads as FFmpeg's "Unknown error occurred", not as a system error.
std::string errorText(int code);

// The last component of a path, for messages.
std::string fileName(const std::string& path);

// Quoted file name for the start of a message: "clip.mov"
std::string quotedName(const std::string& path);

// "file:" + path, so that a path with a colon is never read as a protocol.
std::string fileURL(const std::string& path);

// Opens a local media file for reading: `file` protocol only, media demuxers
// only (no playlists or concat lists that could pull in other files), stream
// information read. Throws MediaError::cannotOpen with the reason.
InputPtr openInput(const std::string& path);

// Opens a decoder for a stream. threads: 0 = as many as the CPU affinity
// allows; above 0 at most that many, or exactly that many with `exactThreads`.
// Throws MediaError::decode when the codec is missing or refuses to open.
CodecPtr openDecoder(const AVFormatContext* format, int streamIndex, int threads, const std::string& path,
                     bool exactThreads = false);

// Stream timestamps as exact media times. AV_NOPTS_VALUE gives an invalid time.
MediaTime timeFromStream(std::int64_t timestamp, AVRational timeBase);
// A media time in a stream's time base, rounded as asked.
std::int64_t streamTimestamp(const MediaTime& time, AVRational timeBase, MediaTime::Rounding rounding);

// The track a stream stands for; none for streams that are neither picture
// nor sound (and for cover pictures).
std::optional<AssetTrack> describeStream(const AVFormatContext* input, unsigned index);

}  // namespace orv::media::detail
