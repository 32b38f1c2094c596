// The compositor on the heaviest frame of the playback-measurement timeline:
// a 1080p canvas with two full-frame layers in a 30-frame crossfade (the
// incoming one graded), a lower-third title with bar and shadow, and a
// picture-in-picture at scale 0.32, all on screen at once.
//
// BM_Compositor: source frames made in memory (decode excluded), drawn through
// OrvCompositor; the time is the compositor's own (renderSeconds /
// framesRendered, as the measurement tool counts it). BM_DecodeAndComposite:
// the same frame read from synthetic H.264 files through the composition
// frame reader (decode included; wall time, with the compositor's share as a
// counter). Sources 1080p or 4K; one thread (the work itself) or every CPU
// the affinity mask allows: `taskset -c 0,1 render_bench` measures two CPUs,
// with the decoders, scalers, TBB and our own workers all sized to the mask.
// BM_CopyFrame is the reference for ratios within one run.
//
// Run: build/<name>-release/bench/render_bench --benchmark_repetitions=5
//      --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>


#include <QGuiApplication>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/FrameRenderer.h"
#include "engine/OrvCompositor.h"
#include "engine/RenderContext.h"
#include "platform/media/Asset.h"
#include "platform/media/Composition.h"
#include "platform/media/CompositionFrameReader.h"
#include "platform/media/MediaWriter.h"
#include "platform/media/Threads.h"
#include "platform/media/VideoComposition.h"

using namespace orv;
using media::MediaTime;
using media::MediaTimeRange;
using media::PixelBuffer;

namespace {

constexpr double canvasWidth = 1920, canvasHeight = 1080;
constexpr int decodedFrames = 45;  // length of the synthetic movies (1.5 s at 30 fps)

// A busy opaque picture (gradients, a fine pattern, moving with `seed`) so
// that sampling, grading and encoding do real work.
PixelBuffer busyFrame(int width, int height, int seed) {
    PixelBuffer frame = PixelBuffer::make(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = frame.row(y);
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = row + 4 * x;
            p[0] = std::uint8_t((x * 255 / width + seed * 3) & 255);
            p[1] = std::uint8_t((y * 255 / height) ^ (((x + seed) >> 3) & 15));
            p[2] = std::uint8_t(((x + y) / 4 + seed * 7) & 255);
            p[3] = 255;
        }
    }
    return frame;
}

LayerItemPtr mediaLayer(std::int32_t trackID, std::int64_t start, std::int64_t duration) {
    auto item = std::make_shared<LayerItem>();
    item->kind = LayerKind::media("synthetic.mp4");
    item->clip.start = start;
    item->clip.duration = duration;
    item->visFrom = item->plainFrom = start;
    item->visTo = item->plainTo = start + duration;
    item->trackID = trackID;
    return item;
}

// The measurement timeline's layers, arranged so that all of them are drawn
// in frames first ... last - 1: A to B (graded) crossfading through the whole
// range, the lower third past its fade-in, the picture-in-picture above.
std::shared_ptr<RenderPlan> heavyPlan(std::int64_t first, std::int64_t last) {
    auto plan = std::make_shared<RenderPlan>();
    plan->canvas = plan->output = Size{canvasWidth, canvasHeight};
    plan->rate = FrameRate{30, 1};

    LayerItemPtr a = mediaLayer(1, first - 300, 300 + (last - first) / 2);
    LayerItemPtr b = mediaLayer(2, a->clip.end(), 300);
    b->clip.grade.edit().saturation = 1.2;
    b->clip.grade.edit().gain = ColorWheel{0.1, 0.1, 0.05};
    Transition crossfade;
    crossfade.kind = TransitionKind::crossfade;
    crossfade.duration = last - first;
    crossfade.color = RGBA{0, 0, 0, 1};
    b->clip.transitionIn = crossfade;
    a->plainTo = first;
    b->plainFrom = last;

    TitleSpec lowerThird;
    lowerThird.style = TitleStyle::lowerThird;
    lowerThird.text = "Measuring";
    lowerThird.subtitle = "1080p proxies";
    auto title = std::make_shared<LayerItem>();
    title->kind = LayerKind::title(lowerThird);
    title->clip.start = first - 100;
    title->clip.duration = 200 + (last - first);
    title->plainFrom = title->visFrom = title->clip.start;
    title->plainTo = title->visTo = title->clip.end();

    LayerItemPtr pip = mediaLayer(3, first, last - first);
    pip->clip.transform.x = 576;
    pip->clip.transform.y = 302.4;
    pip->clip.transform.scale = 0.32;

    plan->entries = {RenderEntry::layer(a), RenderEntry::layer(b),
                     RenderEntry::transition(a, b, crossfade, first, last), RenderEntry::layer(title),
                     RenderEntry::layer(pip)};
    return plan;
}

