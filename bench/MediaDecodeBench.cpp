// Decoding speed of the media layer against libavcodec driven directly in
// the same process (no process start-up on either side), in rounds that
// alternate the two (bench/Rounds.h):
//
//  - Random frame-exact seeks in 10 s 4K H.264 files with 45 Mbit/s of
//    picture data (Synthetic's camera-like clips, B-frames), key frames every
//    30 and every 60 frames: the same random frames for both sides, one
//    request at a time in one open reader, as scrubbing asks. Ours:
//    VideoReader::frameAt, the frame converted to BGRA. The reference: seek
//    to the key frame nearest before the frame (from the key frames' times,
//    read once when it opens), flush, decode forward to the frame with the
//    frames before it that nothing refers to dropped by the decoder (the
//    frames ours decodes), the same decoder threads, no conversion.
//    Per-request median and 95th percentile over all rounds.
//  - Sequential decoding of the GOP-60 4K file and of a 1080p file, opening
//    included, every frame converted to BGRA on both sides (the reference's
//    scaler threaded as ours is).
//
// Every pool follows the CPU affinity mask, so `taskset -c 6,7` measures two CPUs:
//   [taskset -c 4-7] build/release/bench/media_decode_bench [--rounds=N] [--requests=N]
//                    [--only=seek30|seek60|sequential|single30|single60]
// (single30 and single60, run only when asked: the same seeks through a
// reader for single frames, as posters and filmstrips use.)
//
// The movies are kept in $ORV_BENCH_MEDIA (bench/SyntheticClips.h).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSummary.h"
#include "bench/Rounds.h"
#include "bench/SyntheticClips.h"
#include "platform/media/Threads.h"
#include "platform/media/VideoReader.h"

using namespace orv::media;
namespace fs = std::filesystem;
using orv::benchsupport::median;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---- the reference: libavcodec as the ffmpeg command drives it -------------

