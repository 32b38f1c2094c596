// Speed of the sound side.
// Mix: Mixer::renderMix of a 10-minute sequence, 8 audio tracks of 40 clips
// each with equaliser, gate and compressor on, on 1 thread (the reference) and
// on every CPU the affinity mask allows (`taskset -c 0,1` measures two);
// reported as a multiple of real time.
// Decode: a 10-minute stereo AAC file (made with the ffmpeg command) decoded
// into the "Audio Cache" (decode, atomic write, mapping), next to the media
// layer's decode alone and the ffmpeg command's own decode to raw floats.
// Peak memory is the resident high-water mark during each benchmark.
// Run: scripts/bench sound_bench   (Release; a summary of medians follows)
#include <benchmark/benchmark.h>

#include "bench/PeakMemory.h"
#include "tests/RunProgram.h"
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchSummary.h"
#include "engine/AudioCache.h"
#include "engine/Mixer.h"
#include "model/AppFolders.h"
#include "platform/media/AudioDecode.h"
#include "platform/media/Threads.h"

// Times four sound workloads in one program and prints a summary of medians after the benchmark
// library finishes. Every round's wall seconds go into one shared table keyed "mix/1", "mix/all",
// "cache", "decode" and "ffmpeg", so each benchmark's xRealTime counter and the closing summary
// read the same medians. The mix scene and the AAC file are each built once, lazily, through
// function-local statics on first use. The file's temporary folder also becomes the app's base
// folder, so cache writes land inside it and are deleted with it at exit. The three decode
// benchmarks skip with an error when the ffmpeg command could not make the file.
extern char** environ;

namespace {

using namespace orv;
using benchsupport::resetPeakMemory;
namespace fs = std::filesystem;

// Length in seconds of both the mixed sequence and the test AAC file; every xRealTime figure
// divides it by a median round time, e.g. 600 / 2.5 s gives 240.
constexpr double sequenceSeconds = 600;

// The table accumulates across repetitions of a benchmark, so a median taken from it covers every
// round filed under that key so far.
std::map<std::string, std::vector<double>>& timings() {
    static std::map<std::string, std::vector<double>> table;
    return table;
}

using benchsupport::median;

// Converts the resident high-water mark from kilobytes, e.g. 524288 KB gives 512.0 MB.
double peakMemoryMB() { return static_cast<double>(benchsupport::peakKilobytes()) / 1024.0; }

int run(const std::vector<std::string>& arguments) { return orv::testing::runProgram(arguments); }

// ------------------------------------------------------------------ mix

struct MixScene {
    Project project;
    OrvSequence seq;
    MixSources sources;
    PCMSourcePtr sound;