std::shared_ptr<const media::VideoCompositionInstruction> instructionFor(const std::shared_ptr<RenderPlan>& plan,
                                                                         std::int64_t first, std::int64_t last) {
    const MediaTimeRange range{MediaTime(first, 30), MediaTime(last - first, 30)};
    return OrvInstruction::make(range, plan, plan->entries, std::vector<std::int32_t>{1, 2, 3});
}

struct Counters {
    std::int64_t frames = 0;
    double seconds = 0;
};

Counters readCounters() {
    const std::lock_guard guard(FrameRenderer::statLock());
    return {FrameRenderer::framesRendered(), FrameRenderer::renderSeconds()};
}

int sourceHeight(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
int sourceWidth(const benchmark::State& state) { return sourceHeight(state) * 16 / 9; }
int threads(const benchmark::State& state) { return static_cast<int>(state.range(1)); }

void BM_CopyFrame(benchmark::State& state) {
    const PixelBuffer from = busyFrame(1920, 1080, 1);
    PixelBuffer to = PixelBuffer::make(1920, 1080);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.byteCount());
        benchmark::ClobberMemory();
    }
}

void BM_Compositor(benchmark::State& state) {
    const media::ThreadLimit limit(threads(state));
    state.counters["threads"] = limit.threads();
    const int w = sourceWidth(state), h = sourceHeight(state);
    const std::map<int, PixelBuffer> sources{{1, busyFrame(w, h, 1)}, {2, busyFrame(w, h, 2)}, {3, busyFrame(w, h, 3)}};
    const std::int64_t first = 285, last = 315;  // the crossfade window around the cut at 300
    const auto plan = heavyPlan(first, last);
    const auto instruction = instructionFor(plan, first, last);
    auto context = std::make_shared<media::RenderContext>(1920, 1080, media::ColorTags{});
    OrvCompositor compositor;
    // Warm-up: the grade's cube is baked and the title rasterised once per process.
    auto warmUp = std::make_shared<media::CompositionRequest>(MediaTime(first, 30), instruction, sources, context);
    compositor.startRequest(warmUp);
    warmUp->wait();
    std::int64_t frame = first;
    for (auto _ : state) {
        const Counters before = readCounters();
        auto request = std::make_shared<media::CompositionRequest>(MediaTime(frame, 30), instruction, sources, context);
        compositor.startRequest(request);
        const media::CompositionResult result = request->wait();
        if (result.status != media::CompositionResult::Status::frame) {
            state.SkipWithError("the compositor did not draw the frame");
            break;
        }
        const Counters after = readCounters();
        state.SetIterationTime(after.seconds - before.seconds);
        frame = frame + 1 < last ? frame + 1 : first;
    }
}

// Two synthetic H.264 movies per source size, written once per run.
struct SyntheticMovies {
    std::filesystem::path folder;
    std::map<int, std::vector<std::string>> bySize;  // source height -> paths
    std::mutex lock;

