// Decoding speed of the media layer against the ffmpeg command on the same
// files, in one run, like with like: sequential 1080p and 4K H.264 decoded
// and converted to BGRA through VideoReader versus
// `ffmpeg -threads 0 -i FILE -pix_fmt bgra -f null -` (the command converting
// to BGRA too; plain `-f null` without conversion is kept as a second
// reference), and random frame-exact seeks in 10 s 4K files at 45 Mbit/s
// with key frames every 30 and every 60 frames (median and 95th percentile of
// single requests), next to the ffmpeg command's own exact seek to the same
// frames.
//
// Both sides read each file `passes` times (ours with a new reader per pass,
// the command with -stream_loop in one process), so the command's start-up
// (loading its libraries, probing) weighs little; that start-up is also
// timed on its own (-frames:v 1) and the summary gives the ratio both with
// and without it.
//
// Every pool follows the CPU affinity mask, so `taskset -c 0,1` measures two CPUs:
//   [taskset -c 0,1] build/release/bench/media_decode_bench [--benchmark_repetitions=3]
//
// The summary at the end gives the medians and the ratio ours / ffmpeg.
#include <benchmark/benchmark.h>

#include "tests/RunProgram.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/media/Asset.h"
#include "platform/media/Threads.h"
#include "platform/media/VideoReader.h"

using namespace orv::media;
namespace fs = std::filesystem;

