// Delivery against the ffmpeg command in the same run, rounds alternating so
// that the load of a shared machine falls on both alike (medians reported):
//
//  - Export: the playback measurement's 600-frame timeline (two 10 s
//    3840 × 2160 30 fps H.264 clips made by Synthetic, a graded clip with a
//    30-frame crossfade, a lower third, a picture-in-picture) with the
//    "YouTube 1080p" preset, against the same timeline as an ffmpeg filter
//    graph encoded with the same libx264 settings (default preset, 16 Mbit/s,
//    High profile, key frame at least every 60 frames) and AAC 256 kbit/s.
//  - Proxy: ProxyMaker on one of the 4K clips, against the same transcode by
//    ffmpeg (scaled to 1920 × 1080, x264 at 10 Mbit/s, a key frame a second,
//    AAC 256 kbit/s, QuickTime).
//  - Peak memory (maximum resident set of a child process): a 10-minute 1080p
//    export, whose whole sound mix (600 s × 48000 × 8 bytes = 230 MB) is
//    held in memory before the picture is written, and reversing a 4K clip.
//
//   build/release/bench/delivery_bench [--benchmark_filter=Export] [--rounds=N]
//   taskset -c 0,1 build/release/bench/delivery_bench --benchmark_filter=Export
//
// The synthetic clips are kept in $ORV_BENCH_MEDIA (default
// /tmp/orv-delivery-bench-media) and made only when missing.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/delivery/Exporter.h"
#include "engine/delivery/MediaProbe.h"
#include "engine/delivery/ProxyMaker.h"
#include "engine/delivery/ReverseMaker.h"
#include "model/AppFolders.h"
#include "model/Project.h"
#include "model/ProjectJson.h"
#include "tests/RunProgram.h"
#include "tools/media/ExportCheck.h"
#include "tools/media/Synthetic.h"

using namespace orv;
#include "tools/modes/OrvPerf.h"

namespace fs = std::filesystem;

