// The playback measurement's heavy timeline played through the real build,
// compositor and player: two full-frame layers, a graded clip with a 30-frame
// crossfade, a lower-third title and a picture-in-picture, 600 frames at 30/1,
// built with sound off. It is played in real time for 20 s and sampled 120
// times a second (new pictures for later times count as shown), and, as the
// reference in the same process, read sequentially through
// CompositionFrameReader (the export path).
//
// The sources are 10 s 1080p H.264 files (the load of the 1080p proxies);
// with ORV_TIMELINE_4K=1 the same timeline also plays 10 s 4K H.264 files at
// 45 Mbit/s (the load of the 4K originals; making them takes a while).
//
//   QT_QPA_PLATFORM=offscreen build/player-release/bench/player_timeline_bench
#include <benchmark/benchmark.h>

#include "bench/BenchSummary.h"
#include "bench/PerfTimeline.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "engine/CompositionBuilder.h"
#include "engine/RenderContext.h"
#include "engine/delivery/MediaProbe.h"
#include "model/AppFolders.h"
#include "model/Project.h"
#include "platform/media/CompositionFrameReader.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"

extern char** environ;

using namespace orv;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr double playSeconds = 20.0;

CompositionBuild buildOf(const Project& project, bool proxies) {
    BuildOptions options;
    options.useProxies = proxies;
    options.reframe = Reframe::fit;
    options.audio = false;
    return CompositionBuilder::build(project, project.active(), options);
}

void resetCompositorStatistics() {
    std::lock_guard guard(FrameRenderer::statLock());
    FrameRenderer::framesRendered() = 0;
    FrameRenderer::renderSeconds() = 0;
}

double compositorMilliseconds() {
    std::lock_guard guard(FrameRenderer::statLock());
    return FrameRenderer::framesRendered() > 0
               ? FrameRenderer::renderSeconds() / static_cast<double>(FrameRenderer::framesRendered()) * 1000
               : 0;
}

void runLoop(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(1ms);
    }
}

struct Measured {
    double fps = 0;
    std::int64_t dropped = 0;
    double ms = 0;
};

// The measurement's play loop.
Measured measure(const Project& project, bool proxies) {
    const CompositionBuild build = buildOf(project, proxies);
    media::PlayerOptions options;
    options.silent = true;  // the build has no sound
    media::Player player(options);
    auto item = media::PlayerItem::make(build.composition, build.videoComposition);
    auto output = std::make_shared<media::PlayerItemVideoOutput>();
    item->addOutput(output);
    player.replaceCurrentItem(item);
    const auto readyBy = std::chrono::steady_clock::now() + 10s;
    while (item->status() != media::PlayerItemStatus::readyToPlay && std::chrono::steady_clock::now() < readyBy)
        runLoop(0.02);
    resetCompositorStatistics();
    player.play();
    const auto start = std::chrono::steady_clock::now();
    int shown = 0;
    std::optional<media::MediaTime> lastCounted;
    media::MediaTime current = media::MediaTime::zero();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < playSeconds) {
        runLoop(1.0 / 120);
        const media::MediaTime t = output->itemTimeForHostTime(output->currentHostTime());
        if (!t.isNumeric()) continue;
        current = t;
        if (output->hasNewPixelBufferForItemTime(t) && output->copyPixelBufferForItemTime(t)) {
            if (!lastCounted || t > *lastCounted) {
                ++shown;
                lastCounted = t;
            }
        }
    }
    player.pause();
    double mediaSeconds = current.seconds();
    if (!std::isfinite(mediaSeconds) || mediaSeconds < 0.001) mediaSeconds = 0.001;
    Measured result;
    result.dropped = std::max<std::int64_t>(static_cast<std::int64_t>(mediaSeconds * 30) - shown, 0);
    result.dropped = std::max(result.dropped, item->droppedVideoFrameCount());
    result.ms = compositorMilliseconds();
    result.fps = shown / mediaSeconds;
    return result;
}

