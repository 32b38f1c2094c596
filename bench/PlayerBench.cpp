// Playback through the player on a synthetic two-layer 1080p composition
// (two H.264 files, a compositor that blends them on its own serial queue,
// as the editor's does), against reading the same composition sequentially
// through CompositionFrameReader in the same process:
//
//  - Compose_SequentialReader: nextFrame over every frame (the export path);
//  - Compose_PlayerAhead: the player composing ahead, its clock moved by hand
//    as soon as each next frame is ready (the pipeline's throughput);
//  - Play_RealTime: 4 s of real-time play sampled 120 times a second the way
//    the playback measurement samples (new pictures handed out; the player's
//    own counts of frames ready by their due time, late and not shown on
//    time; compositor milliseconds per frame);
//  - ExactSeek_Player / ExactSeek_Reader: random frame-exact seeks, paused,
//    until the picture is there, against frameAt on a reader;
//  - SoundClock: with a sound device, how far the player's time drifts from
//    host time over 4 s of play (skipped without one).
//
//   build/player-release/bench/player_bench [--benchmark_repetitions=5]
//
// The summary at the end gives the medians and the ratios.
#include <benchmark/benchmark.h>

#include "bench/PlayerBenchSupport.h"
#include "tests/RunProgram.h"
#include <tbb/parallel_for.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "platform/media/Asset.h"
#include "platform/media/AudioFileWriter.h"
#include "platform/media/Clock.h"
#include "platform/media/Composition.h"
#include "platform/media/CompositionFrameReader.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/VideoComposition.h"

extern char** environ;

using namespace orv::media;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int seconds = 4;
constexpr int frames = 30 * seconds;
const MediaTime frameDuration(1, 30);

int run(const std::vector<std::string>& arguments) { return orv::testing::runProgram(arguments); }

// Camera-like H.264 (GOP 30) made by the ffmpeg command.
std::string makeMovie(const fs::path& folder, const std::string& name, const std::string& source) {
    const std::string path = (folder / name).string();
    // The noise filter's temporal flag makes each frame differ from the last, and keyint_min 30
    // with sc_threshold 0 keeps a keyframe at exactly every 30th frame, so a seek never decodes
    // more than 29 frames past a keyframe.
    if (run({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", source + "=size=1920x1080:rate=30,noise=alls=6:allf=t", "-t",
             std::to_string(seconds), "-c:v", "libx264", "-preset", "fast", "-pix_fmt", "yuv420p", "-b:v", "16M", "-g", "30",
             "-keyint_min", "30", "-sc_threshold", "0", path}) != 0) {
        std::fprintf(stderr, "could not make %s with the ffmpeg command\n", path.c_str());
        std::exit(1);
    }
    return path;
}

