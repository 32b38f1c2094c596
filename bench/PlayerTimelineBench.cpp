// The playback measurement's heavy timeline played through the real build,
// compositor and player: two full-frame layers, a graded clip with a 30-frame
// crossfade, a lower-third title and a picture-in-picture, 600 frames at 30/1,
// built with sound off. It is played in real time from start to end and the
// player's own counts are reported: frames whose picture was ready by their
// due time (on time), frames shown late, frames not shown on time.
//
// References in the same process and on the same files:
// - the same build read sequentially through CompositionFrameReader (the
//   export path);
// - the ffmpeg command rendering the same 600-frame timeline with a filter
//   graph (crossfade, grade, picture-in-picture, title bar and text), once to
//   its null output in the decoder's own format and once converted to BGRA,
//   as our compositor's output is.
//
// As playback does, the 1080p pass reads proxies: each clip's original is
// made with the ffmpeg command (1080p H.264), or with ORV_TIMELINE_4K=1 is
// the playback measurement's own 4K clip (45 Mbit/s of picture data, kept in
// $ORV_BENCH_MEDIA, bench/SyntheticClips.h), and its 1920 x 1080 proxy, made from it with the
// ffmpeg command, lies in the support folder's "Proxies" under the item's id
// followed by "-proxy.mov"; the build uses proxies. With ORV_TIMELINE_4K=1
// the 4K originals are also played directly (proxies off).
//
// Every pool follows the CPU affinity mask, so the whole run can be pinned:
//   [taskset -c 0,1] build/release/bench/player_timeline_bench [--benchmark_repetitions=3]
#include <benchmark/benchmark.h>

#include "tests/RunProgram.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSummary.h"
#include "bench/SyntheticClips.h"
#include "engine/CompositionBuilder.h"
#include "engine/RenderContext.h"
#include "engine/delivery/MediaProbe.h"
#include "model/AppFolders.h"
#include "model/Project.h"
#include "platform/media/CompositionFrameReader.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/Threads.h"

using namespace orv;
using namespace std::chrono_literals;
#include "tools/modes/OrvPerf.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t timelineFrames = 600;
constexpr double timelineSeconds = timelineFrames / 30.0;
const char* const fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

int run(const std::vector<std::string>& arguments) { return orv::testing::runProgram(arguments); }

void runOrExit(const std::vector<std::string>& arguments, const std::string& what) {
    if (run(arguments) != 0) {
        std::fprintf(stderr, "could not make %s with the ffmpeg command\n", what.c_str());
        std::exit(1);
    }
}

// 10 s of moving test pattern, hue turned so the two clips differ.
std::string makeMovie(const fs::path& folder, const std::string& name, const std::string& size, const std::string& bitRate,
                      int hueDegrees) {
    const std::string path = (folder / name).string();
    runOrExit({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
               "testsrc2=size=" + size + ":rate=30,hue=h=" + std::to_string(hueDegrees), "-t", "10", "-c:v", "libx264",
               "-preset", "fast", "-pix_fmt", "yuv420p", "-b:v", bitRate, "-maxrate", bitRate, "-bufsize", bitRate, "-g",
               "30", path},
              path);
    return path;
}

// The item's proxy where the editor keeps proxies: a QuickTime movie within
// 1920 x 1080, H.264, made from the item's own file.
void makeProxy(MediaItem& item) {
    const fs::path proxy = AppFolders::sub("Proxies") / (item.id.text() + "-proxy.mov");
    runOrExit({"ffmpeg", "-nostdin", "-y", "-i", item.path, "-vf",
               "scale=w=1920:h=1080:force_original_aspect_ratio=decrease", "-c:v", "libx264", "-preset", "fast",
               "-pix_fmt", "yuv420p", "-b:v", "16M", "-maxrate", "16M", "-bufsize", "16M", "-an", proxy.string()},
              proxy.string());
    item.proxyPath = proxy.string();
}

// The picture-in-picture's and title's places in the measurement timeline,
// for the ffmpeg reference.
constexpr double pipScale = 0.32, pipX = 576, pipY = 302.4;
constexpr std::int64_t pipStart = 420, pipFrames = 150, titleStart = 60, titleFrames = 200;

// The "Perf" project over two clips.
Project perfProject(const std::string& clip1, const std::string& clip2) {
    return OrvPerf::project(MediaProbe::probe(clip1), MediaProbe::probe(clip2));
}

CompositionBuild buildOf(const Project& project, bool proxies) {
    BuildOptions options;
    options.useProxies = proxies;
    options.reframe = Reframe::fit;
    options.audio = false;
    return CompositionBuilder::build(project, project.active(), options);
}

