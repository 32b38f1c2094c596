/*
 * Encodes raw pictures and float sound into a movie or sound file with FFmpeg. Settings are
 * gathered by addVideoInput and addAudioInput; start then builds the muxer, opens each encoder and
 * its stream, and writes the header. The append calls convert and encode input and push every
 * packet through the one shared muxer, and finish drains both encoders and writes the trailer. A
 * private State holds everything, and its lock guards only the muxer, status and message, so the
 * picture and sound sides can run on separate threads. VideoConverter uses the same picture
 * conversion to prepare frames ahead of encoding, and keeps a small pool of reusable frames.
 */
#include "platform/media/MediaWriter.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <numeric>
#include <tuple>

#include "platform/media/FFmpegSupport.h"
#include "platform/media/PictureConversion.h"
#include "platform/media/Threads.h"

namespace orv::media {

using namespace detail;

namespace {

// Samples per channel taken from the input per pass in appendAudio; also the frame size for
// encoders that report a frame_size of 0.
constexpr int pcmChunkFrames = 4096;

// Closes the file handle only when avio_open2 set one, then frees the context, so a muxer that
// never opened a file is freed without closing anything.
struct OutputCloser {
    void operator()(AVFormatContext* context) const {
        if (context->pb) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;

struct AudioFifoCloser {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

// Short names of FFmpeg muxers; M4A uses the "ipod" muxer. The trailing return covers a value
// outside the enum.
const char* muxerName(ContainerFormat container) {
    switch (container) {
        case ContainerFormat::mp4: return "mp4";
        case ContainerFormat::mov: return "mov";
        case ContainerFormat::wav: return "wav";
        case ContainerFormat::m4a: return "ipod";
        case ContainerFormat::caf: return "caf";
    }
    return "mp4";
}

// Every codec other than H.264 and HEVC goes to the ProRes encoder, matching isProRes; the ProRes
// profile is picked in makeVideoEncoder.
const char* encoderName(VideoCodec codec) {
    switch (codec) {
        case VideoCodec::h264: return "libx264";
        case VideoCodec::hevc: return "libx265";
        default: return "prores_ks";
    }
}

const char* encoderName(AudioCodec codec) {
    switch (codec) {
        case AudioCodec::aac: return "aac";
        case AudioCodec::pcm16: return "pcm_s16le";
        case AudioCodec::pcm24: return "pcm_s24le";
        case AudioCodec::pcmFloat32: return "pcm_f32le";
    }
    return "aac";
}

bool isProRes(VideoCodec codec) { return codec != VideoCodec::h264 && codec != VideoCodec::hevc; }

// ProRes gets 10-bit 4:2:2 and the others 8-bit 4:2:0. videoConverter uses this same choice, so
// its frames pass the format check in appendVideo.
AVPixelFormat encoderPixelFormat(VideoCodec codec) {
    return isProRes(codec) ? AV_PIX_FMT_YUV422P10LE : AV_PIX_FMT_YUV420P;
}

AVRational rateOf(const MediaTime& frameDuration) {
    // frames per second = timescale / value
    if (!frameDuration.isNumeric() || frameDuration.value <= 0) return AVRational{30, 1};
    AVRational rate{};
    // A duration of 1001/30000 gives 30000/1001 frames per second, and 1/30 gives 30/1; av_reduce
    // keeps both terms within int32.
    av_reduce(&rate.num, &rate.den, frameDuration.timescale, frameDuration.value, INT32_MAX);
    return rate;
}

// Configures (not opens) a video encoder for the settings.
CodecPtr makeVideoEncoder(const VideoWriterSettings& settings, bool globalHeader, AVDictionary** options) {
    // A missing encoder returns null rather than throwing, so canEncode can answer false and
    // openVideo can report which encoder is missing.
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName(settings.codec));
    if (!encoder) return nullptr;
    CodecPtr codec(avcodec_alloc_context3(encoder));
    if (!codec) throw std::bad_alloc();
    const AVRational rate = rateOf(settings.frameDuration);
    codec->width = settings.width;
    codec->height = settings.height;
    codec->pix_fmt = encoderPixelFormat(settings.codec);
    codec->framerate = rate;
    // The time base is one frame per tick, so 30000/1001 fps gives a time base of 1001/30000.
    codec->time_base = av_inv_q(rate);
    codec->sample_aspect_ratio = AVRational{1, 1};
    codec->color_primaries = AVCOL_PRI_BT709;
    codec->color_trc = AVCOL_TRC_BT709;
    codec->colorspace = AVCOL_SPC_BT709;
    codec->color_range = AVCOL_RANGE_MPEG;
    // A thread count of 0 lets FFmpeg choose one; canEncode overrides it with 1.
    codec->thread_count = 0;
    if (globalHeader) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // x264 and x265 make their first group of pictures one frame longer than
    // the interval they are given (keyint 60 puts key frames at 0, 61, 121),
    // so they are asked for one less to keep every gap within the interval.
    const int keyint = std::max(1, settings.keyFrameInterval - 1);
    switch (settings.codec) {
        case VideoCodec::h264:
        case VideoCodec::hevc:
            // Bit rate and key frame settings are applied only when above 0; otherwise the
            // encoder's defaults stand.
            if (settings.bitRate > 0) codec->bit_rate = settings.bitRate;
            if (settings.keyFrameInterval > 0) codec->gop_size = keyint;
            // For HEVC the same choice also goes into x265-params below as bframes=0.
            if (!settings.allowFrameReordering) codec->max_b_frames = 0;
            if (settings.codec == VideoCodec::h264) {
                av_dict_set(options, "profile", "high", 0);
                if ((settings.constantBitRate || settings.capBitRate) && settings.bitRate > 0) {
                    // A one-second buffer at exactly the rate; the CBR hypothetical
                    // decoder makes x264 write filler where frames come out short.
                    codec->rc_max_rate = settings.bitRate;
                    // The buffer size is in bits and equals one second at the rate, clamped to fit
                    // the int field: 5,000,000 bit/s gives a 5,000,000-bit buffer.
                    codec->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(settings.bitRate, INT_MAX));
                    if (settings.constantBitRate) {
                        codec->rc_min_rate = settings.bitRate;
                        av_dict_set(options, "nal-hrd", "cbr", 0);
                    }
                }
            } else {
                codec->codec_tag = MKTAG('h', 'v', 'c', '1');  // as other players expect; hev1 otherwise
                // libx265 options travel as one colon-separated string, e.g. an interval of 60
                // with no reordering gives "log-level=error:keyint=59:bframes=0".
                std::string params = "log-level=error";
                if (settings.keyFrameInterval > 0) params += ":keyint=" + std::to_string(keyint);
                if (!settings.allowFrameReordering) params += ":bframes=0";
                av_dict_set(options, "x265-params", params.c_str(), 0);
            }
            break;
        // ProRes takes only a profile; bit rate, key frame and reordering settings are not applied
        // to it.
        case VideoCodec::prores422: av_dict_set(options, "profile", "standard", 0); break;
        case VideoCodec::prores422HQ: av_dict_set(options, "profile", "hq", 0); break;
        case VideoCodec::prores422Proxy: av_dict_set(options, "profile", "proxy", 0); break;
    }
    return codec;
}

}  // namespace

// ---------------------------------------------------------------------------

struct MediaWriter::State {
    // Both where the file is written and the name quoted in every error message.
    std::string path;
    ContainerFormat container;
    std::optional<VideoWriterSettings> videoSettings;
    std::optional<AudioWriterSettings> audioSettings;