// Blends the instruction's two layers half and half on its own serial queue,
// the rows in parallel; keeps the time it spends per frame.
class BlendCompositor final : public VideoCompositor {
public:
    // The thread starts in the initializer list; worker_ is declared last, so the mutex, queue and
    // counters already exist when runQueue first takes the lock.
    BlendCompositor() : worker_([this] { runQueue(); }) {}
    // Setting stopping_ under the lock before notifying keeps the wake from being lost; runQueue
    // still composes whatever is queued and returns only once the queue is empty, so join waits
    // for those frames.
    ~BlendCompositor() override {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }
    // Called from the player's threads; the request waits in the queue until the worker takes it,
    // so composing happens one frame at a time in arrival order.
    void startRequest(std::shared_ptr<CompositionRequest> request) override {
        {
            std::lock_guard guard(lock_);
            queue_.push_back(std::move(request));
        }
        wake_.notify_all();
    }
    // Only requests still queued are cancelled; one the worker has already popped is composed and
    // finished as usual.
    void cancelAllPendingVideoCompositionRequests() override {
        std::lock_guard guard(lock_);
        for (auto& request : queue_) request->finishCancelledRequest();
        queue_.clear();
    }
    // The compositor is shared by every benchmark in the run, so without this reset the per-frame
    // time would also count frames composed for the earlier benchmarks.
    void resetStatistics() {
        std::lock_guard guard(lock_);
        composed_ = 0;
        composeSeconds_ = 0;
    }
    double millisecondsPerFrame() const {
        std::lock_guard guard(lock_);
        // Zero when nothing was composed, instead of dividing by zero; 120 frames in 0.6 s gives 5
        // ms.
        return composed_ ? composeSeconds_ / composed_ * 1000 : 0;
    }

private:
    void runQueue() {
        std::unique_lock guard(lock_);
        for (;;) {
            wake_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            auto request = queue_.front();
            queue_.pop_front();
            // The lock is released while composing, so startRequest and cancel are not held up by
            // a blend, and the timing below covers only compose.
            guard.unlock();
            const auto start = std::chrono::steady_clock::now();
            compose(*request);
            const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            guard.lock();
            ++composed_;
            composeSeconds_ += spent;
        }
    }
    // Reads the first two track IDs of the instruction; a missing layer counts as zero bytes, so
    // one frame alone comes out at half brightness.
    static void compose(CompositionRequest& request) {
        PixelBuffer out = request.renderContext().newPixelBuffer();
        const auto& ids = request.instruction()->requiredSourceTrackIDs;
        std::optional<PixelBuffer> a = ids.size() > 0 ? request.sourceFrameByTrackID(ids[0]) : std::nullopt;
        std::optional<PixelBuffer> b = ids.size() > 1 ? request.sourceFrameByTrackID(ids[1]) : std::nullopt;
        // Rows are independent, so each is blended on its own task; the loop assumes both sources
        // have at least out's rows and 4 bytes per pixel.
        tbb::parallel_for(0, out.height, [&](int y) {
            std::uint8_t* target = out.row(y);
            const std::uint8_t* rowA = a ? a->row(y) : nullptr;
            const std::uint8_t* rowB = b ? b->row(y) : nullptr;
            for (int i = 0; i < 4 * out.width; ++i) {
                const int va = rowA ? rowA[i] : 0;
                const int vb = rowB ? rowB[i] : 0;
                // Rounds halves up: 200 and 101 give (301 + 1) / 2 = 151.
                target[i] = static_cast<std::uint8_t>((va + vb + 1) / 2);
            }
        });
        request.finishWithComposedVideoFrame(std::move(out));
    }

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<CompositionRequest>> queue_;
    bool stopping_ = false;
    int composed_ = 0;
    double composeSeconds_ = 0;
    std::thread worker_;
};

struct Setup {
    fs::path folder;
    std::shared_ptr<Composition> composition;
    std::shared_ptr<VideoComposition> video;
    std::shared_ptr<BlendCompositor> compositor;
    std::shared_ptr<Composition> withSound;  // the same with a sound track (a 440 Hz stem)
};
// Benchmark functions take only a State, so they reach the media through this pointer, which main
// sets to its own Setup before any benchmark runs.
Setup* setup = nullptr;

Setup makeSetup(const fs::path& folder) {
    Setup s;
    s.folder = folder;
    const std::string a = makeMovie(folder, "a.mp4", "testsrc2");
    const std::string b = makeMovie(folder, "b.mp4", "smptehdbars");
    s.composition = std::make_shared<Composition>();
    for (const std::string& path : {a, b}) {
        const AssetTrack track = *MediaAsset::open(path)->firstTrack(MediaType::video);
        s.composition->addTrack(MediaType::video)
            .insertTimeRange({MediaTime::zero(), frameDuration.multiplied(frames)}, path, track, MediaTime::zero());
    }
    s.compositor = std::make_shared<BlendCompositor>();
    s.video = std::make_shared<VideoComposition>();
    s.video->frameDuration = frameDuration;
    s.video->renderWidth = width;
    s.video->renderHeight = height;
    s.video->compositor = s.compositor;
    // The instruction names track IDs 1 and 2 for the whole 4 s; the blend gets both layers only
    // if the two video tracks added above carry those IDs.
    s.video->instructions.push_back(std::make_shared<VideoCompositionInstruction>(
        MediaTimeRange{MediaTime::zero(), frameDuration.multiplied(frames)}, std::vector<int>{1, 2}));

    // Interleaved stereo at 48 kHz: 2 × 48000 × 4 = 384000 floats, 192000 frames, the same sample
    // written to both channels.
    std::vector<float> tone(2 * 48000 * seconds);
    for (std::size_t i = 0; i < tone.size() / 2; ++i)
        tone[2 * i] = tone[2 * i + 1] = static_cast<float>(0.25 * std::sin(2 * M_PI * 440.0 * i / 48000.0));
    const std::string stem = (folder / "stem.caf").string();
    writeCAFFloat(stem, tone);
    // A second composition constructed from the first, so the sound track goes only into it and
    // every other benchmark reads picture alone.
    s.withSound = std::make_shared<Composition>(*s.composition);
    const AssetTrack sound = *MediaAsset::open(stem)->firstTrack(MediaType::audio);
    s.withSound->addTrack(MediaType::audio).insertTimeRange(sound.timeRange, stem, sound, MediaTime::zero());
    return s;
}

