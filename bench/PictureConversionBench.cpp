// Our own picture conversions against the scaler they stand in for, in the
// same process, every side once per round, the order turning each round
// (bench/Rounds.h), at least 3 rounds, with per-round ratios and the load:
//
//  - halving: a decoded 3840 × 2160 4:2:0 frame into a 1920 × 1080 BGRA
//    picture (a 4K clip in a 1080p export), ours (halveYUV420) against
//    swscale set up as the reader sets it up (bicubic, BT.709, limited to
//    full range, one thread per CPU given);
//  - 4:2:0: a 1920 × 1080 BGRA picture into the encoder's 4:2:0 at the same
//    size, ours (rgbToYUV420) against swscale set up as the writer sets it
//    up (bilinear, BT.709, full to limited range, one thread per CPU given).
//
// Their agreement is a test (tests/platform/media/PictureConversionTest).
//
//   taskset -c 4-7 build/release/bench/picture_conversion_bench [--rounds=N]
//   taskset -c 4,5 build/release/bench/picture_conversion_bench
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ExportCompare.h"
#include "bench/Rounds.h"
#include "platform/media/FFmpegSupport.h"
#include "platform/media/PictureConversion.h"
#include "platform/media/PixelBuffer.h"
#include "platform/media/Threads.h"

using namespace orv;
using namespace orv::media;
using namespace orv::media::detail;

namespace {

int rounds = 3;
constexpr int framesPerRun = 400;

// A scaler with the reader's or the writer's settings.
struct Scaler {
    SwsContext* context = nullptr;
    Scaler(int fromWidth, int fromHeight, AVPixelFormat from, int toWidth, int toHeight, AVPixelFormat to, int flags,
           bool fromFullRange, bool toFullRange) {
        context = sws_alloc_context();
        av_opt_set_int(context, "srcw", fromWidth, 0);
        av_opt_set_int(context, "srch", fromHeight, 0);
        av_opt_set_int(context, "src_format", from, 0);
        av_opt_set_int(context, "dstw", toWidth, 0);
        av_opt_set_int(context, "dsth", toHeight, 0);
        av_opt_set_int(context, "dst_format", to, 0);
        av_opt_set_int(context, "sws_flags", flags, 0);
        av_opt_set_int(context, "threads", poolThreads(), 0);
        if (sws_init_context(context, nullptr, nullptr) < 0) std::abort();
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(context, bt709, fromFullRange ? 1 : 0, bt709, toFullRange ? 1 : 0, 0, 1 << 16, 1 << 16);
    }
    ~Scaler() { sws_freeContext(context); }
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;
};

void fillPattern(AVFrame* frame) {
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? frame->width / 2 : frame->width, h = plane ? frame->height / 2 : frame->height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] =
                    static_cast<std::uint8_t>(128 + 90 * std::sin(0.05 * x + 0.03 * y + plane));
    }
}

void report(benchmark::State& state, const std::string& title, const benchsupport::Rounds& result) {
    if (!benchsupport::printRounds(title + ", " + std::to_string(benchsupport::cpusGiven()) + " CPUs, " +
                                       std::to_string(framesPerRun) + " frames a run",
                                   result))
        state.SkipWithError("a run failed or the rounds are too noisy");
    state.SetIterationTime(benchsupport::median(result.seconds[0]));
    state.counters["ours_ms_per_frame"] = 1e3 * benchsupport::median(result.seconds[0]) / framesPerRun;
    state.counters["swscale_ms_per_frame"] = 1e3 * benchsupport::median(result.seconds[1]) / framesPerRun;
}

void halving(benchmark::State& state) {
    benchsupport::printMachine();
    FramePtr source = makeFrame();
    allocateVideoFrame(source.get(), AV_PIX_FMT_YUV420P, 3840, 2160);
    source->colorspace = AVCOL_SPC_BT709;
    source->color_range = AVCOL_RANGE_MPEG;
    fillPattern(source.get());
    const PixelBuffer target = PixelBuffer::make(1920, 1080);
    Scaler scaler(3840, 2160, AV_PIX_FMT_YUV420P, 1920, 1080, AV_PIX_FMT_BGRA, SWS_BICUBIC, false, true);
    const std::vector<benchsupport::Side> sides{
        {"ours", [&] {
             return benchsupport::secondsOf([&] {
                 for (int i = 0; i < framesPerRun; ++i)
                     if (!halveYUV420(*source, target)) std::abort();
             });
         }},
        {"swscale", [&] {
             return benchsupport::secondsOf([&] {
                 for (int i = 0; i < framesPerRun; ++i) {
                     FramePtr over = frameOver(target);
                     if (sws_scale_frame(scaler.context, over.get(), source.get()) < 0) std::abort();
                 }
             });
         }}};
    for (auto _ : state) report(state, "Halving 3840 x 2160 4:2:0 into 1920 x 1080 BGRA", benchsupport::alternate(sides, rounds));
}

void toYUV420(benchmark::State& state) {
    benchsupport::printMachine();
    const PixelBuffer source = PixelBuffer::make(1920, 1080);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 4 * 1920; ++x) source.row(y)[x] = static_cast<std::uint8_t>(128 + 90 * std::sin(0.05 * x + 0.03 * y));
    FramePtr target = makeFrame();
    allocateVideoFrame(target.get(), AV_PIX_FMT_YUV420P, 1920, 1080);
    Scaler scaler(1920, 1080, AV_PIX_FMT_BGRA, 1920, 1080, AV_PIX_FMT_YUV420P, SWS_BILINEAR, true, false);
    const std::vector<benchsupport::Side> sides{
        {"ours", [&] {
             return benchsupport::secondsOf([&] {
                 for (int i = 0; i < framesPerRun; ++i) rgbToYUV420(source, target.get());
             });
         }},
        {"swscale", [&] {
             return benchsupport::secondsOf([&] {
                 for (int i = 0; i < framesPerRun; ++i) {
                     FramePtr over = frameOver(source);
                     if (sws_scale_frame(scaler.context, target.get(), over.get()) < 0) std::abort();
                 }
             });
         }}};
    for (auto _ : state) report(state, "1920 x 1080 BGRA into 4:2:0", benchsupport::alternate(sides, rounds));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("--rounds=")) rounds = std::max(3, std::atoi(argument.c_str() + 9));
        else rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RegisterBenchmark("Halving4KInto1080p_vs_swscale", halving)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BGRAInto420_vs_swscale", toYUV420)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
