// Decoding speed of the media layer against the ffmpeg command on the same
// files, in one run: sequential 1080p and 4K H.264 read to BGRA through
// VideoReader versus `ffmpeg -threads 0 -i FILE -f null -`, and random
// frame-exact seeks in a 4K file with a 60-frame GOP.
//
// Both sides read each file `passes` times (ours with a new reader per pass,
// the command with -stream_loop in one process), so the command's start-up
// (loading its libraries, probing) weighs little; that start-up is also
// timed on its own (-frames:v 1) and the summary gives the ratio both with
// and without it.
//
//   build/media-release/bench/media_decode_bench [--benchmark_repetitions=5]
//
// The summary at the end gives the medians and the ratio ours / ffmpeg.
#include <benchmark/benchmark.h>

#include "tests/RunProgram.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <fcntl.h>
#include <vector>

#include "platform/media/Asset.h"
#include "platform/media/VideoReader.h"

extern char** environ;

using namespace orv::media;
namespace fs = std::filesystem;

namespace {

struct Files {
    fs::path folder;
    std::string hd, uhd, uhdSeek;
    int hdFrames = 0, uhdFrames = 0, uhdSeekFrames = 0;
};

Files* files = nullptr;
constexpr int passes = 6;

int run(const std::vector<std::string>& arguments) { return orv::testing::runProgram(arguments); }

// Camera-like H.264: High profile, B-frames, light grain so the bit rate is
// spent as a camera's would be, capped near the asked rate.
std::string makeMovie(const fs::path& folder, const std::string& name, const std::string& size, int seconds,
                      const std::string& bitRate, int gop) {
    const std::string path = (folder / name).string();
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

void ffmpegDecode(benchmark::State& state, const std::string* path, const int* frames) {
    for (auto _ : state) {
        if (run({"ffmpeg", "-nostdin", "-v", "quiet", "-threads", "0", "-stream_loop", std::to_string(passes - 1), "-i",
                 *path, "-f", "null", "-"}) != 0)
            state.SkipWithError("ffmpeg failed");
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

// Sequential time per frame of our reader on the seek file, to express a seek in frame times.
void ourFrameTime4K(benchmark::State& state) {
    for (auto _ : state) {
        VideoReader reader(files->uhdSeek);
        while (auto frame = reader.nextFrame()) benchmark::DoNotOptimize(frame->buffer.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(files->uhdSeekFrames) * state.iterations(),
                                               benchmark::Counter::kIsRate);
}

void randomSeek4K(benchmark::State& state) {
    VideoReader reader(files->uhdSeek);
    const MediaTime frame(1, 30);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(0, files->uhdSeekFrames - 1);
    reader.frameAt(MediaTime::zero());
    const auto before = reader.statistics();
    for (auto _ : state) {
        const int target = pick(random);
        auto decoded = reader.frameAt(frame.multiplied(target) + MediaTime(1, 60));
        if (!decoded) state.SkipWithError("no frame");
        benchmark::DoNotOptimize(decoded->buffer.data());
    }
    const auto after = reader.statistics();
    state.counters["seeks"] = static_cast<double>(after.seeks - before.seeks);
    state.counters["decoded_per_request"] =
        static_cast<double>(after.framesDecoded - before.framesDecoded) / static_cast<double>(state.iterations());
}

// Keeps every run's fps (and times) so the summary can give medians and ratios.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> fps;
    std::map<std::string, std::vector<double>> milliseconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.function_name;
            if (auto found = run.counters.find("fps"); found != run.counters.end()) fps[name].push_back(found->second);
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
    Files made;
    char folderPattern[] = "/tmp/orv-media-bench-XXXXXX";
    if (!mkdtemp(folderPattern)) return 1;
    made.folder = folderPattern;
    std::fprintf(stderr, "making test movies in %s ...\n", folderPattern);
    made.hd = makeMovie(made.folder, "hd.mp4", "1920x1080", 8, "16M", 60);
    made.uhd = makeMovie(made.folder, "uhd.mp4", "3840x2160", 4, "45M", 60);
    made.uhdSeek = made.uhd;
    made.hdFrames = frameCount(made.hd);
    made.uhdFrames = made.uhdSeekFrames = frameCount(made.uhd);
    files = &made;

    benchmark::RegisterBenchmark("Startup1080p_FFmpegCommand", ffmpegStartup, &made.hd)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("Startup4K_FFmpegCommand", ffmpegStartup, &made.uhd)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("Decode1080p_Ours_BGRA", ourSequentialDecode, &made.hd, &made.hdFrames)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("Decode1080p_FFmpegCommand", ffmpegDecode, &made.hd, &made.hdFrames)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("Decode4K_Ours_BGRA", ourSequentialDecode, &made.uhd, &made.uhdFrames)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("Decode4K_FFmpegCommand", ffmpegDecode, &made.uhd, &made.uhdFrames)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("RandomExactSeek4K_GOP60", randomSeek4K)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
    benchmark::RegisterBenchmark("FrameTime4K_Ours_BGRA", ourFrameTime4K)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    std::printf("\nSummary (medians over repetitions; %d passes per file on each side):\n", passes);
    const std::map<std::string, int> framesOf = {{"1080p", made.hdFrames}, {"4K", made.uhdFrames}};
    for (const char* size : {"1080p", "4K"}) {
        const std::string name(size);
        const double ours = median(collector.fps["Decode" + name + "_Ours_BGRA"]);
        const double theirs = median(collector.fps["Decode" + name + "_FFmpegCommand"]);
        const double theirsMs = median(collector.milliseconds["Decode" + name + "_FFmpegCommand"]);
        const double startupMs = median(collector.milliseconds["Startup" + name + "_FFmpegCommand"]);
        const double theirsWithoutStartup =
            theirsMs > startupMs ? framesOf.at(name) * passes * 1000.0 / (theirsMs - startupMs) : 0.0;
        std::printf("  %-5s sequential: ours (decode + BGRA) %.1f fps; ffmpeg -f null %.1f fps (%.1f fps without its %.0f ms "
                    "start-up); ratio %.2f (%.2f)\n",
                    size, ours, theirs, theirsWithoutStartup, startupMs, theirs > 0 ? ours / theirs : 0.0,
                    theirsWithoutStartup > 0 ? ours / theirsWithoutStartup : 0.0);
    }
    const double seekMs = median(collector.milliseconds["RandomExactSeek4K_GOP60"]);
    const double frameFps = median(collector.fps["FrameTime4K_Ours_BGRA"]);
    std::printf("  4K random frame-exact seek, GOP 60: %.1f ms per request (%.1f sequential frame times at %.1f fps)\n",
                seekMs, seekMs * frameFps / 1000.0, frameFps);
    std::error_code ignored;
    fs::remove_all(made.folder, ignored);
    benchmark::Shutdown();
    return 0;
}