using orv::benchsupport::pump;
using orv::benchsupport::seekAndWait;

void sequentialReader(benchmark::State& state) {
    for (auto _ : state) {
        // A new reader each iteration, so decoders are opened inside the timed run as an export
        // would open them.
        CompositionFrameReader reader(setup->composition, setup->video);
        int count = 0;
        while (auto frame = reader.nextFrame()) {
            benchmark::DoNotOptimize(frame->buffer.data());
            ++count;
        }
        if (count != frames) state.SkipWithError("frame count differs");
    }
    // As a rate the counter is divided by the run's time: 120 frames in 0.8 s reads 150 fps.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames) * state.iterations(), benchmark::Counter::kIsRate);
}

void playerAhead(benchmark::State& state) {
    for (auto _ : state) {
        // With a hand-moved clock the player's time advances only when the loop sets it, so this
        // measures how fast frames become ready and not real-time pacing.
        auto clock = std::make_shared<ManualHostClock>(1);
        PlayerOptions options;
        options.hostClock = clock;
        options.silent = true;
        Player player(options);
        auto item = PlayerItem::make(setup->composition, setup->video);
        auto output = std::make_shared<PlayerItemVideoOutput>();
        item->addOutput(output);
        player.replaceCurrentItem(item);
        if (!seekAndWait(player, MediaTime::zero())) state.SkipWithError("seek failed");
        // Takes frame 0, which the seek made ready, so the loop below starts waiting at frame 1.
        output->copyPixelBufferForItemTime(MediaTime::zero());
        const std::int64_t start = clock->nanoseconds();
        player.play();
        for (int k = 1; k < frames; ++k) {
            const MediaTime t = frameDuration.multiplied(k);
            while (!output->hasNewPixelBufferForItemTime(t)) std::this_thread::sleep_for(50us);
            // Sets the clock to k/30 s rounded up to whole nanoseconds: k = 1 gives (1000000000 +
            // 29) / 30 = 33333334 ns, so the item time reaches frame k and not a nanosecond short
            // of it.
            clock->set(start + (k * 1'000'000'000LL + 29) / 30);
            auto picture = output->copyPixelBufferForItemTime(t);
            benchmark::DoNotOptimize(picture);
        }
        // The clock moves only after each frame is ready, so any dropped frame here means the
        // pipeline itself lost one.
        if (item->droppedVideoFrameCount() != 0) state.SkipWithError("frames were dropped");
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames) * state.iterations(), benchmark::Counter::kIsRate);
}

// The playback measurement's loop: sample 120 times a second, count new pictures for later times.
void playRealTime(benchmark::State& state) {
    double shownTotal = 0, droppedTotal = 0, mediaSeconds = 0, onTimeTotal = 0, lateTotal = 0;
    for (auto _ : state) {
        PlayerOptions options;
        options.silent = true;
        Player player(options);
        auto item = PlayerItem::make(setup->composition, setup->video);
        auto output = std::make_shared<PlayerItemVideoOutput>();
        item->addOutput(output);
        player.replaceCurrentItem(item);
        seekAndWait(player, MediaTime::zero());
        setup->compositor->resetStatistics();
        player.play();
        int shown = 0;
        std::optional<MediaTime> lastCounted;
        MediaTime current = MediaTime::zero();
        const auto start = std::chrono::steady_clock::now();
        // Stops 100 ms before the 4 s composition ends, so the last samples still fall inside it.
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds) - 100ms) {
            // Handles posted events for at most about 8 ms, then sleeps 1/120 s; a sample
            // therefore comes every 8 to about 17 ms.
            pump(std::chrono::microseconds(1'000'000 / 120));
            std::this_thread::sleep_for(std::chrono::microseconds(1'000'000 / 120));
            const MediaTime t = output->itemTimeForHostTime(output->currentHostTime());
            if (!t.isNumeric()) continue;
            current = t;
            if (output->hasNewPixelBufferForItemTime(t) && output->copyPixelBufferForItemTime(t)) {
                // Counts a picture only for a time later than the last counted, so a repeated or
                // earlier picture is not counted twice.
                if (!lastCounted || t > *lastCounted) {
                    ++shown;
                    lastCounted = t;
                }
            }
        }
        player.pause();
        const double media = std::max(current.seconds(), 0.001);
        // Frames the media time should have shown minus those handed out, never below zero: 3.9 s
        // gives 117, and 110 shown gives 7.
        const auto derived = std::max<std::int64_t>(static_cast<std::int64_t>(media * 30) - shown, 0);
        shownTotal += shown;
        mediaSeconds += media;
        // Takes the larger of this derived count and the player's own dropped count.
        droppedTotal += static_cast<double>(std::max(derived, item->droppedVideoFrameCount()));
        onTimeTotal += static_cast<double>(item->onTimeVideoFrameCount());
        lateTotal += static_cast<double>(item->lateVideoFrameCount());
    }
    // Per second of media played, not of wall time, so a player that ran behind is not credited
    // for frames it never reached.
    state.counters["fps"] = shownTotal / std::max(mediaSeconds, 0.001);
    state.counters["on_time_fps"] = onTimeTotal / std::max(mediaSeconds, 0.001);
    state.counters["late"] = lateTotal / static_cast<double>(state.iterations());
    state.counters["dropped"] = droppedTotal / static_cast<double>(state.iterations());
    // Reset at the start of each iteration, so this reflects the last iteration only.
    state.counters["compositor_ms"] = setup->compositor->millisecondsPerFrame();
}