    mutable std::mutex lock;  // guards the muxer, status and message
    // idle until start succeeds, then writing, then completed, failed or cancelled. fail changes
    // the status only from idle or writing, so a cancel is never turned into a failure.
    Status status = Status::idle;
    std::string message;
    OutputPtr output;
    // Set once avio_open2 has created the file; removeFile deletes only then, so a failure before
    // opening never deletes a file that was already at the path.
    bool fileCreated = false;

    // Video side (one thread).
    CodecPtr videoCodec;
    AVStream* videoStream = nullptr;
    FramePtr videoFrame;
    PictureConverter converter;
    // The last pts sent to the video encoder, in the codec time base; AV_NOPTS_VALUE before the
    // first frame, so any first time is accepted.
    std::int64_t lastVideoPts = AV_NOPTS_VALUE;
    // One frame's length in codec ticks, given to packets that come out without a duration.
    std::int64_t frameDurationTicks = 1;
    bool videoFinished = false;

    // Sound side (one thread).
    CodecPtr audioCodec;
    AVStream* audioStream = nullptr;
    std::unique_ptr<AVAudioFifo, AudioFifoCloser> fifo;
    FramePtr audioFrame;
    // Samples per channel already given to the sound encoder; because the time base is
    // 1/sampleRate this is also the next frame's pts.
    std::int64_t audioSamplesSent = 0;
    bool audioFinished = false;

    // Each side has its own packet, so the two threads never share one.
    PacketPtr videoPacket = makePacket();
    PacketPtr audioPacket = makePacket();