    ~SyntheticMovies() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    const std::vector<std::string>& movies(int width, int height) {
        const std::lock_guard guard(lock);
        if (folder.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "orv-render-bench-XXXXXX").string();
            if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
            folder = pattern;
        }
        auto& paths = bySize[height];
        if (!paths.empty()) return paths;
        for (int clip = 1; clip <= 2; ++clip) {
            const std::string path = (folder / ("synthetic-" + std::to_string(height) + "p-" + std::to_string(clip) + ".mp4")).string();
            media::MediaWriter writer(path, media::ContainerFormat::mp4);
            media::VideoWriterSettings video;
            video.codec = media::VideoCodec::h264;
            video.width = width;
            video.height = height;
            video.bitRate = height > 1080 ? 45'000'000 : 12'000'000;
            video.keyFrameInterval = 30;
            video.frameDuration = MediaTime(1, 30);
            writer.addVideoInput(video);
            writer.start();
            for (int i = 0; i < decodedFrames; ++i) writer.appendVideo(busyFrame(width, height, i * 2 + clip), MediaTime(i, 30));
            writer.finish();
            paths.push_back(path);
        }
        return paths;
    }
};

SyntheticMovies& syntheticMovies() {
    static SyntheticMovies movies;
    return movies;
}

void BM_DecodeAndComposite(benchmark::State& state) {
    const media::ThreadLimit limit(threads(state));
    state.counters["threads"] = limit.threads();
    const int w = sourceWidth(state), h = sourceHeight(state);
    const std::vector<std::string>& paths = syntheticMovies().movies(w, h);

    // Tracks 1 and 2: the two clips from their start; track 3 (the
    // picture-in-picture): clip 2 again, 10 frames in.
    auto composition = std::make_shared<media::Composition>();
    const MediaTime length(decodedFrames - 10, 30);
    const std::string sources[] = {paths[0], paths[1], paths[1]};
    const std::int64_t offsets[] = {0, 0, 10};
    for (int i = 0; i < 3; ++i) {
        const auto asset = media::MediaAsset::open(sources[i]);
        media::CompositionTrack& track = composition->addTrack(media::MediaType::video);
        track.insertTimeRange(MediaTimeRange{MediaTime(offsets[i], 30), length}, sources[i],
                              *asset->firstTrack(media::MediaType::video), MediaTime::zero());
    }
    const std::int64_t frames = decodedFrames - 10;
    const auto plan = heavyPlan(0, frames);
    auto videoComposition = std::make_shared<media::VideoComposition>();
    videoComposition->instructions = {instructionFor(plan, 0, frames)};
    videoComposition->frameDuration = MediaTime(1, 30);
    videoComposition->renderWidth = 1920;
    videoComposition->renderHeight = 1080;
    auto compositor = std::make_shared<OrvCompositor>();
    videoComposition->compositor = compositor;

    media::CompositionFrameReader reader(composition, videoComposition);
    const MediaTimeRange all{MediaTime::zero(), MediaTime(frames, 30)};
    // Warm-up: opens the readers, bakes the cube, rasterises the title.
    reader.setTimeRange(all);
    if (!reader.nextFrame()) {
        state.SkipWithError("the composition gave no frame");
        return;
    }
    reader.setTimeRange(all);
    const Counters start = readCounters();
    std::int64_t drawn = 0;
    for (auto _ : state) {
        auto began = std::chrono::steady_clock::now();
        std::optional<media::ComposedFrame> frame = reader.nextFrame();
        if (!frame) {
            // Back to the start: the seek is not part of the measurement.
            reader.setTimeRange(all);
            began = std::chrono::steady_clock::now();
            frame = reader.nextFrame();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        if (!frame) {
            state.SkipWithError("the composition gave no frame");
            break;
        }
        state.SetIterationTime(took.count());
        ++drawn;
    }
    const Counters end = readCounters();
    if (end.frames > start.frames)
        state.counters["compositor_ms"] = (end.seconds - start.seconds) / double(end.frames - start.frames) * 1000;
    state.counters["frames"] = double(drawn);
}

void sizesAndThreads(benchmark::internal::Benchmark* b) {
    for (int height : {1080, 2160})
        for (int threadCount : {0, 1}) b->Args({height, threadCount});
    b->ArgNames({"source", "threads(0=all allowed)"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_CopyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compositor)->Apply(sizesAndThreads)->MinTime(2.0);
BENCHMARK(BM_DecodeAndComposite)->Apply(sizesAndThreads)->MinTime(3.0);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Titles need fonts, which need a GUI application; no window is shown.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