    MixScene() {
        // Ten minutes of a stereo chord with a slow tremolo, shared by every clip.
        const std::int64_t frames = static_cast<std::int64_t>(sequenceSeconds + 30) * 48000;
        // Interleaved stereo: 630 s at 48000 frames per second is 30,240,000 frames, so 60,480,000
        // floats, 30 s longer than the sequence.
        std::vector<float> samples(static_cast<std::size_t>(2 * frames));
        for (std::int64_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / 48000;
            // The level swings between 0.1 and 0.5 at 0.5 Hz; the left channel carries 220 Hz and
            // the right 331 Hz.
            const double level = 0.3 + 0.2 * std::sin(2 * M_PI * 0.5 * t);
            samples[static_cast<std::size_t>(2 * i)] = static_cast<float>(level * std::sin(2 * M_PI * 220 * t));
            samples[static_cast<std::size_t>(2 * i + 1)] = static_cast<float>(level * std::sin(2 * M_PI * 331 * t));
        }
        sound = PCMSource::fromSamples(std::move(samples));
        // Every clip resolves to this one buffer; the lambda captures this, so the scene must not
        // move, which the static in mixScene ensures.
        sources.media = [this](const MediaItem&) { return sound; };

        MediaItem item;
        item.kind = MediaKind::audio;
        item.path = "/bench/chord.wav";
        item.hasAudio = true;
        item.duration = sequenceSeconds + 30;
        project.media.push_back(item);

        seq.audio.clear();
        // Each clip gets 600 * 30 / 40 = 450 units, so the 40 clips of a track sit back to back
        // and end at 18000.
        const std::int64_t clipFrames = static_cast<std::int64_t>(sequenceSeconds) * 30 / 40;  // 15 s
        for (int t = 0; t < 8; ++t) {
            Track track = Track::make(TrackKind::audio, "A" + std::to_string(t + 1));
            track.volumeDB = -6;
            // t % 3 - 1 cycles -1, 0, 1, so the tracks pan -0.3, 0, 0.3 in turn.
            track.pan = (t % 3 - 1) * 0.3;
            for (int c = 0; c < 40; ++c) {
                Clip clip;
                clip.source = ClipSource::media(item.id);
                clip.start = c * clipFrames;
                clip.duration = clipFrames;
                // Staggered source offsets so tracks do not read the same stretch, e.g. track
                // index 2, clip 10: (370 + 22) % 300 = 92.
                clip.sourceIn = (c * 37 + t * 11) % 300;
                // Clips 4, 8, ..., 36 get a transition in, nine per track; clip 0 never does.
                if (c > 0 && c % 4 == 0) {
                    Transition fade;
                    fade.duration = 15;
                    clip.transitionIn = fade;
                }
                clip.audio.edit().fadeIn = 5;
                clip.audio.edit().fadeOut = 5;
                clip.audio.edit().eqOn = true;
                clip.audio.edit().eq = {2, 0, -3, 0, 4, 0, -2, 0, 3, 1};
                clip.audio.edit().gateOn = true;
                clip.audio.edit().gateThresholdDB = -50;
                clip.audio.edit().compOn = true;
                clip.audio.edit().compThresholdDB = -20;
                clip.audio.edit().compRatio = 3;
                clip.audio.edit().compMakeupDB = 2;
                track.clips.push_back(clip);
            }
            seq.audio.push_back(track);
        }
        // The project holds a copy; the benchmark mixes scene.seq itself.
        project.sequences = {seq};
    }
};

MixScene& mixScene() {
    static MixScene scene;
    return scene;
}

void mix10Minutes(benchmark::State& state) {
    MixScene& scene = mixScene();
    // If the limit in force is one thread, even the Arg(0) run is filed under "mix/1".
    const media::ThreadLimit limit(static_cast<int>(state.range(0)));
    const int threads = limit.threads();
    const std::int64_t count = Mixer::sampleCount(scene.seq);
    resetPeakMemory();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // One call mixes the whole sequence, from sample 0 through its full sample count.
        auto mixed = Mixer::renderMix(scene.seq, scene.project, 0, count, 0, scene.sources);
        benchmark::DoNotOptimize(mixed.data());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        timings()[threads == 1 ? "mix/1" : "mix/all"].push_back(seconds);
    }
    state.counters["xRealTime"] = sequenceSeconds / median(timings()[threads == 1 ? "mix/1" : "mix/all"]);
    state.counters["threads"] = threads;
    state.counters["peakMB"] = peakMemoryMB();
}

// --------------------------------------------------------------- decode

struct DecodeFile {
    fs::path folder;
    std::string path;
    bool ok = false;

