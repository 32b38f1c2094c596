// Speed of captions and transcription.
// SRT: SRT::parse and SRT::validate (and SRT::make) of a 10,000-caption file.
// Speech: a 60-second file of flite's "slt" voice reading a known script
// (made at start, written as the editor writes its mix: 48 kHz stereo float
// CAF), transcribed with pocketsphinx: one decoder over the whole file (the
// reference), one decoder over pieces cut at pauses, and as many decoders as
// this process may use CPUs (8 normally; run under `taskset -c 0,1` for 2).
// Each reported as a multiple of real time with its word error rate against
// the script. Also the cost of loading the model (one decoder alone and all
// at once) and a 10-minute file on all decoders with its peak memory.
// Run: scripts/bench captions_bench; taskset -c 0,1 build/release/bench/captions_bench
#include <benchmark/benchmark.h>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/PeakMemory.h"
#include "bench/BenchSummary.h"
#include "engine/delivery/Captions.h"
#include "engine/delivery/SphinxRecognizer.h"
#include "engine/delivery/Transcriber.h"
#include "tests/engine/delivery/SpeechFixtures.h"

namespace {

using namespace orv;
using benchsupport::resetPeakMemory;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Each benchmark appends one wall-clock time in seconds per iteration under its own key ("parse",
// "validate", "make", "speech/<threads>/<piece>" and its "/cpu" twin, "load/<n>", "ten"). The
// function-local static keeps these times after the runs end, so main can print medians once
// RunSpecifiedBenchmarks returns.
std::map<std::string, std::vector<double>>& timings() {
    static std::map<std::string, std::vector<double>> table;
    return table;
}
// Holds single figures rather than series: a word error rate or peak memory per key. A later write
// replaces an earlier one, so each key keeps the value from the last iteration.
std::map<std::string, double>& figures() {
    static std::map<std::string, double> table;
    return table;
}

using benchsupport::median;

// Elapsed seconds on the steady clock, as a double, so sub-millisecond SRT timings keep their
// precision.
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Kilobytes to megabytes: for example, 524288 KB gives 512.0 MB.
double peakMemoryMB() { return static_cast<double>(benchsupport::peakKilobytes()) / 1024.0; }

// The current TBB arena's concurrency, floored at 1, so "decoders 0" never becomes zero threads;
// under taskset -c 0,1 it follows the two allowed CPUs.
int cpus() { return std::max(1, tbb::this_task_arena::max_concurrency()); }

// ------------------------------------------------------------------ SRT

const std::string& srtFile() {
    // Built once on first use from a fixed seed, so every run and every benchmark sees the same
    // text. Each caption lasts 20 to 119 units and is followed by a gap of 0 to 29. Captions with
    // i divisible by 4 get a second line, which gives 2,500 two-line captions.
    static const std::string text = [] {
        std::mt19937 random(10000);
        std::vector<Caption> captions;
        std::int64_t start = 0;
        for (int i = 0; i < 10000; ++i) {
            Caption caption;
            caption.start = start;
            caption.end = start + 20 + static_cast<std::int64_t>(random() % 100);
            start = caption.end + static_cast<std::int64_t>(random() % 30);
            caption.text = "Caption number " + std::to_string(i) + " says a few words";
            if (i % 4 == 0) caption.text += "\nand a second line";
            captions.push_back(caption);
        }
        // Uses the same 30000/1001 rate that the parse and make benchmarks pass, so parsing gets
        // back the same 10,000 captions.
        return SRT::make(captions, FrameRate{30000, 1001});
    }();
    return text;
}

// Times each parse itself as well, because the printed summary uses the median of these times and
// not Google Benchmark's figures.
void srtParse(benchmark::State& state) {
    const std::string& text = srtFile();
    for (auto _ : state) {
        const auto start = Clock::now();
        auto captions = SRT::parse(text, FrameRate{30000, 1001});
        timings()["parse"].push_back(since(start));
        // A parse that returns any count other than 10,000 ends the run with an error instead of
        // recording misleading times.
        if (captions.size() != 10000) return state.SkipWithError("parse lost captions");
    }
}

void srtValidate(benchmark::State& state) {
    const std::string& text = srtFile();
    for (auto _ : state) {
        const auto start = Clock::now();
        auto problems = SRT::validate(text);
        timings()["validate"].push_back(since(start));
        // The text comes from SRT::make, so validation of it is expected to find nothing; any
        // problem it reports ends the run.
        if (!problems.empty()) return state.SkipWithError("the writer's file has problems");
    }
}

void srtMake(benchmark::State& state) {
    // Parsed once outside the loop, so only SRT::make is timed.
    const std::vector<Caption> captions = SRT::parse(srtFile(), FrameRate{30000, 1001});
    for (auto _ : state) {
        const auto start = Clock::now();
        auto text = SRT::make(captions, FrameRate{30000, 1001});
        // Keeps the compiler from discarding the unused result.
        benchmark::DoNotOptimize(text.data());
        timings()["make"].push_back(since(start));
    }
}

// --------------------------------------------------------------- speech

const char* const script =
    "The morning light came slowly over the hills and the small town began to wake. A baker opened his shop and the "
    "smell of fresh bread filled the quiet street. Children walked to school with their bags and their friends, "
    "talking about the game they had played the night before. At the corner, an old man sat on a bench and read his "
    "newspaper while his dog slept at his feet. The weather was cool, but the sky was clear and blue. People said it "
    "would be a good day for the market. By nine o'clock the square was full of farmers selling apples, potatoes, "
    "cheese and flowers. A young woman bought a bunch of yellow roses for her mother. Two students argued about the "
    "price of a bicycle, and in the end they agreed to share it. In the afternoon the wind grew stronger and the "
    "clouds moved in from the west. The farmers packed their boxes into their trucks and drove home along the river "
    "road. When the rain finally started, the streets were empty again, and the town was quiet until the evening. "
    "After dinner the family sat by the window and listened to the rain on the roof. Nobody wanted to go out again, "
    "so they played cards and told old stories until it was late.";

using speechtest::wordErrorRate;
using speechtest::wordsOf;

// The folder name includes the process id, so two benchmark processes running at once write to
// separate folders. ok stays false unless both files report a positive duration, and every speech
// benchmark checks it first.
struct SpeechFiles {
    fs::path folder;
    std::string minute;   // the script once (about 62 s)
    std::string tenMinutes;
    double minuteSeconds = 0;
    double tenMinuteSeconds = 0;
    bool ok = false;

    SpeechFiles() {
        folder = fs::temp_directory_path() / ("orv-captions-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const std::string wav = (folder / "script.wav").string();
        minute = (folder / "minute.caf").string();
        tenMinutes = (folder / "ten-minutes.caf").string();
        minuteSeconds = speechtest::speak(script, minute, wav);
        tenMinuteSeconds = speechtest::speak(script, tenMinutes, wav, 10);
        // speak returns the audio's length in seconds, and a value of zero or less is taken to
        // mean flite failed.
        if (minuteSeconds <= 0 || tenMinuteSeconds <= 0) {
            std::fprintf(stderr, "could not run flite\n");
            return;
        }
        ok = true;
    }
    ~SpeechFiles() {
        // The error_code overload means a failed removal cannot throw from the destructor during
        // exit.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

SpeechFiles& speechFiles() {
    // Static, so the speech files are made only when the first speech benchmark runs and are
    // deleted at process exit.
    static SpeechFiles files;
    return files;
}

// Transcribes through Transcriber::transcribe as the editor does; the words, or empty on failure.
std::optional<std::vector<TimedWord>> transcribe(const std::string& path, SphinxRecognizer::Options options) {
    // The fake platform always grants permission and hands back this one recognizer for any
    // locale, so the options chosen here are the ones that get used.
    auto recognizer = std::make_shared<SphinxRecognizer>(options);
    const SpeechPlatform platform{[] { return SpeechPlatform::Authorization::authorized; },
                                  [recognizer](std::string_view) -> std::shared_ptr<SpeechRecognizer> { return recognizer; }};
    // The outcome arrives through a callback. The future blocks until set_value runs, whether the
    // callback is called on this thread or on another.
    std::promise<Transcriber::Outcome> answer;
    std::future<Transcriber::Outcome> outcome = answer.get_future();
    Transcriber::transcribe(path, "en-US", true, 600, [&answer](Transcriber::Outcome result) { answer.set_value(std::move(result)); },
                            platform);
    Transcriber::Outcome result = outcome.get();
    // The outcome is either the words or a SpeechError. Anything that is not words is reported and
    // turned into nullopt.
    if (auto* words = std::get_if<std::vector<TimedWord>>(&result)) return std::move(*words);
    std::fprintf(stderr, "transcription failed: %s\n", std::get<SpeechError>(result).message.c_str());
    return std::nullopt;
}

// Arguments: decoders (0: all CPUs), piece length in seconds (0: the whole file as one piece).
void transcribeMinute(benchmark::State& state) {
    SpeechFiles& files = speechFiles();
    if (!files.ok) return state.SkipWithError("no speech file");
    SphinxRecognizer::Options options;
    // 0 means every CPU: on 8 CPUs, Args {0, 8} runs 8 decoders.
    options.threads = state.range(0) == 0 ? cpus() : static_cast<int>(state.range(0));
    // 0 becomes infinity, so a pause never cuts the file and it is decoded as one utterance.
    options.pieceSeconds = state.range(1) == 0 ? std::numeric_limits<double>::infinity() : static_cast<double>(state.range(1));
    // For example, Args {1, 0} gives "speech/1/0" and {0, 8} on 8 CPUs gives "speech/8/8", the
    // same keys that main's summary builds.
    const std::string key = "speech/" + std::to_string(options.threads) + "/" + std::to_string(state.range(1));
    resetPeakMemory();
    for (auto _ : state) {
        const auto start = Clock::now();
        // std::clock counts processor time across all of the process's threads. A CPU time well
        // above wall time therefore shows the decoders running in parallel.
        const std::clock_t cpuStart = std::clock();
        auto words = transcribe(files.minute, options);
        const double seconds = since(start);
        // A failed transcription stops this case before anything is recorded, so the summary has
        // no times or error rate for it.
        if (!words) return state.SkipWithError("transcription failed");
        timings()[key].push_back(seconds);
        timings()[key + "/cpu"].push_back(static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        figures()[key + "/wer"] = wordErrorRate(wordsOf(script), wordsOf(*words));
    }
    // Audio seconds divided by median wall seconds: 62 s decoded in 6.2 s gives 10.0x real time.
    state.counters["xRealTime"] = files.minuteSeconds / median(timings()[key]);
    state.counters["WER"] = figures()[key + "/wer"];
    state.counters["peakMB"] = peakMemoryMB();
    // Stored separately, because main prints peak memory from figures and not from the benchmark
    // counters.
    figures()[key + "/mb"] = peakMemoryMB();
}

void transcribeTenMinutes(benchmark::State& state) {
    SpeechFiles& files = speechFiles();
    if (!files.ok) return state.SkipWithError("no speech file");
    SphinxRecognizer::Options options;
    options.threads = cpus();
    resetPeakMemory();
    for (auto _ : state) {
        const auto start = Clock::now();
        auto words = transcribe(files.tenMinutes, options);
        if (!words) return state.SkipWithError("transcription failed");
        timings()["ten"].push_back(since(start));
    }
    state.counters["xRealTime"] = files.tenMinuteSeconds / median(timings()["ten"]);
    figures()["ten/mb"] = peakMemoryMB();
    state.counters["peakMB"] = figures()["ten/mb"];
}

// Loading the model: one decoder alone, then one per CPU at once (as a transcription does).
void modelLoad(benchmark::State& state) {
    // A null log file stops sphinxbase's logging, so that output does not mix with the reports.
    err_set_logfp(nullptr);
    const auto decoders = static_cast<int>(state.range(0) == 0 ? cpus() : state.range(0));
    const std::string key = "load/" + std::to_string(decoders);
    for (auto _ : state) {
        const auto start = Clock::now();
        std::vector<std::thread> threads;
        // All decoders load at the same time on their own threads. The time measured includes
        // starting and joining the threads.
        for (int i = 0; i < decoders; ++i)
            threads.emplace_back([] {
                const char* folder = "/usr/share/pocketsphinx/model/en-us";
                cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", (std::string(folder) + "/en-us").c_str(),
                                               "-lm", (std::string(folder) + "/en-us.lm.bin").c_str(), "-dict",
                                               (std::string(folder) + "/cmudict-en-us.dict").c_str(), nullptr);
                // The decoder is freed straight after it is made, so only the loading is measured.
                ps_decoder_t* decoder = ps_init(config);
                cmd_ln_free_r(config);
                ps_free(decoder);
            });
        for (std::thread& thread : threads) thread.join();
        timings()[key].push_back(since(start));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Fixed iteration counts give each key a known number of samples, here 15, for the summary
    // medians.
    benchmark::RegisterBenchmark("SRTParse_10000", srtParse)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("SRTValidate_10000", srtValidate)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("SRTMake_10000", srtMake)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();
    // Arg(0) resolves to cpus(). On a one-CPU process both arguments write to "load/1", and its
    // median then mixes six samples.
    benchmark::RegisterBenchmark("ModelLoad", modelLoad)->Arg(1)->Arg(0)->ArgName("decoders")->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Transcribe60s", transcribeMinute)
        ->Args({1, 0})   // the reference: one decoder, the whole file as one utterance
        ->Args({1, 8})   // one decoder, pieces cut at pauses
        ->Args({0, 8})   // every CPU the process may use
        ->ArgNames({"decoders", "pieceSeconds"})
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Transcribe10min", transcribeTenMinutes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // References to the tables, used for the summary. operator[] on a key that was never filled
    // inserts an empty series, and median returns 0 for an empty series.
    auto& t = timings();
    auto& f = figures();
    std::printf("\nSummary (medians; %d CPUs for this process; speech/<decoders>/<piece seconds, 0: whole file>):\n",
                cpus());
    // Only parse is checked. If a filter runs parse without validate or make, those print as 0.0
    // ms.
    if (!t["parse"].empty())
        std::printf("  10,000 captions: SRT::parse %.1f ms, SRT::validate %.1f ms, SRT::make %.1f ms\n",
                    1000 * median(t["parse"]), 1000 * median(t["validate"]), 1000 * median(t["make"]));
    if (!t["load/1"].empty())
        std::printf("  model load: 1 decoder %.2f s; %d at once %.2f s\n", median(t["load/1"]), cpus(),
                    median(t["load/" + std::to_string(cpus())]));
    const double seconds = speechFiles().minuteSeconds;
    const std::string reference = "speech/1/0";
    // The third key is built from cpus() in the same way as transcribeMinute. With one CPU it
    // equals "speech/1/8", and that line prints twice.
    for (const std::string& key : {std::string("speech/1/0"), std::string("speech/1/8"),
                                  "speech/" + std::to_string(cpus()) + "/8"}) {
        // A case that a filter skipped, or that failed, has no times and prints no line.
        if (t[key].empty()) continue;
        std::printf("  %.1f s of speech, %s: %.2f s = %.1fx real time (CPU %.1f s), WER %.3f, peak %.0f MB", seconds,
                    key.c_str(), median(t[key]), seconds / median(t[key]), median(t[key + "/cpu"]), f[key + "/wer"],
                    f[key + "/mb"]);
        // A ratio above 1 means faster than the one-decoder whole-file reference: 20 s against 5 s
        // gives 4.00x.
        if (key != reference && !t[reference].empty())
            std::printf(", %.2fx the reference", median(t[reference]) / median(t[key]));
        std::printf("\n");
    }
    // Printed only if the ten-minute case ran. Its speed uses the ten-minute file's own length,
    // not the one-minute length.
    if (!t["ten"].empty())
        std::printf("  10-minute file on %d decoders: %.1f s = %.1fx real time, peak %.0f MB\n", cpus(),
                    median(t["ten"]), speechFiles().tenMinuteSeconds / median(t["ten"]), f["ten/mb"]);
    return 0;
}