namespace {

int rounds = 3;
fs::path mediaFolder;
fs::path workFolder;

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <class F>
double seconds(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The measurement's synthetic 4K clip i (1 or 2), made when missing.
fs::path clip4K(int i) {
    const fs::path path = mediaFolder / ("synthetic-4k-" + std::to_string(i) + ".mp4");
    if (fs::exists(path)) return path;
    Synthetic::VideoSpec spec;
    spec.width = 3840;
    spec.height = 2160;
    spec.fps = 30;
    spec.frames = 300;
    spec.label = "4K " + std::to_string(i);
    spec.hue = i == 1 ? 0.6 : 0.1;
    spec.bitrate = 45000000;
    std::fprintf(stderr, "making %s ...\n", path.c_str());
    const fs::path part = mediaFolder / ("synthetic-4k-" + std::to_string(i) + ".part.mp4");
    Synthetic::movie(spec, part, true);
    fs::rename(part, path);
    return path;
}

fs::path clip1080p() {
    const fs::path path = mediaFolder / "synthetic-1080p.mp4";
    if (fs::exists(path)) return path;
    Synthetic::VideoSpec spec;
    spec.width = 1920;
    spec.height = 1080;
    spec.frames = 300;
    spec.label = "HD";
    spec.hue = 0.35;
    spec.bitrate = 16000000;
    const fs::path part = mediaFolder / "synthetic-1080p.part.mp4";
    Synthetic::movie(spec, part, true);
    fs::rename(part, path);
    return path;
}

Clip mediaClip(const MediaItem& item, std::string name, std::int64_t start, std::int64_t duration) {
    Clip clip;
    clip.source = ClipSource::media(item.id);
    clip.name = std::move(name);
    clip.start = start;
    clip.duration = duration;
    clip.sourceIn = 0;
    clip.sourceLimit = static_cast<std::int64_t>(item.duration * 30 + 0.000001);
    return clip;
}

// The measurement's "Perf" project over the two 4K clips.
Project perfProject() {
    return OrvPerf::project(MediaProbe::probe(clip4K(1).string()), MediaProbe::probe(clip4K(2).string()));
}

// The same timeline as an ffmpeg filter graph: the 4K sources scaled to the
// canvas, B graded (saturation) and crossfaded in over 30 frames, the
// picture-in-picture scaled to 0.32 and laid over frames 420 ... 569, the
// lower third (bar and two lines) over frames 60 ... 259; 600 frames.
std::vector<std::string> ffmpegExport(const fs::path& out) {
    const std::string graph =
        "[0:v]scale=1920:1080:flags=bicubic,format=yuv420p[a];"
        "[1:v]scale=1920:1080:flags=bicubic,format=yuv420p,eq=saturation=1.2:gamma=1.05[b];"
        "[a][b]xfade=transition=fade:duration=1:offset=9.5,tpad=stop_mode=clone:stop_duration=1[ab];"
        "[2:v]trim=duration=5,scale=614:346:flags=bicubic,setpts=PTS+14/TB[pip];"
        "[ab][pip]overlay=x=1229:y=65:eof_action=pass:enable='between(t,14,19)'[withpip];"
        "[withpip]drawbox=x=96:y=820:w=900:h=170:color=0x0D59D9@0.85:t=fill:enable='between(t,2,8.667)',"
        "drawtext=text=Measuring:fontsize=96:fontcolor=white:x=130:y=830:shadowx=2:shadowy=2:enable='between(t,2,8.667)',"
        "drawtext=text='1080p proxies':fontsize=48:fontcolor=white:x=130:y=930:enable='between(t,2,8.667)',"
        "format=yuv420p[out]";
    return {"ffmpeg", "-nostdin", "-y", "-v", "error", "-i", clip4K(1).string(), "-i", clip4K(2).string(), "-i",
            clip4K(2).string(), "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-filter_complex", graph, "-map",
            "[out]", "-map", "3:a", "-frames:v", "600", "-t", "20", "-c:v", "libx264", "-b:v", "16M", "-g", "59",
            "-profile:v", "high", "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-c:a",
            "aac", "-b:a", "256k", out.string()};
}

void exportVersusFFmpeg(benchmark::State& state) {
    const Project project = perfProject();
    const ExportPreset preset = *ExportPreset::withID("yt1080");
    std::vector<double> ours, reference, ratios;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            const fs::path mine = workFolder / "export-ours.mp4", theirs = workFolder / "export-ffmpeg.mp4";
            const double a = seconds([&] { Exporter::exportSequence(project, project.active(), preset, mine); });
            const double b = seconds([&] {
                if (testing::runProgram(ffmpegExport(theirs)) != 0) state.SkipWithError("the ffmpeg command failed");
            });
            const ExportCheck check = ExportCheck::inspect(mine), other = ExportCheck::inspect(theirs);
            std::fprintf(stderr, "  round %d: ours %.2f s (%lldx%lld, %.2f s), ffmpeg %.2f s (%.2f s), ratio %.3f\n",
                         round + 1, a, static_cast<long long>(check.width), static_cast<long long>(check.height),
                         check.duration, b, other.duration, a / b);
            ours.push_back(a);
            reference.push_back(b);
            ratios.push_back(a / b);
        }
        state.SetIterationTime(median(ours));
    }
    state.counters["ours_s"] = median(ours);
    state.counters["ffmpeg_s"] = median(reference);
    state.counters["ratio"] = median(ratios);
    state.counters["ours_fps"] = 600 / median(ours);
}

void proxyVersusFFmpeg(benchmark::State& state) {
    const MediaItem item = MediaProbe::probe(clip4K(1).string());
    std::vector<double> ours, reference, ratios;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            std::error_code ignored;
            fs::remove(ProxyMaker::proxyPath(item), ignored);
            std::string proxy;
            const double a = seconds([&] { proxy = ProxyMaker::make(item); });
            const fs::path theirs = workFolder / "proxy-ffmpeg.mov";
            const double b = seconds([&] {
                if (testing::runProgram({"ffmpeg", "-nostdin", "-y", "-v", "error", "-i", item.path, "-vf",
                                         "scale=1920:1080:flags=bicubic", "-c:v", "libx264", "-b:v", "10M", "-g", "29",
                                         "-profile:v", "high", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "256k",
                                         "-ac", "2", theirs.string()}) != 0)
                    state.SkipWithError("the ffmpeg command failed");
            });
            const ExportCheck check = ExportCheck::inspect(proxy);
            std::fprintf(stderr, "  round %d: ours %.2f s (%lldx%lld), ffmpeg %.2f s, speed ours/ffmpeg %.3f\n",
                         round + 1, a, static_cast<long long>(check.width), static_cast<long long>(check.height), b, b / a);
            ours.push_back(a);
            reference.push_back(b);
            ratios.push_back(b / a);
        }
        state.SetIterationTime(median(ours));
    }
    state.counters["ours_s"] = median(ours);
    state.counters["ffmpeg_s"] = median(reference);
    state.counters["speed_vs_ffmpeg"] = median(ratios);
}

// ---- peak memory, measured in child processes ------------------------------

// The process's own peak resident set (VmHWM). Not getrusage's ru_maxrss,
// which a spawned child inherits from the parent it was spawned from.
long peakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    return 0;
}