    DecodeFile() {
        // The process id in the folder name keeps concurrent runs apart.
        folder = fs::temp_directory_path() / ("orv-sound-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        path = (folder / "ten-minutes.m4a").string();
        // ffmpeg's lavfi source generates 600 s of a 440 Hz left and 554 Hz right sine at 48 kHz,
        // encoded as 192 kbit/s AAC; ok is set only on exit status 0.
        ok = run({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
                  "aevalsrc=0.4*sin(440*2*PI*t)|0.4*sin(554*2*PI*t):s=48000:d=600", "-c:a", "aac", "-b:a", "192k",
                  path}) == 0;
        if (!ok) std::fprintf(stderr, "could not make %s with the ffmpeg command\n", path.c_str());
        // Redirects the app folders so the Audio Cache is written under the temporary folder.
        AppFolders::baseOverride() = folder / "support";
    }
    // Runs during static destruction after main returns; clears the override, then deletes the
    // folder and ignores any error.
    ~DecodeFile() {
        AppFolders::baseOverride().reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

DecodeFile& decodeFile() {
    static DecodeFile file;
    return file;
}

void decodeIntoCache(benchmark::State& state) {
    DecodeFile& file = decodeFile();
    if (!file.ok) return state.SkipWithError("no AAC file");
    resetPeakMemory();
    int touch = 0;
    for (auto _ : state) {
        // A new modification time gives a new key: every round decodes and writes.
        state.PauseTiming();
        // The shift grows cumulatively (+1, then +3, then +6 s from the start), and the cache
        // folder is removed; both happen while timing is paused, so only the decode is measured.
        fs::last_write_time(file.path, fs::last_write_time(file.path) + std::chrono::seconds(++touch));
        fs::remove_all(AppFolders::sub("Audio Cache"));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        auto source = AudioCache::shared().source(file.path);
        // A decode counts only with at least 599 s of frames (28,752,000), leaving slack for a
        // short tail; otherwise the benchmark ends with an error.
        if (!source || source->frames() < 48000 * 599) return state.SkipWithError("decode failed");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        timings()["cache"].push_back(seconds);
    }
    state.counters["xRealTime"] = sequenceSeconds / median(timings()["cache"]);
    state.counters["peakMB"] = peakMemoryMB();
}

void decodeOnly(benchmark::State& state) {
    DecodeFile& file = decodeFile();
    if (!file.ok) return state.SkipWithError("no AAC file");
    resetPeakMemory();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Decodes through the media layer with no cache write, the baseline for the cache figure.
        auto decoded = media::decodeAudio(file.path);
        benchmark::DoNotOptimize(decoded.samples.data());
        timings()["decode"].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["xRealTime"] = sequenceSeconds / median(timings()["decode"]);
    state.counters["peakMB"] = peakMemoryMB();
}

void ffmpegCommand(benchmark::State& state) {
    DecodeFile& file = decodeFile();
    if (!file.ok) return state.SkipWithError("no AAC file");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Raw 32-bit float stereo at 48 kHz goes to /dev/null, so the time covers process start,
        // decode and conversion.
        if (run({"ffmpeg", "-nostdin", "-v", "quiet", "-i", file.path, "-f", "f32le", "-ar", "48000", "-ac", "2",
                 "-y", "/dev/null"}) != 0)
            return state.SkipWithError("ffmpeg failed");
        timings()["ffmpeg"].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["xRealTime"] = sequenceSeconds / median(timings()["ffmpeg"]);
}

}  // namespace

int main(int argc, char** argv) {
    // Arg(1) is registered before Arg(0), so "mix/1" is filled before "mix/all".
    benchmark::RegisterBenchmark("Mix10Min_8Tracks_EQGateComp", mix10Minutes)
        ->Arg(1)
        ->Arg(0)
        ->ArgName("threads(0=all allowed)")
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("DecodeAAC10Min_IntoCache", decodeIntoCache)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("DecodeAAC10Min_MediaLayerOnly", decodeOnly)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("DecodeAAC10Min_FFmpegCommand", ffmpegCommand)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // Initialize consumes the benchmark flags from argv; the summary is printed only after
    // Shutdown.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    auto& t = timings();
    std::printf("\nSummary (medians):\n");
    // The speed-up needs both mix keys, e.g. 8 s on one thread and 2 s on all gives 4.00; the
    // printed thread count comes from allowedCPUs, not from the limit.
    if (!t["mix/1"].empty() && !t["mix/all"].empty()) {
        const double one = median(t["mix/1"]), all = median(t["mix/all"]);
        std::printf("  10-minute mix, 8 tracks x 40 clips, EQ+gate+comp: 1 thread %.2f s (%.0fx real time), "
                    "%d threads %.2f s (%.0fx real time), speed-up %.2f\n",
                    one, sequenceSeconds / one, media::allowedCPUs(), all, sequenceSeconds / all, one / all);
    }
    if (!t["cache"].empty()) {
        const double cache = median(t["cache"]);
        std::printf("  10-minute AAC into the cache: %.2f s (%.0fx real time)", cache, sequenceSeconds / cache);
        if (!t["decode"].empty()) std::printf("; media-layer decode alone %.2f s", median(t["decode"]));
        // A ratio above 1 means the path into the cache took longer than the ffmpeg command.
        if (!t["ffmpeg"].empty())
            std::printf("; ffmpeg command %.2f s (ratio ours / ffmpeg %.2f)", median(t["ffmpeg"]),
                        cache / median(t["ffmpeg"]));
        std::printf("\n");
    }
    return 0;
}