class Reference {
public:
    explicit Reference(const std::string& path) {
        if (avformat_open_input(&input_, path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(input_, nullptr) < 0)
            throw std::runtime_error("cannot open " + path);
        stream_ = av_find_best_stream(input_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream_ < 0) throw std::runtime_error("no video in " + path);
        for (unsigned i = 0; i < input_->nb_streams; ++i)
            if (static_cast<int>(i) != stream_) input_->streams[i]->discard = AVDISCARD_ALL;
        const AVStream* s = input_->streams[stream_];
        const AVCodec* decoder = avcodec_find_decoder(s->codecpar->codec_id);
        codec_ = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec_, s->codecpar);
        codec_->pkt_timebase = s->time_base;
        // The same decoder threads as our reader asks for.
        codec_->thread_count = decoderThreads(0, s->codecpar->height);
        codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        if (avcodec_open2(codec_, decoder, nullptr) < 0) throw std::runtime_error("cannot decode " + path);
        timeBase_ = s->time_base;
        start_ = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
        frameTicks_ = av_rescale_q(1, AVRational{1, 30}, timeBase_);
        packet_ = av_packet_alloc();
        // The key frames' decoding and presentation times, read once (not timed),
        // so that every seek lands on the key frame nearest before its frame.
        while (av_read_frame(input_, packet_) >= 0) {
            if (packet_->stream_index == stream_) {
                if (packet_->flags & AV_PKT_FLAG_KEY) keys_.push_back({packet_->dts, packet_->pts});
                streamBytes_ += packet_->size;
                ++packets_;
            }
            av_packet_unref(packet_);
        }
        std::sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.pts < b.pts; });
        frame_ = av_frame_alloc();
        bgra_ = av_frame_alloc();
    }
    ~Reference() {
        av_frame_free(&bgra_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        sws_freeContext(scaler_);
        avcodec_free_context(&codec_);
        avformat_close_input(&input_);
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    // Decodes the frame shown at frame index `index` (30 fps) as our reader
    // does: from the key frame nearest before it, the frames before it that
    // nothing refers to dropped by the decoder; gives the index of the frame
    // it found, or -1.
    int exactFrame(int index) {
        const std::int64_t target = start_ + index * frameTicks_;
        auto key = std::upper_bound(keys_.begin(), keys_.end(), target,
                                    [](std::int64_t t, const Key& k) { return t < k.pts; });
        if (key == keys_.begin()) return -1;
        --key;
        // The demuxer's index counts from the first presentation time: seeking
        // to the key frame's own presentation time lands on it.
        if (avformat_seek_file(input_, stream_, INT64_MIN, key->pts, key->pts, 0) < 0) return -1;
        avcodec_flush_buffers(codec_);
        end_ = false;
        skipBefore_ = target;
        while (decode()) {
            ++decoded_;
            const std::int64_t pts = frame_->best_effort_timestamp;
            if (pts + frameTicks_ / 2 >= target) {
                skipBefore_ = AV_NOPTS_VALUE;
                return static_cast<int>((pts - start_ + frameTicks_ / 2) / frameTicks_);
            }
        }
        skipBefore_ = AV_NOPTS_VALUE;
        return -1;
    }

    // Decodes every frame from the start, converting each to BGRA; gives the count.
    int decodeAll() {
        if (avformat_seek_file(input_, stream_, INT64_MIN, start_, start_, 0) < 0) return -1;
        avcodec_flush_buffers(codec_);
        end_ = false;
        int count = 0;
        while (decode()) {
            toBGRA();
            ++count;
        }
        return count;
    }

    std::int64_t decoded() const { return decoded_; }
    // The video stream's bit rate over its frames (the synthetic clips hold no padding).
    double megabitsPerSecond() const { return packets_ ? streamBytes_ * 8.0 / (packets_ / 30.0) / 1e6 : 0; }

private:
    bool decode() {
        for (;;) {
            const int received = avcodec_receive_frame(codec_, frame_);
            if (received == 0) return true;
            if (received != AVERROR(EAGAIN) || end_) return false;
            if (av_read_frame(input_, packet_) < 0) {
                avcodec_send_packet(codec_, nullptr);
                end_ = true;
                continue;
            }
            if (packet_->stream_index == stream_) {
                const bool skip = skipBefore_ != AV_NOPTS_VALUE && packet_->pts != AV_NOPTS_VALUE &&
                                  packet_->pts + packet_->duration <= skipBefore_;
                codec_->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
                avcodec_send_packet(codec_, packet_);
            }
            av_packet_unref(packet_);
        }
    }

    void toBGRA() {
        if (!scaler_) {
            scaler_ = sws_alloc_context();
            av_opt_set_int(scaler_, "srcw", frame_->width, 0);
            av_opt_set_int(scaler_, "srch", frame_->height, 0);
            av_opt_set_int(scaler_, "src_format", frame_->format, 0);
            av_opt_set_int(scaler_, "dstw", frame_->width, 0);
            av_opt_set_int(scaler_, "dsth", frame_->height, 0);
            av_opt_set_int(scaler_, "dst_format", AV_PIX_FMT_BGRA, 0);
            av_opt_set_int(scaler_, "sws_flags", SWS_BILINEAR, 0);
            av_opt_set_int(scaler_, "threads", poolThreads(), 0);
            if (sws_init_context(scaler_, nullptr, nullptr) < 0) throw std::runtime_error("no scaler");
            const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
            sws_setColorspaceDetails(scaler_, coefficients, 0, coefficients, 1, 0, 1 << 16, 1 << 16);
            bgra_->format = AV_PIX_FMT_BGRA;
            bgra_->width = frame_->width;
            bgra_->height = frame_->height;
            if (av_frame_get_buffer(bgra_, 64) < 0) throw std::bad_alloc();
        }
        if (sws_scale_frame(scaler_, bgra_, frame_) < 0) throw std::runtime_error("cannot convert");
    }

    AVFormatContext* input_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* bgra_ = nullptr;
    SwsContext* scaler_ = nullptr;
    int stream_ = -1;
    AVRational timeBase_{1, 1};
    std::int64_t start_ = 0;
    std::int64_t frameTicks_ = 1;
    struct Key {
        std::int64_t dts = 0;
        std::int64_t pts = 0;
    };
    std::vector<Key> keys_;
    std::int64_t skipBefore_ = AV_NOPTS_VALUE;
    std::int64_t decoded_ = 0;
    std::int64_t streamBytes_ = 0;
    std::int64_t packets_ = 0;
    bool end_ = false;
};

// ---- seeks ------------------------------------------------------------------

struct SeekSide {
    std::vector<double> requestMs;  // every request of every round
    std::int64_t decoded = 0;       // frames decoded, all rounds
    bool wrongFrame = false;
};

int frameCount(const std::string& path) {
    VideoReader reader(path);
    int count = 0;
    while (reader.nextFrame()) ++count;
    return count;
}

double percentile(std::vector<double> values, int p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * p / 100)];
}

