#pragma once
// Writing movies and sound files: one writer object with at most
// one video input (BGRA/RGBA frames in, H.264 / HEVC / ProRes out) and one
// sound input (48 kHz interleaved stereo float in, AAC or PCM out), muxed into
// MP4, MOV, WAV, M4A or CAF. Video is tagged BT.709 (primaries, transfer,
// matrix) and converted with the BT.709 matrix.
//
// Threads: appendVideo and appendAudio may run at the same time on two
// threads (each input belongs to one thread); start, finish and cancel are
// called by the owner when no append is running.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/media/Asset.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PixelBuffer.h"

namespace orv::media {

enum class VideoCodec : std::uint8_t { h264, hevc, prores422, prores422HQ, prores422Proxy };
enum class AudioCodec : std::uint8_t { aac, pcm16, pcm24, pcmFloat32 };
enum class ContainerFormat : std::uint8_t { mp4, mov, wav, m4a, caf };

struct VideoWriterSettings {
    VideoCodec codec = VideoCodec::h264;
    int width = 0;
    int height = 0;
    std::int64_t bitRate = 0;        // average bits per second (H.264, HEVC); 0 = the encoder's default
    // H.264 with a bit rate: spend it in full, padding with filler data where
    // the picture needs fewer bits (constant bit rate), so that the file
    // weighs that rate (a decoder skips the padding). Off, the encoder may
    // stay well below the bit rate on simple pictures.
    bool constantBitRate = false;
    // H.264 with a bit rate: never more than the rate over any second (a
    // one-second buffer), without padding; as cameras hold their rate.
    bool capBitRate = false;
    int keyFrameInterval = 0;        // at most this many frames between key frames; 0 = the encoder's default
    MediaTime frameDuration = MediaTime(1, 30);  // expected source frame duration; also the last frame's duration
    bool allowFrameReordering = true;            // false: no B-frames (frames stay in display order)
    AffineTransform transform;                   // the track's display matrix (preferred transform)
    // Frames of another size are scaled to fit inside width × height keeping
    // their aspect ratio, centred on black (resize-aspect).
};

struct AudioWriterSettings {
    AudioCodec codec = AudioCodec::aac;
    int sampleRate = 48000;          // input and output rate
    std::int64_t bitRate = 256000;   // AAC only
    int channels = 2;                // 1 or 2: interleaved channels of the input and of the file
};

// A picture already converted for a writer's video encoder (made by a
// VideoConverter). Copies share the frame.
class ConvertedFrame {
public:
    bool empty() const { return !frame_; }

private:
    friend class MediaWriter;
    friend class VideoConverter;
    std::shared_ptr<void> frame_;  // the encoder-format frame
};

// Converts pictures for one writer's video input on a thread of its own, so
// that converting the next frame overlaps encoding this one (the writer's
// plain appendVideo converts on the appending thread). Frames are recycled
// once the encoder is done with them. One converter belongs to one thread;
// it may outlive its writer.
class VideoConverter {
public:
    ~VideoConverter();
    VideoConverter(const VideoConverter&) = delete;
    VideoConverter& operator=(const VideoConverter&) = delete;
    // Throws MediaError::encode when the picture cannot be converted.
    ConvertedFrame convert(const PixelBuffer& frame);

private:
    friend class MediaWriter;
    VideoConverter();
    struct State;
    std::unique_ptr<State> state_;
};

class MediaWriter {
public:
    enum class Status { idle, writing, completed, failed, cancelled };

    // Nothing is created until start(). The file is written at `path` itself.
    MediaWriter(std::string path, ContainerFormat container);
    ~MediaWriter();  // an unfinished file is cancelled (deleted)
    MediaWriter(const MediaWriter&) = delete;
    MediaWriter& operator=(const MediaWriter&) = delete;

    // Whether this system can encode the codec at that size (tried once per
    // codec and size, then remembered). Thread-safe.
    static bool canEncode(VideoCodec codec, int width, int height);
    // Whether the container can carry the codec.
    static bool containerAccepts(ContainerFormat container, VideoCodec codec);
    static bool containerAccepts(ContainerFormat container, AudioCodec codec);

    // Before start(). Throw MediaError::unsupported for a codec the container
    // cannot carry or a second input of the same kind.
    void addVideoInput(const VideoWriterSettings& settings);
    void addAudioInput(const AudioWriterSettings& settings);

    // Opens the encoders and the file and writes the header. Throws
    // MediaError (encode, write); the writer is then failed and nothing is left on disk.
    void start();

    // A frame shown from presentationTime on; times must increase. Throws
    // MediaError (encode, write) — the writer is then failed.
    void appendVideo(const PixelBuffer& frame, const MediaTime& presentationTime);
    // The same with a picture converted ahead by this writer's converter.
    void appendVideo(const ConvertedFrame& frame, const MediaTime& presentationTime);
    // A converter for the video input's pictures; after addVideoInput (null without one).
    std::unique_ptr<VideoConverter> videoConverter() const;
    // Interleaved stereo float samples following the ones appended before
    // (the first at time 0), interleaved with the input's channel count
    // (stereo unless the settings say mono). Throws MediaError (encode, write).
    void appendAudio(std::span<const float> interleavedStereo);

    // Flushes the encoders and completes the file. Throws MediaError; on
    // failure the unfinished file is deleted.
    void finish();
    // Stops and deletes the unfinished file. Safe to call at any time, more than once.
    void cancel();

    Status status() const;
    // The reason of the failure, empty unless failed.
    std::string errorMessage() const;
    const std::string& path() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace orv::media
