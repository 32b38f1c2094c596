#include "platform/media/AudioReader.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/media/AudioDecode.h"
#include "platform/media/FFmpegSupport.h"

namespace orv::media {

using namespace detail;

namespace {

// Decoding restarts this far before a sought position, so that decoders with
// overlapping frames (AAC, MP3) have settled by the first sample kept.
constexpr double seekPrerollSeconds = 0.25;
// Forward jumps shorter than this decode through instead of seeking.
constexpr std::int64_t forwardDecodeFrames = 2 * soundSampleRate;
// A track whose samples stop further than this (a quarter second) before the
// end its container states has been cut off or damaged; encoder padding,
// resampling and containers that round their durations account for less.
constexpr std::int64_t endSlackFrames = soundSampleRate / 4;

}  // namespace

struct AudioReader::State {
    std::string path;
    InputPtr input;
    int streamIndex = -1;
    CodecPtr codec;
    SwrPtr resampler;
    int resamplerFormat = -1;
    int resamplerRate = 0;
    AVChannelLayout resamplerLayout{};
    bool mono = false;
    FramePtr frame = makeFrame();
    PacketPtr packet = makePacket();

    std::vector<float> pending;  // interleaved stereo, not yet handed out
    std::size_t pendingOffset = 0;  // in frames
    std::int64_t pendingStart = 0;  // absolute 48 kHz frame of pending[pendingOffset]
    bool positionKnown = false;     // pendingStart is set (after the first decoded frame)
    std::optional<std::int64_t> target;  // frame the next read must start at
    std::optional<std::int64_t> endFrame;  // the track's end as the container states it (trims encoder padding)
    std::int64_t origin = 0;   // stream timestamp of the track's first sample (frame 0)
    bool exactSeeking = true;  // false where the demuxer can only guess where a time lies (MP3, raw AAC)
    bool sentFlush = false;
    bool finished = false;

    ~State() { av_channel_layout_uninit(&resamplerLayout); }

    AVStream* stream() const { return input->streams[streamIndex]; }
    std::size_t pendingFrames() const { return pending.size() / 2 - pendingOffset; }

    [[noreturn]] void fail(int code) const {
        throw MediaError(MediaError::Code::decode, quotedName(path) + " could not be read to its end: " + errorText(code) + ".");
    }

    // At the end of the data: an error when the track stops well before the
    // end its container states, rather than a short read that callers would
    // take for the whole sound.
    void checkComplete() const {
        if (!finished || !endFrame || pendingFrames() > 0) return;
        const std::int64_t reached = positionKnown ? pendingStart : target.value_or(0);
        if (reached >= *endFrame - endSlackFrames) return;
        char lengths[96];
        std::snprintf(lengths, sizeof lengths, "its sound stops after %.2f s of %.2f s",
                      static_cast<double>(std::max<std::int64_t>(reached, 0)) / soundSampleRate,
                      static_cast<double>(*endFrame) / soundSampleRate);
        throw MediaError(MediaError::Code::decode, quotedName(path) + " could not be read to its end: " + lengths + ".");
    }