// The timeline as an ffmpeg filter graph over the files the pass reads: A
// crossfading into B (B's grade as saturation and gain, held on its last
// frame so that 600 frames come out), B again as the picture-in-picture, and
// the lower third's bar and text with their fades.
std::vector<std::string> ffmpegTimeline(const std::string& a, const std::string& b, bool bgra) {
    const int pipWidth = static_cast<int>(std::lround(1920 * pipScale)) & ~1;
    const int pipHeight = static_cast<int>(std::lround(1080 * pipScale)) & ~1;
    const int pipLeft = static_cast<int>(std::lround(960 + pipX - pipWidth / 2.0));
    const int pipTop = static_cast<int>(std::lround(540 - pipY - pipHeight / 2.0));
    const double titleFrom = titleStart / 30.0, titleTo = (titleStart + titleFrames) / 30.0;
    const std::string titleOn = "enable='between(t," + std::to_string(titleFrom) + "," + std::to_string(titleTo) + ")'";
    const std::string graph =
        "[0:v]scale=1920:1080,trim=end_frame=300,setpts=PTS-STARTPTS[a];"
        "[1:v]scale=1920:1080,trim=end_frame=300,setpts=PTS-STARTPTS,eq=saturation=1.2,"
        "colorchannelmixer=rr=1.1:gg=1.1:bb=1.05,tpad=stop_mode=clone:stop=30[b];"
        "[a][b]xfade=transition=fade:duration=1:offset=9.5[ab];"
        "[2:v]trim=end_frame=" + std::to_string(pipFrames) + ",setpts=PTS-STARTPTS+" + std::to_string(pipStart / 30.0) +
        "/TB,scale=" + std::to_string(pipWidth) + ":" + std::to_string(pipHeight) + "[pip];"
        "[ab][pip]overlay=x=" + std::to_string(pipLeft) + ":y=" + std::to_string(pipTop) + ":eof_action=pass[o];"
        "[o]drawbox=x=0:y=780:w=1920:h=200:color=0x0D59D9@0.85:t=fill:" + titleOn + ","
        "drawtext=fontfile=" + fontFile + ":text=Measuring:fontsize=96:fontcolor=white:x=96:y=800:"
        "shadowcolor=black:shadowx=2:shadowy=2:" + titleOn + ","
        "drawtext=fontfile=" + fontFile + ":text=1080p proxies:fontsize=48:fontcolor=white:x=96:y=910:" + titleOn +
        "[out]";
    std::vector<std::string> arguments{"ffmpeg", "-nostdin", "-v", "error", "-threads", "0", "-i", a, "-i", b, "-i", b,
                                       "-filter_complex", graph, "-map", "[out]", "-frames:v",
                                       std::to_string(timelineFrames)};
    if (bgra) arguments.insert(arguments.end(), {"-pix_fmt", "bgra"});
    arguments.insert(arguments.end(), {"-f", "null", "-"});
    return arguments;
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
    double onTimeFps = 0;  // frames ready by their due time, per second of play
    std::int64_t onTime = 0, late = 0, dropped = 0;
    double ms = 0;
};

// Plays the whole timeline in real time, its output polled 120 times a second
// as a view would, and takes the player's counts.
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
    media::MediaTime current = media::MediaTime::zero();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < timelineSeconds + 1) {
        runLoop(1.0 / 120);
        const media::MediaTime t = output->itemTimeForHostTime(output->currentHostTime());
        if (!t.isNumeric()) continue;
        current = t;
        if (output->hasNewPixelBufferForItemTime(t)) (void)output->copyPixelBufferForItemTime(t);
        if (player.rate() == 0) break;  // played to the end
    }
    player.pause();
    double mediaSeconds = current.seconds();
    if (!std::isfinite(mediaSeconds) || mediaSeconds < 0.001) mediaSeconds = 0.001;
    Measured result;
    result.onTime = item->onTimeVideoFrameCount();
    result.late = item->lateVideoFrameCount();
    result.dropped = item->droppedVideoFrameCount();
    result.ms = compositorMilliseconds();
    result.onTimeFps = static_cast<double>(result.onTime) / mediaSeconds;
    return result;
}

struct Pass {
    Project project;
    bool proxies = false;
    std::string a, b;  // the files the pass reads, for the ffmpeg reference
};