int childExport10Minutes() {
    Project project;
    project.name = "Long";
    project.media.push_back(MediaProbe::probe(clip1080p().string()));
    const MediaItem& item = project.media[0];
    OrvSequence seq;
    seq.name = "Long";
    seq.width = 1920;
    seq.height = 1080;
    for (int i = 0; i < 60; ++i) {
        Clip picture = mediaClip(item, "HD", i * 300, 300);
        Clip sound = picture;
        sound.id = Uuid::make();
        seq.video[0].clips.push_back(picture);
        seq.audio[0].clips.push_back(sound);
    }
    project.sequences = {seq};
    project.activeSequenceID = seq.id;
    const fs::path out = workFolder / "long.mp4";
    const double took = seconds([&] { Exporter::exportSequence(project, seq, *ExportPreset::withID("yt1080"), out); });
    const ExportCheck check = ExportCheck::inspect(out);
    std::printf("peak_kb %ld seconds %.1f duration %.2f\n", peakKilobytes(), took, check.duration);
    return 0;
}

// One export of the timeline, for profiling: --child=export.
int childExportOnce() {
    const Project project = perfProject();
    const fs::path out = workFolder / "export-ours.mp4";
    const double took =
        seconds([&] { Exporter::exportSequence(project, project.active(), *ExportPreset::withID("yt1080"), out); });
    std::printf("peak_kb %ld seconds %.2f duration %.2f\n", peakKilobytes(), took, ExportCheck::inspect(out).duration);
    return 0;
}

int childReverse4K() {
    const MediaItem item = MediaProbe::probe(clip4K(1).string());
    std::error_code ignored;
    fs::remove(ReverseMaker::reversedPath(item), ignored);
    std::string copy;
    const double took = seconds([&] { copy = ReverseMaker::make(item); });
    const ExportCheck check = ExportCheck::inspect(copy);
    std::printf("peak_kb %ld seconds %.1f duration %.2f\n", peakKilobytes(), took, check.duration);
    return 0;
}

void peakMemory(benchmark::State& state, const char* mode) {
    double peakMB = 0, took = 0;
    for (auto _ : state) {
        const std::string output = testing::programOutput({"/proc/self/exe", std::string("--child=") + mode});
        long kilobytes = 0;
        double secondsTaken = 0, duration = 0;
        if (std::sscanf(output.c_str(), "peak_kb %ld seconds %lf duration %lf", &kilobytes, &secondsTaken, &duration) != 3) {
            state.SkipWithError("the child process failed");
            break;
        }
        peakMB = kilobytes / 1024.0;
        took = secondsTaken;
        std::fprintf(stderr, "  %s: peak %.0f MB in %.1f s (file %.2f s long)\n", mode, peakMB, took, duration);
        state.SetIterationTime(took);
    }
    state.counters["peak_MB"] = peakMB;
    state.counters["seconds"] = took;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);  // titles and synthetic pictures are drawn with QPainter
    const char* given = std::getenv("ORV_BENCH_MEDIA");
    mediaFolder = given ? fs::path(given) : fs::temp_directory_path() / "orv-delivery-bench-media";
    fs::create_directories(mediaFolder);
    workFolder = mediaFolder / ("run-" + std::to_string(::getpid()));
    fs::create_directories(workFolder);
    AppFolders::baseOverride() = workFolder / "Support";

    std::string child;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("--child=")) child = argument.substr(8);
        else if (argument.starts_with("--rounds=")) rounds = std::max(1, std::atoi(argument.c_str() + 9));
        else rest.push_back(argv[i]);
    }
    int status = 0;
    if (child == "export10") {
        status = childExport10Minutes();
    } else if (child == "export") {
        status = childExportOnce();
    } else if (child == "reverse4k") {
        status = childReverse4K();
    } else {
        int restCount = static_cast<int>(rest.size());
        benchmark::Initialize(&restCount, rest.data());
        clip4K(1);
        clip4K(2);
        benchmark::RegisterBenchmark("Export_YouTube1080p_vs_FFmpeg", exportVersusFFmpeg)
            ->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
        benchmark::RegisterBenchmark("Proxy4K_vs_FFmpeg", proxyVersusFFmpeg)
            ->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
        benchmark::RegisterBenchmark("PeakMemory_Reverse4K", peakMemory, "reverse4k")
            ->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
        benchmark::RegisterBenchmark("PeakMemory_Export10Minutes1080p", peakMemory, "export10")
            ->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::error_code ignored;
    fs::remove_all(workFolder, ignored);
    return status;
}