    void makeResampler(const AVFrame& source) {
        AVChannelLayout inLayout{};
        if (source.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || source.ch_layout.nb_channels <= 0)
            av_channel_layout_default(&inLayout, std::max(source.ch_layout.nb_channels, 1));
        else if (const int copied = av_channel_layout_copy(&inLayout, &source.ch_layout); copied < 0)
            fail(copied);
        mono = inLayout.nb_channels == 1;
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, mono ? 1 : 2);
        SwrContext* raw = nullptr;
        int result = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLT, soundSampleRate, &inLayout,
                                         static_cast<AVSampleFormat>(source.format), source.sample_rate, 0, nullptr);
        resampler.reset(raw);
        if (result >= 0) result = swr_init(resampler.get());
        av_channel_layout_uninit(&outLayout);
        av_channel_layout_uninit(&resamplerLayout);
        resamplerLayout = inLayout;  // takes ownership
        resamplerFormat = source.format;
        resamplerRate = source.sample_rate;
        if (result < 0) fail(result);
    }

    bool resamplerMatches(const AVFrame& source) const {
        return resampler && source.format == resamplerFormat && source.sample_rate == resamplerRate &&
               source.ch_layout.nb_channels == resamplerLayout.nb_channels;
    }

    // Appends converted samples; input null flushes the resampler.
    void convert(const AVFrame* source) {
        if (!resampler) return;
        const int inFrames = source ? source->nb_samples : 0;
        const int capacity = swr_get_out_samples(resampler.get(), inFrames);
        if (capacity <= 0) return;
        std::vector<float> converted(static_cast<std::size_t>(capacity) * (mono ? 1 : 2));
        std::uint8_t* out[] = {reinterpret_cast<std::uint8_t*>(converted.data())};
        const int produced = swr_convert(resampler.get(), out, capacity,
                                         source ? const_cast<const std::uint8_t**>(source->extended_data) : nullptr, inFrames);
        if (produced < 0) fail(produced);
        compact();
        if (mono) {
            for (int i = 0; i < produced; ++i) {
                pending.push_back(converted[i]);
                pending.push_back(converted[i]);
            }
        } else {
            pending.insert(pending.end(), converted.begin(), converted.begin() + 2 * produced);
        }
    }

    void compact() {
        if (pendingOffset == 0) return;
        pending.erase(pending.begin(), pending.begin() + 2 * static_cast<std::ptrdiff_t>(pendingOffset));
        pendingOffset = 0;
    }

    void onFrame(const AVFrame& decoded) {
        if (!resamplerMatches(decoded)) {
            if (resampler) convert(nullptr);  // keep what the old format still holds
            makeResampler(decoded);
        }
        if (!positionKnown) {
            // pts, not best_effort_timestamp: only pts is moved on past samples the
            // decoder drops (an encoder's start padding).
            const std::int64_t pts = decoded.pts != AV_NOPTS_VALUE ? decoded.pts : decoded.best_effort_timestamp;
            const MediaTime time = timeFromStream(pts - origin, stream()->time_base);
            pendingStart = time.isNumeric() ? time.convertScale(soundSampleRate).value : 0;
            positionKnown = true;
        }
        convert(&decoded);
    }

    // Decodes until some samples are pending or the track has ended.
    void fill() {
        while (pendingFrames() == 0 && !finished) {
            const int received = avcodec_receive_frame(codec.get(), frame.get());
            if (received == 0) {
                onFrame(*frame);
                av_frame_unref(frame.get());
            } else if (received == AVERROR(EAGAIN)) {
                feed();
            } else if (received == AVERROR_EOF) {
                convert(nullptr);
                finished = true;
            } else {
                fail(received);
            }
            settle();
        }
        settle();
    }

    void feed() {
        if (sentFlush) {  // the decoder asked for more after its end: treat as ended
            finished = true;
            return;
        }
        const int read = av_read_frame(input.get(), packet.get());
        if (read == AVERROR_EOF) {
            avcodec_send_packet(codec.get(), nullptr);
            sentFlush = true;
            return;
        }
        if (read < 0) fail(read);
        if (packet->stream_index == streamIndex) {
            const int sent = avcodec_send_packet(codec.get(), packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                av_packet_unref(packet.get());
                fail(sent);
            }
        }
        av_packet_unref(packet.get());
    }

    // Trims samples before the target, or pads silence up to the first sample.
    void settle() {
        if (!target || !positionKnown) return;
        if (pendingStart < *target) {
            const std::int64_t drop = std::min<std::int64_t>(*target - pendingStart, pendingFrames());
            pendingOffset += static_cast<std::size_t>(drop);
            pendingStart += drop;
            if (pendingStart < *target) return;  // more to drop once more is decoded
        } else if (pendingStart > *target) {
            compact();
            const std::int64_t gap = pendingStart - *target;
            pending.insert(pending.begin(), static_cast<std::size_t>(2 * gap), 0.0f);
            pendingStart = *target;
        }
        target.reset();
    }
};

AudioReader::AudioReader(const std::string& path) : state_(std::make_unique<State>()) {
    state_->path = path;
    state_->input = openInput(path);
    AVFormatContext* input = state_->input.get();
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            state_->streamIndex = static_cast<int>(i);
            break;
        }
    }
    if (state_->streamIndex < 0)
        throw MediaError(MediaError::Code::noTrack, quotedName(path) + " has no sound in it.");
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (static_cast<int>(i) != state_->streamIndex) input->streams[i]->discard = AVDISCARD_ALL;
    state_->codec = openDecoder(input, state_->streamIndex, 1, path);
    const std::string format = input->iformat ? input->iformat->name : "";
    state_->exactSeeking = format != "mp3" && format != "aac";
    // The container's duration ends the track (an edit list hides the encoder's
    // padding after the last sample); a duration guessed from the bit rate does not.
    const AVStream* stream = state_->stream();
    // Frame 0 is the track's first sample, as whole-track decoding counts:
    // formats that keep an encoder's start padding on the time line (MP3)
    // start their first real sample a little after 0.
    if (stream->start_time != AV_NOPTS_VALUE) state_->origin = stream->start_time;
    if (stream->duration != AV_NOPTS_VALUE && input->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE)
        state_->endFrame = timeFromStream(stream->duration, stream->time_base).convertScale(soundSampleRate).value;
}

AudioReader::~AudioReader() = default;

const std::string& AudioReader::path() const { return state_->path; }