struct Sources {
    Project proxies;                 // 1080p files
    std::optional<Project> originals;  // 4K files, when asked for
};
Sources* sources = nullptr;

void playTimeline(benchmark::State& state, const Project* project, bool proxies) {
    Measured measured;
    for (auto _ : state) measured = measure(*project, proxies);
    state.counters["fps"] = measured.fps;
    state.counters["dropped"] = static_cast<double>(measured.dropped);
    state.counters["compositor_ms"] = measured.ms;
}

void readTimeline(benchmark::State& state, const Project* project, bool proxies) {
    std::int64_t frames = 0;
    for (auto _ : state) {
        const CompositionBuild build = buildOf(*project, proxies);
        media::CompositionFrameReader reader(build.composition, build.videoComposition);
        while (auto frame = reader.nextFrame()) {
            benchmark::DoNotOptimize(frame->buffer.data());
            ++frames;
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);  // titles are drawn with QPainter
    benchmark::Initialize(&argc, argv);
    char folderPattern[] = "/tmp/orv-player-timeline-XXXXXX";
    if (!mkdtemp(folderPattern)) return 1;
    const fs::path folder = folderPattern;
    AppFolders::baseOverride() = folder / "Support";
    std::error_code ignored;
    fs::create_directories(folder / "Support", ignored);
    std::fprintf(stderr, "making test media in %s ...\n", folderPattern);

    Sources made;
    const std::string hd1 = benchsupport::makeMovie(folder, "synthetic-1080p-1.mp4", "1920x1080", "16M", 216);
    const std::string hd2 = benchsupport::makeMovie(folder, "synthetic-1080p-2.mp4", "1920x1080", "16M", 36);
    made.proxies = benchsupport::perfProject(hd1, hd2, false);
    const bool with4K = std::getenv("ORV_TIMELINE_4K") && std::string(std::getenv("ORV_TIMELINE_4K")) == "1";
    if (with4K) {
        const std::string uhd1 = benchsupport::makeMovie(folder, "synthetic-4k-1.mp4", "3840x2160", "45M", 216);
        const std::string uhd2 = benchsupport::makeMovie(folder, "synthetic-4k-2.mp4", "3840x2160", "45M", 36);
        made.originals = benchsupport::perfProject(uhd1, uhd2, false);
    }
    sources = &made;
    {
        const OrvSequence& seq = made.proxies.active();
        std::size_t clips = 0;
        for (const Track& track : seq.video) clips += track.clips.size();
        std::fprintf(stderr, "timeline: %lld frames, %zu video clips\n", static_cast<long long>(seq.duration()), clips);
    }

    benchmark::RegisterBenchmark("Timeline1080p_Play", playTimeline, &made.proxies, false)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("Timeline1080p_SequentialRead", readTimeline, &made.proxies, false)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    if (made.originals) {
        benchmark::RegisterBenchmark("Timeline4K_Play", playTimeline, &*made.originals, false)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark("Timeline4K_SequentialRead", readTimeline, &*made.originals, false)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    }
    benchsupport::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    auto c = [&](const std::string& key) { return benchsupport::median(collector.counters[key]); };
    std::printf("\nSummary (medians over repetitions; 600-frame timeline, 20 s of real-time play):\n");
    for (const char* size : {"1080p", "4K"}) {
        const std::string name = std::string("Timeline") + size;
        if (!collector.counters.contains(name + "_Play.fps")) continue;
        const double fps = c(name + "_Play.fps"), sequential = c(name + "_SequentialRead.fps");
        std::printf("  %-5s: %.1f of 30 frames per second shown (%.1f%%), %.0f frames late/dropped, compositor %.1f ms "
                    "per frame; sequential read %.1f fps (shown / sequential %.2f)\n",
                    size, fps, fps / 30 * 100, c(name + "_Play.dropped"), c(name + "_Play.compositor_ms"), sequential,
                    sequential > 0 ? fps / sequential : 0.0);
    }
    fs::remove_all(folder, ignored);
    benchmark::Shutdown();
    return 0;
}