    // The stream time of the next picture; fails unless the picture input is
    // open and the time is later than the last one.
    std::int64_t nextVideoTimestamp(const MediaTime& presentationTime) {
        checkWriting();
        if (!videoCodec || videoFinished) throw MediaError(MediaError::Code::write, quotedName(path) + " has no open picture input.");
        const std::int64_t pts = streamTimestamp(presentationTime, videoCodec->time_base, MediaTime::Rounding::halfAwayFromZero);
        // Two times that fall in the same tick give equal pts, so they are refused just like a
        // time that goes backwards.
        if (pts == AV_NOPTS_VALUE || (lastVideoPts != AV_NOPTS_VALUE && pts <= lastVideoPts))
            fail(MediaError::Code::encode, "frame times must increase (" + presentationTime.description() + ")");
        return pts;
    }

    // Stores the message only for the first failure, then always throws a MediaError with the same
    // text.
    [[noreturn]] void fail(MediaError::Code code, const std::string& reason) {
        const std::string text = quotedName(path) + " could not be written: " + reason + ".";
        {
            std::lock_guard guard(lock);
            if (status == Status::writing || status == Status::idle) {
                status = Status::failed;
                message = text;
            }
        }
        throw MediaError(code, text);
    }
    // Passes only while writing. A failed writer repeats its stored message, a cancelled one
    // throws the cancelled code, and idle or completed gives the write code.
    void checkWriting() {
        std::lock_guard guard(lock);
        if (status == Status::writing) return;
        const std::string text = status == Status::failed ? message : quotedName(path) + " is not being written.";
        throw MediaError(status == Status::cancelled ? MediaError::Code::cancelled : MediaError::Code::write, text);
    }

    void writePacket(AVPacket* packet, AVCodecContext* codec, AVStream* stream) {
        // Packets come out in the codec time base, but avformat_write_header may have changed the
        // stream's time base, so every packet is rescaled before muxing.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        int result;
        {
            // Both threads write through the one muxer, so each write holds the lock; encoding
            // itself runs outside it.
            std::lock_guard guard(lock);
            result = av_interleaved_write_frame(output.get(), packet);
        }
        if (result < 0) fail(MediaError::Code::write, errorText(result));
    }

    // Sends a frame (null flushes) and writes every packet that comes out.
    void encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, AVPacket* packet, bool isVideo) {
        // A null frame puts the encoder into draining; receive then gives out what is left and
        // ends with AVERROR_EOF.
        int result = avcodec_send_frame(codec, frame);
        if (result < 0) fail(MediaError::Code::encode, errorText(result));
        while (true) {
            result = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder needs more input and EOF means it is drained; both end this
            // call normally.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
            if (result < 0) fail(MediaError::Code::encode, errorText(result));
            // The muxer needs every packet's duration, the last one's above all.
            if (isVideo && packet->duration <= 0) packet->duration = frameDurationTicks;
            writePacket(packet, codec, stream);
        }
    }