namespace {

constexpr int passes = 6;

int run(const std::vector<std::string>& arguments) { return orv::testing::runProgram(arguments); }

// Camera-like H.264: High profile, B-frames, light grain so the bit rate is
// spent as a camera's would be, capped near the asked rate.
std::string makeMovie(const fs::path& folder, const std::string& name, const std::string& size, int seconds,
                      const std::string& bitRate, int gop) {
    const std::string path = (folder / name).string();
    if (fs::exists(path)) return path;  // kept from an earlier run (ORV_MEDIA_BENCH_FOLDER)
    const int result = run({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
                            "testsrc2=size=" + size + ":rate=30,noise=alls=6:allf=t", "-t", std::to_string(seconds),
                            "-c:v", "libx264", "-preset", "fast", "-profile:v", "high", "-pix_fmt", "yuv420p", "-b:v",
                            bitRate, "-maxrate", bitRate, "-bufsize", bitRate, "-g", std::to_string(gop), "-keyint_min", std::to_string(gop), "-sc_threshold", "0",
                            path});
    if (result != 0) {
        std::fprintf(stderr, "could not make %s with the ffmpeg command\n", path.c_str());
        std::exit(1);
    }
    return path;
}

int frameCount(const std::string& path) {
    VideoReader reader(path);
    int count = 0;
    while (reader.nextFrame()) ++count;
    return count;
}

void ourSequentialDecode(benchmark::State& state, const std::string* path, const int* frames) {
    for (auto _ : state) {
        for (int pass = 0; pass < passes; ++pass) {
            VideoReader reader(*path);  // BGRA, natural size, decoder threads 0
            int count = 0;
            while (auto frame = reader.nextFrame()) {
                benchmark::DoNotOptimize(frame->buffer.data());
                ++count;
            }
            if (count != *frames) state.SkipWithError("frame count differs");
        }
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(*frames) * passes * state.iterations(), benchmark::Counter::kIsRate);
}

// The command decoding the same passes; with `bgra` it converts every frame
// to BGRA as our reader does (`-pix_fmt bgra` before the null output).
void ffmpegDecode(benchmark::State& state, const std::string* path, const int* frames, bool bgra) {
    std::vector<std::string> arguments{"ffmpeg", "-nostdin", "-v", "quiet", "-threads", "0", "-stream_loop",
                                       std::to_string(passes - 1), "-i", *path};
    if (bgra) arguments.insert(arguments.end(), {"-pix_fmt", "bgra"});
    arguments.insert(arguments.end(), {"-f", "null", "-"});
    for (auto _ : state) {
        if (run(arguments) != 0) state.SkipWithError("ffmpeg failed");
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(*frames) * passes * state.iterations(), benchmark::Counter::kIsRate);
}

// The command's fixed cost: start, probe, decode one frame.
void ffmpegStartup(benchmark::State& state, const std::string* path) {
    for (auto _ : state) {
        if (run({"ffmpeg", "-nostdin", "-v", "quiet", "-threads", "0", "-i", *path, "-frames:v", "1", "-f", "null", "-"}) != 0)
            state.SkipWithError("ffmpeg failed");
    }
}

// Random frame-exact seeks in one reader, as scrubbing does: each request is
// timed on its own so the summary can give the median and the 95th percentile.
constexpr int seeksPerRun = 60;

struct SeekFile {
    std::string path;
    int frames = 0;
};

void setPercentiles(benchmark::State& state, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
}

// The same first targets through the ffmpeg command's own exact seek (-ss
// before the input: to the key frame, then decoded to the exact frame), each
// a process of its own; its start-up without decoding is timed apart.
constexpr int commandSeeks = 20;

void ffmpegSeek4K(benchmark::State& state, const SeekFile* file) {
    std::vector<double> times, startups;
    for (auto _ : state) {
        std::mt19937 random(42);
        std::uniform_int_distribution<int> pick(0, file->frames - 1);
        for (int i = 0; i < commandSeeks; ++i) {
            const int target = pick(random);
            char seconds[32];
            // Rounded down to the microsecond: frame `target` is the first one kept.
            std::snprintf(seconds, sizeof seconds, "%.6f", std::floor(target * 1e6 / 30.0) / 1e6);
            auto began = std::chrono::steady_clock::now();
            if (run({"ffmpeg", "-nostdin", "-v", "quiet", "-threads", "0", "-ss", seconds, "-i", file->path, "-frames:v",
                     "1", "-f", "null", "-"}) != 0) {
                state.SkipWithError("ffmpeg failed");
                return;
            }
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
            began = std::chrono::steady_clock::now();
            run({"ffmpeg", "-nostdin", "-v", "quiet", "-i", file->path, "-frames:v", "0", "-f", "null", "-"});
            startups.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        }
    }
    setPercentiles(state, times);
    std::sort(startups.begin(), startups.end());
    state.counters["startup_ms"] = startups[startups.size() / 2];
}

void randomSeek4K(benchmark::State& state, const SeekFile* file) {
    std::vector<double> times;
    std::int64_t seeks = 0, decoded = 0;
    for (auto _ : state) {
        VideoReader reader(file->path);
        const MediaTime frame(1, 30);
        std::mt19937 random(42);
        std::uniform_int_distribution<int> pick(0, file->frames - 1);
        reader.frameAt(MediaTime::zero());
        const auto before = reader.statistics();
        for (int i = 0; i < seeksPerRun; ++i) {
            const int target = pick(random);
            const auto began = std::chrono::steady_clock::now();
            auto decodedFrame = reader.frameAt(frame.multiplied(target) + MediaTime(1, 60));
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
            if (!decodedFrame) {
                state.SkipWithError("no frame");
                return;
            }
            benchmark::DoNotOptimize(decodedFrame->buffer.data());
        }
        const auto after = reader.statistics();
        seeks += after.seeks - before.seeks;
        decoded += after.framesDecoded - before.framesDecoded;
    }
    setPercentiles(state, times);
    state.counters["seeks_per_request"] = static_cast<double>(seeks) / static_cast<double>(times.size());
    state.counters["decoded_per_request"] = static_cast<double>(decoded) / static_cast<double>(times.size());
}

// Keeps every run's counters and times so the summary can give medians and ratios.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> counters;  // "name.counter"
    std::map<std::string, std::vector<double>> milliseconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            for (const auto& [counter, value] : run.counters) counters[name + "." + counter].push_back(value);
            milliseconds[name].push_back(run.GetAdjustedRealTime() * 1e3 /
                                         benchmark::GetTimeUnitMultiplier(run.time_unit));
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // ORV_MEDIA_BENCH_FOLDER keeps the movies between runs (made when missing,
    // never removed), so runs on several CPU counts measure the same files.
    char folderPattern[] = "/tmp/orv-media-bench-XXXXXX";
    const char* keptFolder = std::getenv("ORV_MEDIA_BENCH_FOLDER");
    if (keptFolder) {
        fs::create_directories(keptFolder);
    } else if (!mkdtemp(folderPattern)) {
        return 1;
    }
    const fs::path folder = keptFolder ? keptFolder : folderPattern;
    std::fprintf(stderr, "making test movies in %s ... (%d CPUs allowed)\n", folder.c_str(), allowedCPUs());
    const std::string hd = makeMovie(folder, "hd.mp4", "1920x1080", 8, "16M", 60);
    const std::string uhd = makeMovie(folder, "uhd.mp4", "3840x2160", 4, "45M", 60);
    const int hdFrames = frameCount(hd), uhdFrames = frameCount(uhd);
    const std::map<int, SeekFile> seekFiles{
        {30, SeekFile{makeMovie(folder, "uhd-gop30.mp4", "3840x2160", 10, "45M", 30), 0}},
        {60, SeekFile{makeMovie(folder, "uhd-gop60.mp4", "3840x2160", 10, "45M", 60), 0}}};
    std::map<int, SeekFile> seeks = seekFiles;
    for (auto& [gop, file] : seeks) file.frames = frameCount(file.path);

