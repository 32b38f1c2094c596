#pragma once
// Frame-exact reading of one video track of a file, converted to 8-bit BGRA
// (or RGBA). The frame "at" a time is the one whose presentation interval
// [pts, next pts) contains it. Sequential requests decode forward without
// seeking; a request behind the current frame, or past the next key frame,
// seeks to the nearest key frame before it (from a key-frame index the reader
// keeps for its file) and decodes forward, letting the decoder drop frames
// nothing refers to and converting only the frame asked for; a seek that
// lands on an H.264 IDR picture does not wait for the frames the decoder's
// threads were still decoding for the old position; one that lands on a
// recovery point of an open group of pictures, where the decoder would keep
// the file's last frames to itself, starts a key frame earlier. Decoder state and
// scaler are kept between requests, so a reader is meant to be reused.
// A reader belongs to one thread at a time; open one per thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/Asset.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PixelBuffer.h"

namespace orv::media {

struct VideoReaderOptions {
    PixelFormat format = PixelFormat::bgra8;
    // Output size; 0 keeps the track's natural size. Frames are scaled to
    // exactly this size (use fitWithin to keep the aspect ratio).
    int outputWidth = 0;
    int outputHeight = 0;
    int trackID = 0;  // 0 = the file's first video track
    int threads = 0;  // decoder threads; 0 = as many as the CPU affinity allows, never more than it allows
    // `threads` as it stands, even above the CPUs the affinity mask allows:
    // for tests of the frame-threaded paths on a machine of one CPU.
    bool exactThreads = false;
    // For readers asked for single pictures (posters, filmstrips): a seek
    // gives the decoder nothing past the frame it wants, so the frame-threaded
    // decoder does not also decode the frames after it (one per thread but
    // one) that nobody will ask for. Reading on from such a frame seeks
    // again. Off for playback, export and scrubbing, which read on.
    bool singleFrames = false;
};

struct VideoFrame {
    PixelBuffer buffer;  // shared with the reader's cache: read it, do not write into it
    MediaTime presentationTime = MediaTime::invalid();
    MediaTime duration = MediaTime::invalid();  // up to the next frame (the last frame: its own duration)
    MediaTimeRange interval() const { return {presentationTime, duration}; }
};

// The largest size within maxWidth × maxHeight with the aspect ratio of
// width × height, never larger than the original (each side at least 1).
void fitWithin(int width, int height, int maxWidth, int maxHeight, int& outWidth, int& outHeight);

class VideoReader {
public:
    // Throws MediaError: cannotOpen, noTrack (no video track, or no such track id), decode.
    explicit VideoReader(const std::string& path, const VideoReaderOptions& options = {});
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    const std::string& path() const;
    const AssetTrack& track() const;
    int outputWidth() const;
    int outputHeight() const;
    // Threads of its decoder (sized from the CPU affinity mask when asked for 0).
    int decoderThreadCount() const;

    // The frame shown at t: the first frame for t before it, none at or after
    // the track's end or when the file holds no decodable frame there.
    // Packets the decoder refuses are skipped (fewer frames); throws
    // MediaError::decode when the file cannot be read (a read error, damaged
    // container data) or sought, or a frame cannot be converted. After a read
    // error nextFrame() throws again; frameAt and seek read the file anew.
    std::optional<VideoFrame> frameAt(const MediaTime& t);

    // A frame within [t - toleranceBefore, t + toleranceAfter], preferring the
    // one that needs least decoding (the key frame at or before t when it lies
    // in the window); the exact frame when none does. For thumbnails.
    std::optional<VideoFrame> frameNear(const MediaTime& t, const MediaTime& toleranceBefore,
                                        const MediaTime& toleranceAfter);

    // Sequential reading: after seek(t) the next nextFrame() is the frame at t;
    // without a seek reading starts at the first frame. None at the end.
    void seek(const MediaTime& t);
    std::optional<VideoFrame> nextFrame();

    struct Statistics {
        std::int64_t seeks = 0;
        std::int64_t framesDecoded = 0;
        std::int64_t framesConverted = 0;
        std::int64_t damagedPackets = 0;  // packets the decoder refused
        std::int64_t packetsSent = 0;     // packets given to the decoder
        std::int64_t flushes = 0;         // seeks that emptied the decoder (the others went on without)
    };
    Statistics statistics() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace orv::media