    // Encodes the first `count` samples waiting in the FIFO as one frame.
    void encodeQueuedSound(int count) {
        AVCodecContext* codec = audioCodec.get();
        AVFrame* frame = audioFrame.get();
        // Dropping the old buffers first lets the encoder keep its reference to the previous frame
        // while this one gets fresh buffers from av_frame_get_buffer.
        av_frame_unref(frame);
        frame->nb_samples = count;
        frame->format = codec->sample_fmt;
        frame->sample_rate = codec->sample_rate;
        if (const int copied = av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout); copied < 0)
            fail(MediaError::Code::encode, "the sound's channels could not be set (" + errorText(copied) + ")");
        if (av_frame_get_buffer(frame, 0) < 0) throw std::bad_alloc();
        const int read = av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(frame->data), count);
        if (read < 0) fail(MediaError::Code::encode, "queued sound could not be read (" + errorText(read) + ")");
        if (read != count)
            fail(MediaError::Code::encode, "queued sound came short (" + std::to_string(read) + " of " + std::to_string(count) + " samples)");
        // With AAC's 1024-sample frames the pts run 0, 1024, 2048 and so on, in samples.
        frame->pts = audioSamplesSent;
        audioSamplesSent += count;
        encode(codec, audioStream, frame, audioPacket.get(), false);
    }

    void openVideo() {
        const VideoWriterSettings& settings = *videoSettings;
        AVDictionary* options = nullptr;
        // The encoder puts its headers in extradata when the muxer asks for global headers.
        videoCodec = makeVideoEncoder(settings, output->oformat->flags & AVFMT_GLOBALHEADER, &options);
        if (!videoCodec) {
            av_dict_free(&options);
            fail(MediaError::Code::unsupported, std::string("the encoder ") + encoderName(settings.codec) + " is missing");
        }
        const int opened = avcodec_open2(videoCodec.get(), videoCodec->codec, &options);
        av_dict_free(&options);
        if (opened < 0)
            fail(MediaError::Code::encode, std::string(encoderName(settings.codec)) + " cannot encode " +
                                               std::to_string(settings.width) + "×" + std::to_string(settings.height) +
                                               " (" + errorText(opened) + ")");
        // The converter targets the pixel format the opened encoder uses, so converted frames can
        // go straight in.
        converter = PictureConverter(videoCodec->pix_fmt);
        videoStream = avformat_new_stream(output.get(), nullptr);
        if (!videoStream) throw std::bad_alloc();
        if (const int copied = avcodec_parameters_from_context(videoStream->codecpar, videoCodec.get()); copied < 0)
            fail(MediaError::Code::encode, "the picture track could not be described (" + errorText(copied) + ")");
        // The stream starts with the codec's time base; the muxer may replace it when the header
        // is written, which writePacket allows for.
        videoStream->time_base = videoCodec->time_base;
        videoStream->avg_frame_rate = videoCodec->framerate;
        if (!settings.transform.isIdentity()) {
            // The matrix follows the libavutil/display.h layout a, b, u / c, d, v / x, y, w, with
            // a–d, x and y in 16.16 fixed point and u, v, w in 2.30, so 1 << 30 is 1.0 and a of
            // 1.0 is 65536.
            auto* matrix = reinterpret_cast<std::int32_t*>(
                av_stream_new_side_data(videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
            if (!matrix) throw std::bad_alloc();
            const AffineTransform& t = settings.transform;
            auto fixed16 = [](double v) { return static_cast<std::int32_t>(std::lround(v * 65536.0)); };
            matrix[0] = fixed16(t.a);
            matrix[1] = fixed16(t.b);
            matrix[2] = 0;
            matrix[3] = fixed16(t.c);
            matrix[4] = fixed16(t.d);
            matrix[5] = 0;
            matrix[6] = fixed16(t.tx);
            matrix[7] = fixed16(t.ty);
            matrix[8] = 1 << 30;
        }
        // The length of one frame in codec ticks; as the time base is the inverse of the frame
        // rate this is normally 1, and never less than 1.
        frameDurationTicks = std::max<std::int64_t>(
            1, av_rescale_q(1, av_inv_q(videoCodec->framerate), videoCodec->time_base));
        videoFrame = makeFrame();
        allocateVideoFrame(videoFrame.get(), videoCodec->pix_fmt, settings.width, settings.height);
    }

    void openAudio() {
        const AudioWriterSettings& settings = *audioSettings;
        const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName(settings.codec));
        if (!encoder) fail(MediaError::Code::unsupported, std::string("the encoder ") + encoderName(settings.codec) + " is missing");
        audioCodec.reset(avcodec_alloc_context3(encoder));
        if (!audioCodec) throw std::bad_alloc();
        AVCodecContext* codec = audioCodec.get();
        codec->sample_rate = settings.sampleRate;
        // The default layout for 1 or 2 channels, the only counts addAudioInput accepts.
        av_channel_layout_default(&codec->ch_layout, settings.channels);
        // One tick per sample, so a frame's pts is simply the number of samples sent before it.
        codec->time_base = AVRational{1, settings.sampleRate};
        switch (settings.codec) {
            case AudioCodec::aac:
                // The AAC encoder takes planar float, which is why appendAudio splits stereo into
                // two planes.
                codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
                codec->bit_rate = settings.bitRate;
                break;
            case AudioCodec::pcm16: codec->sample_fmt = AV_SAMPLE_FMT_S16; break;
            // pcm_s24le takes 32-bit samples and writes their top 24 bits; appendAudio shifts each
            // value left by 8 to match.
            case AudioCodec::pcm24: codec->sample_fmt = AV_SAMPLE_FMT_S32; break;
            case AudioCodec::pcmFloat32: codec->sample_fmt = AV_SAMPLE_FMT_FLT; break;
        }
        if (output->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int opened = avcodec_open2(codec, encoder, nullptr);
        if (opened < 0) fail(MediaError::Code::encode, std::string(encoderName(settings.codec)) + ": " + errorText(opened));
        audioStream = avformat_new_stream(output.get(), nullptr);
        if (!audioStream) throw std::bad_alloc();
        if (const int copied = avcodec_parameters_from_context(audioStream->codecpar, codec); copied < 0)
            fail(MediaError::Code::encode, "the sound track could not be described (" + errorText(copied) + ")");
        audioStream->time_base = codec->time_base;
        // Holds input until a whole encoder frame is queued; 8192 samples per channel is only the
        // starting size, because av_audio_fifo_write grows the buffer.
        fifo.reset(av_audio_fifo_alloc(codec->sample_fmt, settings.channels, 8192));
        if (!fifo) throw std::bad_alloc();
        audioFrame = makeFrame();
    }

    // Errors are ignored because deletion runs during cleanup after another failure and must not
    // throw.
    void removeFile() {
        if (!fileCreated) return;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        fileCreated = false;
    }

    // Only the file handle is closed; the muxer context stays until State is destroyed.
    void closeOutput() {
        if (output && output->pb) avio_closep(&output->pb);
    }
};

// ---------------------------------------------------------------------------

MediaWriter::MediaWriter(std::string path, ContainerFormat container) : state_(std::make_unique<State>()) {
    initFFmpeg();
    state_->path = std::move(path);
    state_->container = container;
}

// Idle writers have no file, and completed or cancelled ones are left alone; a writer that is
// writing or has failed deletes its file through cancel.
MediaWriter::~MediaWriter() {
    const Status now = status();
    if (now == Status::writing || now == Status::failed) cancel();
}

// Here MP4 takes only H.264 and HEVC, MOV takes all five codecs, and the other containers hold no
// pictures.
bool MediaWriter::containerAccepts(ContainerFormat container, VideoCodec codec) {
    switch (container) {
        case ContainerFormat::mp4: return codec == VideoCodec::h264 || codec == VideoCodec::hevc;
        case ContainerFormat::mov: return true;
        default: return false;
    }
}

bool MediaWriter::containerAccepts(ContainerFormat container, AudioCodec codec) {
    switch (container) {
        case ContainerFormat::mp4:
        case ContainerFormat::m4a: return codec == AudioCodec::aac;
        case ContainerFormat::mov: return true;
        case ContainerFormat::wav:
        case ContainerFormat::caf: return codec != AudioCodec::aac;  // the CAF muxer cannot take AAC
    }
    return false;
}

// Answers are cached per codec, width and height. The lock is released during the trial, so two
// threads may test the same key, and each stores its result.
bool MediaWriter::canEncode(VideoCodec codec, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    static std::mutex lock;
    static std::map<std::tuple<int, int, int>, bool> known;
    const auto key = std::make_tuple(static_cast<int>(codec), width, height);
    {
        std::lock_guard guard(lock);
        if (auto found = known.find(key); found != known.end()) return found->second;
    }
    initFFmpeg();
    VideoWriterSettings settings;
    settings.codec = codec;
    settings.width = width;
    settings.height = height;
    AVDictionary* options = nullptr;
    CodecPtr encoder = makeVideoEncoder(settings, true, &options);
    bool ok = false;
    if (encoder) {
        // The trial uses one thread instead of FFmpeg's automatic count.
        encoder->thread_count = 1;
        // Opening is the whole test: the encoder refuses sizes it cannot take. The context is
        // freed at the end of the scope without encoding anything.
        ok = avcodec_open2(encoder.get(), encoder->codec, &options) >= 0;
    }
    av_dict_free(&options);
    std::lock_guard guard(lock);
    known[key] = ok;
    return ok;
}

void MediaWriter::addVideoInput(const VideoWriterSettings& settings) {
    State& s = *state_;
    if (s.status != Status::idle || s.videoSettings)
        throw MediaError(MediaError::Code::unsupported, quotedName(s.path) + " already has a picture input.");
    if (!containerAccepts(s.container, settings.codec))
        throw MediaError(MediaError::Code::unsupported,
                         quotedName(s.path) + " cannot hold " + encoderName(settings.codec) + " pictures.");
    if (settings.width <= 0 || settings.height <= 0)
        throw MediaError(MediaError::Code::unsupported, quotedName(s.path) + ": a picture needs a size above 0.");
    s.videoSettings = settings;
}

void MediaWriter::addAudioInput(const AudioWriterSettings& settings) {
    State& s = *state_;
    if (s.status != Status::idle || s.audioSettings)
        throw MediaError(MediaError::Code::unsupported, quotedName(s.path) + " already has a sound input.");
    if (!containerAccepts(s.container, settings.codec))
        throw MediaError(MediaError::Code::unsupported,
                         quotedName(s.path) + " cannot hold " + encoderName(settings.codec) + " sound.");
    if (settings.sampleRate <= 0)
        throw MediaError(MediaError::Code::unsupported, quotedName(s.path) + ": the sample rate must be above 0.");
    if (settings.channels != 1 && settings.channels != 2)
        throw MediaError(MediaError::Code::unsupported, quotedName(s.path) + ": sound must be mono or stereo.");
    s.audioSettings = settings;
}

void MediaWriter::start() {
    State& s = *state_;
    if (s.status != Status::idle) throw MediaError(MediaError::Code::write, quotedName(s.path) + " was already started.");
    // fail records the failed status, and as nothing has been opened yet there is nothing to clean
    // up.
    if (!s.videoSettings && !s.audioSettings)
        s.fail(MediaError::Code::unsupported, "there is nothing to write");
    try {
        AVFormatContext* raw = nullptr;
        // Creates the muxer by name only; no file exists yet.
        int result = avformat_alloc_output_context2(&raw, nullptr, muxerName(s.container), nullptr);
        if (result < 0 || !raw) s.fail(MediaError::Code::write, errorText(result));
        s.output.reset(raw);
        // Encoders and streams are set up before the file is opened, so a missing or refusing
        // encoder leaves nothing on disk.
        if (s.videoSettings) s.openVideo();
        if (s.audioSettings) s.openAudio();

        AVDictionary* options = nullptr;
        // Restricts the output to the plain file protocol.
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        result = avio_open2(&s.output->pb, fileURL(s.path).c_str(), AVIO_FLAG_WRITE, nullptr, &options);
        av_dict_free(&options);
        if (result < 0) s.fail(MediaError::Code::write, errorText(result));
        s.fileCreated = true;
        AVDictionary* muxerOptions = nullptr;
        if (s.container == ContainerFormat::mp4 || s.container == ContainerFormat::mov || s.container == ContainerFormat::m4a) {
            // Edit lists count in the movie timescale (1000 by default), which
            // would round the sound's end, and so its sample count, to whole
            // milliseconds. Count in a timescale both tracks divide.
            std::int64_t movieTimescale = 1;
            if (s.videoCodec) {
                // A 1/30 duration gives 30, doubled to 15360; with 48 kHz sound the movie
                // timescale becomes lcm(15360, 48000) = 384000. A 1001/30000 duration keeps 30000.
                std::int64_t videoTimescale = s.videoSettings->frameDuration.isNumeric() ? s.videoSettings->frameDuration.timescale : 30;
                while (videoTimescale < 10000) videoTimescale *= 2;  // as the muxer picks a video track's timescale
                av_dict_set_int(&muxerOptions, "video_track_timescale", videoTimescale, 0);
                movieTimescale = videoTimescale;
            }
            if (s.audioCodec) movieTimescale = std::lcm(movieTimescale, static_cast<std::int64_t>(s.audioSettings->sampleRate));
            // When the common timescale exceeds int32, the sound's sample rate is used so its
            // length stays exact, or 1000 when there is no sound.
            if (movieTimescale > INT32_MAX) movieTimescale = s.audioCodec ? s.audioSettings->sampleRate : 1000;
            av_dict_set_int(&muxerOptions, "movie_timescale", movieTimescale, 0);
        }
        result = avformat_write_header(s.output.get(), &muxerOptions);
        av_dict_free(&muxerOptions);
        if (result < 0) s.fail(MediaError::Code::write, errorText(result));
        // writing is set only after the header, so appends made before this point fail in
        // checkWriting.
        std::lock_guard guard(s.lock);
        s.status = Status::writing;
    } catch (...) {
        s.closeOutput();
        s.removeFile();
        throw;
    }
}

// Checks the time, converts into the writer's one reused frame, then encodes on the calling
// thread.
void MediaWriter::appendVideo(const PixelBuffer& frame, const MediaTime& presentationTime) {
    State& s = *state_;
    const std::int64_t pts = s.nextVideoTimestamp(presentationTime);
    if (frame.empty()) s.fail(MediaError::Code::encode, "a frame has no pixels");
    // The encoder may still reference the last frame's buffers; making the frame writable gives it
    // its own buffers, so converting does not change a frame still being encoded.
    const int writable = av_frame_make_writable(s.videoFrame.get());
    if (writable < 0) s.fail(MediaError::Code::encode, errorText(writable));
    try {
        s.converter.convertInto(frame, s.videoFrame.get());
    } catch (const MediaError& error) {
        // A conversion error goes through fail, so the writer is marked failed with the
        // converter's text.
        s.fail(MediaError::Code::encode, error.what());
    }
    s.videoFrame->pts = pts;
    s.lastVideoPts = pts;
    s.encode(s.videoCodec.get(), s.videoStream, s.videoFrame.get(), s.videoPacket.get(), true);
}

struct VideoConverter::State {
    PictureConverter converter;
    int width = 0;
    int height = 0;
    // Kept frames can be handed out again once nothing else references them.
    std::vector<std::shared_ptr<AVFrame>> frames;  // recycled once no one else holds them
};

VideoConverter::VideoConverter() : state_(std::make_unique<State>()) {}
VideoConverter::~VideoConverter() = default;

ConvertedFrame VideoConverter::convert(const PixelBuffer& frame) {
    State& s = *state_;
    if (frame.empty()) throw MediaError(MediaError::Code::encode, "A frame has no pixels.");
    std::shared_ptr<AVFrame> target;
    // The encoder and copies of ConvertedFrame hold their own references. A use_count of 1 means
    // only the pool holds the frame, and av_frame_is_writable confirms the encoder no longer
    // shares its buffers; the last such frame in the pool is used.
    for (const auto& candidate : s.frames)
        if (candidate.use_count() == 1 && av_frame_is_writable(candidate.get())) target = candidate;
    if (!target) {
        target = std::shared_ptr<AVFrame>(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
        if (!target) throw std::bad_alloc();
        allocateVideoFrame(target.get(), s.converter.pixelFormat(), s.width, s.height);
        // The pool keeps at most 16 frames; frames made beyond that are freed when their last
        // holder lets go.
        if (s.frames.size() < 16) s.frames.push_back(target);
    }
    s.converter.convertInto(frame, target.get());
    ConvertedFrame converted;
    converted.frame_ = std::move(target);
    return converted;
}

std::unique_ptr<VideoConverter> MediaWriter::videoConverter() const {
    const State& s = *state_;
    if (!s.videoSettings) return nullptr;
    std::unique_ptr<VideoConverter> converter(new VideoConverter());
    // The same pixel format, width and height that openVideo gives the encoder, so the checks in
    // appendVideo pass.
    converter->state_->converter = PictureConverter(encoderPixelFormat(s.videoSettings->codec));
    converter->state_->width = s.videoSettings->width;
    converter->state_->height = s.videoSettings->height;
    return converter;
}

void MediaWriter::appendVideo(const ConvertedFrame& frame, const MediaTime& presentationTime) {
    State& s = *state_;
    const std::int64_t pts = s.nextVideoTimestamp(presentationTime);
    auto* picture = static_cast<AVFrame*>(frame.frame_.get());
    // A frame converted for other settings (another size or format) is refused and the writer
    // fails.
    if (!picture || picture->width != s.videoCodec->width || picture->height != s.videoCodec->height ||
        picture->format != s.videoCodec->pix_fmt)
        s.fail(MediaError::Code::encode, "a frame was converted for another picture input");
    // The pts is set on the shared frame; the encoder takes its own reference to it in
    // avcodec_send_frame.
    picture->pts = pts;
    s.lastVideoPts = pts;
    s.encode(s.videoCodec.get(), s.videoStream, picture, s.videoPacket.get(), true);
}

// Takes the input in chunks of up to 4096 samples per channel, converts each chunk to the
// encoder's sample format, queues it in the FIFO, and encodes every whole encoder frame as soon as
// the FIFO holds one.
void MediaWriter::appendAudio(std::span<const float> interleavedStereo) {
    State& s = *state_;
    s.checkWriting();
    if (!s.audioCodec || s.audioFinished) throw MediaError(MediaError::Code::write, quotedName(s.path) + " has no open sound input.");
    AVCodecContext* codec = s.audioCodec.get();
    const int channels = codec->ch_layout.nb_channels;
    // Values left over after the last full set of channels are dropped: 5 floats in stereo give 2
    // samples.
    const std::int64_t frames = static_cast<std::int64_t>(interleavedStereo.size()) / channels;
    // AAC reports its own frame size (such as 1024); PCM encoders report 0 and get the 4096 chunk
    // size.
    const int frameSize = codec->frame_size > 0 ? codec->frame_size : pcmChunkFrames;
    std::vector<float> left, right;
    std::vector<std::int32_t> integers;
    std::vector<std::int16_t> shorts;
    auto clamped = [](float sample) { return std::clamp(static_cast<double>(sample), -1.0, 1.0); };
    for (std::int64_t offset = 0; offset < frames; offset += pcmChunkFrames) {
        const int count = static_cast<int>(std::min<std::int64_t>(pcmChunkFrames, frames - offset));
        const int values = count * channels;
        const float* in = interleavedStereo.data() + channels * offset;
        void* planes[2] = {};
        switch (codec->sample_fmt) {
            case AV_SAMPLE_FMT_FLTP:
                if (channels == 1) {
                    // Mono float is already a single plane and is queued in place.
                    planes[0] = const_cast<float*>(in);
                    break;
                }
                left.resize(count);
                right.resize(count);
                for (int i = 0; i < count; ++i) {
                    left[i] = in[2 * i];
                    right[i] = in[2 * i + 1];
                }
                planes[0] = left.data();
                planes[1] = right.data();
                break;
            case AV_SAMPLE_FMT_S32:
                integers.resize(static_cast<std::size_t>(values));
                for (int i = 0; i < values; ++i) {
                    // Clamped, then scaled to the 24-bit range and moved into the top 24 bits: 1.0
                    // becomes 8388607, then 0x7FFFFF00. Shifting as unsigned keeps negative values
                    // defined.
                    const auto value = static_cast<std::int32_t>(std::lround(clamped(in[i]) * 8388607.0));
                    integers[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << 8);
                }
                planes[0] = integers.data();
                break;
            case AV_SAMPLE_FMT_S16:
                shorts.resize(static_cast<std::size_t>(values));
                // Clamped, then scaled and rounded: 0.5 gives 16383.5, which rounds to 16384.
                for (int i = 0; i < values; ++i) shorts[i] = static_cast<std::int16_t>(std::lround(clamped(in[i]) * 32767.0));
                planes[0] = shorts.data();
                break;
            // pcm_f32le takes the interleaved float input unchanged.
            default: planes[0] = const_cast<float*>(in); break;
        }
        // A short FIFO write is treated as running out of memory.
        if (av_audio_fifo_write(s.fifo.get(), planes, count) < count) throw std::bad_alloc();
        while (av_audio_fifo_size(s.fifo.get()) >= frameSize) s.encodeQueuedSound(frameSize);
    }
}

// Drains sound first, then pictures, writes the trailer and closes the file; each side is flagged
// finished so it cannot be drained twice.
void MediaWriter::finish() {
    State& s = *state_;
    s.checkWriting();
    try {
        if (s.audioCodec && !s.audioFinished) {
            AVCodecContext* codec = s.audioCodec.get();
            // The remaining samples, fewer than a frame's worth, go out as one last shorter frame.
            if (const int rest = av_audio_fifo_size(s.fifo.get()); rest > 0) s.encodeQueuedSound(rest);
            s.encode(codec, s.audioStream, nullptr, s.audioPacket.get(), false);
            s.audioFinished = true;
        }
        if (s.videoCodec && !s.videoFinished) {
            s.encode(s.videoCodec.get(), s.videoStream, nullptr, s.videoPacket.get(), true);
            s.videoFinished = true;
        }
        int result;
        {
            std::lock_guard guard(s.lock);
            result = av_write_trailer(s.output.get());
            // The trailer can succeed even after an earlier buffered write failed; the AVIO error
            // field catches that case.
            if (result >= 0 && s.output->pb->error < 0) result = s.output->pb->error;
        }
        if (result < 0) s.fail(MediaError::Code::write, errorText(result));
        // Closing flushes the last bytes, so a failure here also fails the writer and deletes the
        // file.
        result = avio_closep(&s.output->pb);
        if (result < 0) s.fail(MediaError::Code::write, errorText(result));
    } catch (...) {
        s.closeOutput();
        s.removeFile();
        throw;
    }
    // completed is set only after every step has succeeded.
    std::lock_guard guard(s.lock);
    s.status = Status::completed;
}

// Leaves completed and cancelled writers untouched. A failed writer keeps its status and message
// but still has its file deleted; before start there is nothing to delete.
void MediaWriter::cancel() {
    State& s = *state_;
    {
        std::lock_guard guard(s.lock);
        if (s.status == Status::completed || s.status == Status::cancelled) return;
        if (s.status != Status::failed) s.status = Status::cancelled;
    }
    s.closeOutput();
    s.removeFile();
}

MediaWriter::Status MediaWriter::status() const {
    std::lock_guard guard(state_->lock);
    return state_->status;
}

std::string MediaWriter::errorMessage() const {
    std::lock_guard guard(state_->lock);
    // The message is returned only while the status is failed; any other status gives an empty
    // string.
    return state_->status == Status::failed ? state_->message : std::string();
}

const std::string& MediaWriter::path() const { return state_->path; }

}  // namespace orv::media