std::int64_t AudioReader::durationFrames() const {
    const AVStream* stream = state_->stream();
    MediaTime duration = timeFromStream(stream->duration, stream->time_base);
    if (!duration.isNumeric() && state_->input->duration != AV_NOPTS_VALUE)
        duration = MediaTime(state_->input->duration, AV_TIME_BASE);
    return duration.isNumeric() ? duration.convertScale(soundSampleRate).value : 0;
}

int AudioReader::sourceSampleRate() const { return state_->stream()->codecpar->sample_rate; }
int AudioReader::sourceChannels() const { return state_->stream()->codecpar->ch_layout.nb_channels; }

std::int64_t AudioReader::position() const {
    if (state_->target) return *state_->target;
    return state_->positionKnown ? state_->pendingStart : 0;
}

void AudioReader::seek(std::int64_t frame) {
    State& s = *state_;
    if (s.positionKnown && !s.target && frame >= s.pendingStart &&
        (frame - s.pendingStart < forwardDecodeFrames || !s.exactSeeking)) {
        s.target = frame;  // decode through: cheaper than a seek, and exact where seeking is not
        s.settle();
        return;
    }
    const AVStream* stream = s.stream();
    // Where seeking is a guess, start again from the beginning and decode through.
    const double seconds = s.exactSeeking ? static_cast<double>(frame) / soundSampleRate - seekPrerollSeconds : -1.0;
    std::int64_t timestamp = s.origin + streamTimestamp(MediaTime::fromSeconds(std::max(seconds, 0.0), soundSampleRate),
                                                        stream->time_base, MediaTime::Rounding::towardNegativeInfinity);
    if (seconds <= 0) timestamp = std::min<std::int64_t>(timestamp, 0);
    int result = av_seek_frame(s.input.get(), s.streamIndex, timestamp, AVSEEK_FLAG_BACKWARD);
    if (result < 0) result = avformat_seek_file(s.input.get(), s.streamIndex, INT64_MIN, timestamp, timestamp, 0);
    if (result < 0) s.fail(result);
    avcodec_flush_buffers(s.codec.get());
    s.resampler.reset();
    s.pending.clear();
    s.pendingOffset = 0;
    s.positionKnown = false;
    s.sentFlush = false;
    s.finished = false;
    s.target = frame;
}

std::int64_t AudioReader::read(float* out, std::int64_t maxFrames) {
    State& s = *state_;
    std::int64_t done = 0;
    while (done < maxFrames) {
        s.fill();
        std::int64_t available = static_cast<std::int64_t>(s.pendingFrames());
        if (s.endFrame) available = std::min(available, std::max<std::int64_t>(*s.endFrame - s.pendingStart, 0));
        if (available == 0) {
            s.checkComplete();
            break;
        }
        const std::int64_t take = std::min(available, maxFrames - done);
        std::copy_n(s.pending.begin() + 2 * static_cast<std::ptrdiff_t>(s.pendingOffset), 2 * take, out + 2 * done);
        s.pendingOffset += static_cast<std::size_t>(take);
        s.pendingStart += take;
        done += take;
        if (s.pendingFrames() == 0) {
            s.pending.clear();
            s.pendingOffset = 0;
        }
    }
    return done;
}

// ---------------------------------------------------------------------------

namespace {

void readAll(AudioReader& reader, DecodedAudio& result, std::int64_t limitFrames) {
    constexpr std::int64_t chunkFrames = 1 << 16;
    while (result.frames < limitFrames) {
        const std::int64_t want = std::min(chunkFrames, limitFrames - result.frames);
        result.samples.resize(static_cast<std::size_t>(2 * (result.frames + want)));
        const std::int64_t got = reader.read(result.samples.data() + 2 * result.frames, want);
        result.frames += got;
        if (got < want) break;
    }
    result.samples.resize(static_cast<std::size_t>(2 * result.frames));
}

}  // namespace

DecodedAudio decodeAudio(const std::string& path) {
    AudioReader reader(path);
    DecodedAudio result;
    result.samples.reserve(static_cast<std::size_t>(2 * std::max<std::int64_t>(reader.durationFrames() + 4096, 0)));
    readAll(reader, result, INT64_MAX / 4);
    return result;
}

DecodedAudio decodeAudio(const std::string& path, double startSeconds, double durationSeconds) {
    AudioReader reader(path);
    DecodedAudio result;
    if (!(durationSeconds > 0)) return result;
    const double start = std::isfinite(startSeconds) ? startSeconds : 0.0;
    const std::int64_t first = std::llround(start * soundSampleRate);
    const std::int64_t count = std::isfinite(durationSeconds) ? std::llround(durationSeconds * soundSampleRate)
                                                              : reader.durationFrames() - first;
    if (count <= 0) return result;
    reader.seek(first);
    result.samples.reserve(static_cast<std::size_t>(2 * std::min<std::int64_t>(count, reader.durationFrames() + 4096)));
    readAll(reader, result, count);
    return result;
}

}  // namespace orv::media