void playTimeline(benchmark::State& state, const Pass* pass) {
    Measured measured;
    for (auto _ : state) measured = measure(pass->project, pass->proxies);
    state.counters["on_time_fps"] = measured.onTimeFps;
    state.counters["on_time"] = static_cast<double>(measured.onTime);
    state.counters["late"] = static_cast<double>(measured.late);
    state.counters["dropped"] = static_cast<double>(measured.dropped);
    state.counters["compositor_ms"] = measured.ms;
}

void readTimeline(benchmark::State& state, const Pass* pass) {
    std::int64_t frames = 0;
    for (auto _ : state) {
        const CompositionBuild build = buildOf(pass->project, pass->proxies);
        media::CompositionFrameReader reader(build.composition, build.videoComposition);
        while (auto frame = reader.nextFrame()) {
            benchmark::DoNotOptimize(frame->buffer.data());
            ++frames;
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void ffmpegTimelineRender(benchmark::State& state, const Pass* pass, bool bgra) {
    const std::vector<std::string> arguments = ffmpegTimeline(pass->a, pass->b, bgra);
    for (auto _ : state)
        if (run(arguments) != 0) state.SkipWithError("the ffmpeg command failed");
    state.counters["fps"] = benchmark::Counter(static_cast<double>(timelineFrames) * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

using benchsupport::Collector;
using benchsupport::median;

void registerPass(const std::string& name, const Pass* pass) {
    benchmark::RegisterBenchmark((name + "_Play").c_str(), playTimeline, pass)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark((name + "_SequentialRead").c_str(), readTimeline, pass)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark((name + "_FFmpegNull").c_str(), ffmpegTimelineRender, pass, false)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark((name + "_FFmpegBGRA").c_str(), ffmpegTimelineRender, pass, true)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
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
    const bool with4K = std::getenv("ORV_TIMELINE_4K") && std::string(std::getenv("ORV_TIMELINE_4K")) == "1";
    std::fprintf(stderr, "making test media in %s ... (%d CPUs allowed)\n", folderPattern, media::allowedCPUs());

    const std::string original1 =
        with4K ? benchsupport::measurementClip4K(1).string() : makeMovie(folder, "original-1.mp4", "1920x1080", "16M", 216);
    const std::string original2 =
        with4K ? benchsupport::measurementClip4K(2).string() : makeMovie(folder, "original-2.mp4", "1920x1080", "16M", 36);

    Pass proxies;
    proxies.project = perfProject(original1, original2);
    proxies.proxies = true;
    for (std::size_t i = 0; i < proxies.project.media.size(); ++i) makeProxy(proxies.project.media.mut(i));
    proxies.a = *proxies.project.media[0].proxyPath;
    proxies.b = *proxies.project.media[1].proxyPath;
    std::optional<Pass> originals;
    if (with4K) {
        originals.emplace();
        originals->project = proxies.project;
        originals->proxies = false;
        originals->a = original1;
        originals->b = original2;
    }
    {
        const OrvSequence& seq = proxies.project.active();
        std::size_t clips = 0;
        for (const Track& track : seq.video) clips += track.clips.size();
        std::fprintf(stderr, "timeline: %lld frames, %zu video clips; proxies of %s originals\n",
                     static_cast<long long>(seq.duration()), clips, with4K ? "4K" : "1080p");
    }

    registerPass("Timeline1080pProxies", &proxies);
    if (originals) registerPass("Timeline4KOriginals", &*originals);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    auto c = [&](const std::string& key) { return median(collector.counters[key]); };
    std::printf("\nSummary (medians over repetitions; 600-frame timeline played in real time; %d CPUs allowed):\n",
                media::allowedCPUs());
    for (const char* name : {"Timeline1080pProxies", "Timeline4KOriginals"}) {
        const std::string n(name);
        if (!collector.counters.contains(n + "_Play.on_time_fps")) continue;
        const double onTime = c(n + "_Play.on_time_fps"), sequential = c(n + "_SequentialRead.fps");
        const double null = c(n + "_FFmpegNull.fps"), bgra = c(n + "_FFmpegBGRA.fps");
        std::printf("  %s: %.1f of 30 frames per second on time (%.1f%%), %.0f late, %.0f not shown on time, "
                    "compositor %.1f ms per frame; sequential read %.1f fps; ffmpeg filter graph %.1f fps to null, "
                    "%.1f fps to BGRA (sequential / ffmpeg BGRA %.2f)\n",
                    name, onTime, onTime / 30 * 100, c(n + "_Play.late"), c(n + "_Play.dropped"),
                    c(n + "_Play.compositor_ms"), sequential, null, bgra, bgra > 0 ? sequential / bgra : 0.0);
    }
    fs::remove_all(folder, ignored);
    benchmark::Shutdown();
    return 0;
}