    benchmark::RegisterBenchmark("Startup1080p_FFmpegCommand", ffmpegStartup, &hd)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("Startup4K_FFmpegCommand", ffmpegStartup, &uhd)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    for (const auto& [name, path, frames] :
         {std::tuple{std::string("1080p"), &hd, &hdFrames}, std::tuple{std::string("4K"), &uhd, &uhdFrames}}) {
        benchmark::RegisterBenchmark(("Decode" + name + "_Ours_BGRA").c_str(), ourSequentialDecode, path, frames)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark(("Decode" + name + "_FFmpegCommand_BGRA").c_str(), ffmpegDecode, path, frames, true)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark(("Decode" + name + "_FFmpegCommand_Null").c_str(), ffmpegDecode, path, frames, false)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    }
    for (const auto& [gop, file] : seeks) {
        benchmark::RegisterBenchmark(("RandomExactSeek4K_GOP" + std::to_string(gop)).c_str(), randomSeek4K, &file)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark(("RandomExactSeek4K_GOP" + std::to_string(gop) + "_FFmpegCommand").c_str(),
                                     ffmpegSeek4K, &file)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    }

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    std::printf("\nSummary (medians over repetitions; %d passes per file on each side; %d CPUs allowed):\n", passes,
                allowedCPUs());
    const std::map<std::string, int> framesOf = {{"1080p", hdFrames}, {"4K", uhdFrames}};
    for (const char* size : {"1080p", "4K"}) {
        const std::string name(size);
        if (!collector.counters.contains("Decode" + name + "_Ours_BGRA.fps")) continue;
        const double ours = median(collector.counters["Decode" + name + "_Ours_BGRA.fps"]);
        const double theirs = median(collector.counters["Decode" + name + "_FFmpegCommand_BGRA.fps"]);
        const double theirsNull = median(collector.counters["Decode" + name + "_FFmpegCommand_Null.fps"]);
        const double theirsMs = median(collector.milliseconds["Decode" + name + "_FFmpegCommand_BGRA"]);
        const double startupMs = median(collector.milliseconds["Startup" + name + "_FFmpegCommand"]);
        const double theirsWithoutStartup =
            theirsMs > startupMs ? framesOf.at(name) * passes * 1000.0 / (theirsMs - startupMs) : 0.0;
        std::printf("  %-5s sequential to BGRA: ours %.1f fps; ffmpeg %.1f fps (%.1f fps without its %.0f ms start-up); "
                    "ratio %.2f (%.2f); ffmpeg without conversion %.1f fps\n",
                    size, ours, theirs, theirsWithoutStartup, startupMs, theirs > 0 ? ours / theirs : 0.0,
                    theirsWithoutStartup > 0 ? ours / theirsWithoutStartup : 0.0, theirsNull);
    }
    for (const auto& [gop, file] : seeks) {
        const std::string name = "RandomExactSeek4K_GOP" + std::to_string(gop);
        if (!collector.counters.contains(name + ".median_ms")) continue;
        std::printf("  4K 45 Mbit/s random frame-exact seek, GOP %d: median %.1f ms, 95th percentile %.1f ms "
                    "(%d seeks per run; %.2f frames decoded per request); ffmpeg command's exact seek to the first "
                    "%d targets: median %.1f ms, 95th percentile %.1f ms, of which %.0f ms start-up; ratio of the "
                    "medians %.2f\n",
                    gop, median(collector.counters[name + ".median_ms"]), median(collector.counters[name + ".p95_ms"]),
                    seeksPerRun, median(collector.counters[name + ".decoded_per_request"]), commandSeeks,
                    median(collector.counters[name + "_FFmpegCommand.median_ms"]),
                    median(collector.counters[name + "_FFmpegCommand.p95_ms"]),
                    median(collector.counters[name + "_FFmpegCommand.startup_ms"]),
                    median(collector.counters[name + ".median_ms"]) /
                        std::max(1e-9, median(collector.counters[name + "_FFmpegCommand.median_ms"])));
    }
    std::error_code ignored;
    if (!keptFolder) fs::remove_all(folder, ignored);
    benchmark::Shutdown();
    return 0;
}