std::vector<int> seekTargets() {
    // A fixed seed gives both seek benchmarks the same 20 targets in the same order; 20 matches
    // their iteration count, so each target is visited once.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(0, frames - 1);
    std::vector<int> targets(20);
    for (int& target : targets) target = pick(random);
    return targets;
}

void exactSeekPlayer(benchmark::State& state) {
    PlayerOptions options;
    options.silent = true;
    Player player(options);
    auto item = PlayerItem::make(setup->composition, setup->video);
    auto output = std::make_shared<PlayerItemVideoOutput>();
    item->addOutput(output);
    player.replaceCurrentItem(item);
    // The player is built and primed outside the timed loop, so each iteration times only one seek
    // to its picture.
    seekAndWait(player, MediaTime::zero());
    const std::vector<int> targets = seekTargets();
    std::size_t next = 0;
    for (auto _ : state) {
        const MediaTime t = frameDuration.multiplied(targets[next++ % targets.size()]);
        if (!seekAndWait(player, t)) state.SkipWithError("seek failed");
        if (!output->copyPixelBufferForItemTime(t)) state.SkipWithError("no picture after the seek");
    }
}

void exactSeekReader(benchmark::State& state) {
    CompositionFrameReader reader(setup->composition, setup->video);
    // A first frameAt outside the timed loop opens the decoders, matching the player's priming
    // seek.
    reader.frameAt(MediaTime::zero());
    const std::vector<int> targets = seekTargets();
    std::size_t next = 0;
    for (auto _ : state) {
        CompositionResult result = reader.frameAt(frameDuration.multiplied(targets[next++ % targets.size()]));
        if (result.status != CompositionResult::Status::frame) state.SkipWithError("no picture");
    }
}