bool seekSeries(const std::string& name, const std::string& path, int rounds, int requests, bool singleFrames) {
    const int frames = frameCount(path);
    const double megabits = Reference(path).megabitsPerSecond();
    VideoReaderOptions options;
    options.singleFrames = singleFrames;
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(0, frames - 1);
    std::vector<int> targets(static_cast<std::size_t>(requests));
    for (int& target : targets) target = pick(random);

    SeekSide ours, reference;
    const MediaTime frame(1, 30);
    const orv::benchsupport::Side oursSide{"ours", [&] {
        VideoReader reader(path, options);
        reader.frameAt(MediaTime::zero());
        const std::int64_t before = reader.statistics().framesDecoded;
        double total = 0;
        for (int target : targets) {
            const auto began = Clock::now();
            const std::optional<VideoFrame> got = reader.frameAt(frame.multiplied(target) + MediaTime(1, 60));
            const double ms = millisecondsSince(began);
            ours.requestMs.push_back(ms);
            total += ms;
            if (!got || got->presentationTime != frame.multiplied(target)) ours.wrongFrame = true;
        }
        ours.decoded += reader.statistics().framesDecoded - before;
        return ours.wrongFrame ? -1.0 : total / 1000;
    }};
    const orv::benchsupport::Side referenceSide{"libavcodec", [&] {
        Reference decoder(path);
        decoder.exactFrame(0);
        const std::int64_t before = decoder.decoded();
        double total = 0;
        for (int target : targets) {
            const auto began = Clock::now();
            const int got = decoder.exactFrame(target);
            const double ms = millisecondsSince(began);
            reference.requestMs.push_back(ms);
            total += ms;
            if (got != target) reference.wrongFrame = true;
        }
        reference.decoded += decoder.decoded() - before;
        return reference.wrongFrame ? -1.0 : total / 1000;
    }};
    const orv::benchsupport::Rounds result = orv::benchsupport::alternate({oursSide, referenceSide}, rounds);
    char title[256];
    std::snprintf(title, sizeof title,
                  "%s%s: %d random frame-exact requests per round (%d CPUs allowed; %.1f Mbit/s of picture data)",
                  name.c_str(), singleFrames ? ", reader for single frames" : "", requests, allowedCPUs(), megabits);
    const bool ok = orv::benchsupport::printRounds(title, result);
    const double count = static_cast<double>(ours.requestMs.size());
    std::printf("  per request, all rounds: ours median %.1f ms, p95 %.1f ms, %.1f frames decoded; libavcodec median "
                "%.1f ms, p95 %.1f ms, %.1f frames decoded; ratio of medians %.3f%s%s\n",
                median(ours.requestMs), percentile(ours.requestMs, 95), static_cast<double>(ours.decoded) / count,
                median(reference.requestMs), percentile(reference.requestMs, 95),
                static_cast<double>(reference.decoded) / std::max(1.0, static_cast<double>(reference.requestMs.size())),
                median(ours.requestMs) / std::max(1e-9, median(reference.requestMs)),
                ours.wrongFrame ? "; OURS GAVE A WRONG FRAME" : "",
                reference.wrongFrame ? "; THE REFERENCE GAVE A WRONG FRAME" : "");
    std::fflush(stdout);
    return ok && !ours.wrongFrame && !reference.wrongFrame;
}