void soundClock(benchmark::State& state) {
    for (auto _ : state) {
        // Default options, not silent, so the player opens the sound device.
        Player player;
        if (!player.hasSoundOutput()) {
            state.SkipWithError(("no sound device: " + player.soundOutputError()).c_str());
            // Returning leaves the loop at once, so no counter is set and the summary reports it
            // as not measured.
            return;
        }
        auto item = PlayerItem::make(setup->withSound, setup->video);
        player.replaceCurrentItem(item);
        seekAndWait(player, MediaTime::zero());
        // A new sound stream may take a moment to start (PulseAudio stalls new streams for up to 2 s);
        // the editor's player keeps one stream for its whole life, so measure a running one.
        orv::benchsupport::pumpFor(3s, 10'000us);
        player.play();
        // Time moves once the first picture is there; measure from the first moment it moved.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (player.currentTime() == MediaTime::zero() && std::chrono::steady_clock::now() < deadline) pump(1000us);
        const MediaTime from = player.currentTime();
        const auto start = std::chrono::steady_clock::now();
        double worst = 0;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds - 1)) {
            pump(10'000us);
            const double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double media = (player.currentTime() - from).seconds();
            // Keeps the largest gap between media time elapsed and host time elapsed over the 3 s
            // (seconds − 1) window.
            worst = std::max(worst, std::abs(media - host));
        }
        state.counters["worst_drift_ms"] = worst * 1000;
    }
}

// Keeps every repetition's counters and per-iteration milliseconds by benchmark name, skipping
// aggregate rows and runs that failed, and still prints as the console reporter does.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> counters;
    std::map<std::string, std::vector<double>> milliseconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            for (const auto& [counter, value] : run.counters) counters[name + "." + counter].push_back(value);
            // Converts the run's time to milliseconds whatever its unit: 12.5 in kMillisecond
            // gives 12.5 × 1000 / 1000 = 12.5; for the seek benchmarks this is per seek.
            milliseconds[name].push_back(run.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit));
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Takes its argument by value to sort a copy; empty gives 0, and an even count averages the middle
// two: 3, 1, 4, 2 sorts to 1, 2, 3, 4 and gives 2.5.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The Qt application must exist before any player, since seek completions and time observers
    // arrive on its event loop.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    orv::benchsupport::MediaFolder folder("player-bench");
    // made is declared after folder, so the Setup and its compositor thread are destroyed before
    // the media folder is removed.
    Setup made = makeSetup(folder.path());
    setup = &made;

    benchmark::RegisterBenchmark("Compose_SequentialReader", sequentialReader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("Compose_PlayerAhead", playerAhead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("Play_RealTime", playRealTime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    // Twenty iterations, one per seek target; the other benchmarks each play the whole composition
    // once per repetition.
    benchmark::RegisterBenchmark("ExactSeek_Reader", exactSeekReader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
    benchmark::RegisterBenchmark("ExactSeek_Player", exactSeekPlayer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
    benchmark::RegisterBenchmark("SoundClock", soundClock)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    // operator[] makes a missing key an empty list, whose median is 0.
    auto c = [&](const std::string& key) { return median(collector.counters[key]); };
    auto ms = [&](const std::string& key) { return median(collector.milliseconds[key]); };
    std::printf("\nSummary (medians over repetitions; 1080p, two H.264 layers blended, %d frames):\n", frames);
    const double sequential = c("Compose_SequentialReader.fps"), ahead = c("Compose_PlayerAhead.fps");
    std::printf("  composing: sequential reader %.1f fps; player composing ahead %.1f fps; ratio %.2f\n", sequential, ahead,
                sequential > 0 ? ahead / sequential : 0.0);
    std::printf("  real-time play: %.1f of 30 frames per second on time (%.1f handed out), %.1f late, %.1f not shown on "
                "time, compositor %.2f ms per frame\n",
                c("Play_RealTime.on_time_fps"), c("Play_RealTime.fps"), c("Play_RealTime.late"), c("Play_RealTime.dropped"),
                c("Play_RealTime.compositor_ms"));
    const double seekReader = ms("ExactSeek_Reader"), seekPlayer = ms("ExactSeek_Player");
    std::printf("  random exact seek: player %.1f ms to the picture; reader frameAt %.1f ms; ratio %.2f\n", seekPlayer,
                seekReader, seekReader > 0 ? seekPlayer / seekReader : 0.0);
    // A skipped SoundClock run is dropped by the Collector, so its counter key exists only when a
    // sound device was found.
    if (collector.counters.contains("SoundClock.worst_drift_ms"))
        std::printf("  sound clock: worst distance between player time and host time over %d s: %.1f ms\n", seconds - 1,
                    c("SoundClock.worst_drift_ms"));
    else
        std::printf("  sound clock: not measured (no sound device)\n");
    benchmark::Shutdown();
    return 0;
}