// ---- sequential decoding ------------------------------------------------------

bool sequentialSeries(const std::string& name, const std::string& path, int rounds) {
    const int frames = frameCount(path);
    const orv::benchsupport::Side oursSide{"ours", [&] {
        const auto began = Clock::now();
        VideoReader reader(path);  // BGRA, natural size, decoder threads 0
        int count = 0;
        while (reader.nextFrame()) ++count;
        return count == frames ? millisecondsSince(began) / 1000 : -1.0;
    }};
    const orv::benchsupport::Side referenceSide{"libavcodec", [&] {
        const auto began = Clock::now();
        Reference decoder(path);
        return decoder.decodeAll() == frames ? millisecondsSince(began) / 1000 : -1.0;
    }};
    const orv::benchsupport::Rounds result = orv::benchsupport::alternate({oursSide, referenceSide}, rounds);
    char title[256];
    std::snprintf(title, sizeof title, "%s: %d frames decoded and converted to BGRA, opening included (%d CPUs allowed)",
                  name.c_str(), frames, allowedCPUs());
    return orv::benchsupport::printRounds(title, result);
}

int intOption(int argc, char** argv, const std::string& name, int fallback) {
    const std::string prefix = "--" + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return std::max(1, std::atoi(argv[i] + prefix.size()));
    return fallback;
}

std::string textOption(int argc, char** argv, const std::string& name) {
    const std::string prefix = "--" + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return argv[i] + prefix.size();
    return {};
}

// 8 s of 1080p at 16 Mbit/s of picture data, key frames every 60 frames, B-frames.
std::filesystem::path hdClip() {
    orv::Synthetic::VideoSpec spec;
    spec.width = 1920;
    spec.height = 1080;
    spec.frames = 240;
    spec.label = "HD";
    spec.hue = 0.35;
    spec.bitrate = 16'000'000;
    spec.detail = true;
    spec.keyFrameInterval = 60;
    spec.allowFrameReordering = true;
    return orv::benchsupport::keptClip(spec, "synthetic-1080p-gop60-bframes.mp4", false);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);  // the synthetic pictures' texts are drawn with QPainter
    const int rounds = intOption(argc, argv, "rounds", 3);
    const int requests = intOption(argc, argv, "requests", 200);
    const std::string only = textOption(argc, argv, "only");
    std::fprintf(stderr, "movies in %s (made when missing)\n", orv::benchsupport::syntheticFolder().c_str());
    const std::string gop30 = orv::benchsupport::cameraClip4K(30).string();
    const std::string gop60 = orv::benchsupport::cameraClip4K(60).string();

    std::printf("media_decode_bench: %d CPUs allowed, %d rounds, load %.2f at the start; the reference is libavcodec "
                "driven in this process (no process start-up on either side)\n",
                allowedCPUs(), rounds, orv::benchsupport::loadAverage());
    bool ok = true;
    if (only.empty() || only == "seek30") ok = seekSeries("4K GOP 30 exact seeks", gop30, rounds, requests, false) && ok;
    if (only.empty() || only == "seek60") ok = seekSeries("4K GOP 60 exact seeks", gop60, rounds, requests, false) && ok;
    // The reader posters and filmstrips use (VideoReaderOptions::singleFrames).
    if (only == "single30") ok = seekSeries("4K GOP 30 exact seeks", gop30, rounds, requests, true) && ok;
    if (only == "single60") ok = seekSeries("4K GOP 60 exact seeks", gop60, rounds, requests, true) && ok;
    if (only.empty() || only == "sequential") {
        ok = sequentialSeries("1080p sequential", hdClip().string(), rounds) && ok;
        ok = sequentialSeries("4K GOP 60 sequential", gop60, rounds) && ok;
    }
    return ok ? 0 : 1;
}
