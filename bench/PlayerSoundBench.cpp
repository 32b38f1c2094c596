// Sound underruns while the player plays across cuts between files: the
// player's former way of rendering sound (the sound device's pull opens,
// seeks and decodes the files itself) against its way now (a reader thread
// decodes ahead into a ring, the pull only copies), in the same program,
// under the same picture load.
//
// The composition: 21 half-second segments taken in turn from four 1080p
// H.264 movies with AAC sound (20 cuts between different files, each at
// another place in its file), picture and sound cut together. The player
// composes the pictures as in playback and the main thread takes them 120
// times a second.
//
// The sound device is the benchmark's own, as there may be no sound server:
// a thread that behaves like one, keeping 100 ms queued (the output's
// buffer) and pulling 10 ms blocks at a fixed period. A block handed over
// after the moment it was due to sound misses its deadline. An underrun is
// a missed deadline, or a block played as silence because its sound was not
// read in time.
//
//  - DecodeInPull_*: the pull decodes each block from the composition's
//    sound track itself (how the player's pull worked before), the player
//    playing the pictures silently;
//  - ReadAhead_*: the player's own sound output on the device;
//  - Silence_*: the pull hands over silence and does nothing else, the
//    player playing the pictures silently: what the device's thread alone
//    misses on this machine (scheduling), the floor for the other two;
// each straight through (*_Cuts) and with a seek every 3 s (*_CutsAndSeeks).
// Each run also times how long replacing the item mid-play, just before a
// cut, holds the main thread (the item's threads are joined there).
//
//   taskset -c 0,1 build/release/bench/player_sound_bench --benchmark_repetitions=3
//
// The summary at the end gives the medians.
#include <benchmark/benchmark.h>

#include "bench/BenchSummary.h"
#include "bench/PlayerBenchSupport.h"
#include "tests/RunProgram.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/Asset.h"
#include "platform/media/Composition.h"
#include "platform/media/CompositionAudioReader.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/PlayerItemCore.h"
#include "platform/media/SoundDevice.h"
#include "platform/media/VideoComposition.h"

using namespace orv::media;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int movies = 4;
constexpr int segments = 21;
constexpr int sampleRate = 48000;
const MediaTime segmentLength(1, 2);
const MediaTime frameDuration(1, 30);
constexpr auto devicePeriod = 10ms;
constexpr std::int64_t blockFrames = sampleRate / 100;
constexpr auto deviceBuffer = 100ms;

// 6 s of 1080p H.264 (GOP 30) with a stereo AAC tone, made by the ffmpeg command.
std::string makeMovie(const fs::path& folder, int index) {
    const std::string path = (folder / ("movie" + std::to_string(index) + ".mp4")).string();
    const char* sources[] = {"testsrc2", "smptehdbars", "mandelbrot", "rgbtestsrc"};
    if (orv::testing::runProgram({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
                                  std::string(sources[index]) + "=size=1920x1080:rate=30", "-f", "lavfi", "-i",
                                  "sine=frequency=" + std::to_string(220 * (index + 1)) + ":sample_rate=48000", "-t", "6",
                                  "-c:v", "libx264", "-preset", "fast", "-pix_fmt", "yuv420p", "-b:v", "12M", "-g", "30",
                                  "-c:a", "aac", "-ac", "2", "-b:a", "192k", path}) != 0) {
        std::fprintf(stderr, "could not make %s with the ffmpeg command\n", path.c_str());
        std::exit(1);
    }
    return path;
}

// Shows the first track's frame as it is.
class PassThrough final : public VideoCompositor {
public:
    void startRequest(std::shared_ptr<CompositionRequest> request) override {
        if (auto frame = request->sourceFrameByTrackID(request->instruction()->requiredSourceTrackIDs.front())) {
            request->finishWithComposedVideoFrame(*frame);
        } else {
            request->finishWithError("bench", 0, "no source frame");
        }
    }
    void cancelAllPendingVideoCompositionRequests() override {}
};

struct Setup {
    std::shared_ptr<Composition> composition;
    std::shared_ptr<VideoComposition> video;
    int soundTrackID = 0;
};
Setup* setup = nullptr;

Setup makeSetup(const fs::path& folder) {
    Setup s;
    std::vector<std::string> paths;
    std::vector<std::shared_ptr<const MediaAsset>> assets;
    for (int i = 0; i < movies; ++i) {
        paths.push_back(makeMovie(folder, i));
        assets.push_back(MediaAsset::open(paths.back()));
    }
    s.composition = std::make_shared<Composition>();
    CompositionTrack& picture = s.composition->addTrack(MediaType::video);
    CompositionTrack& sound = s.composition->addTrack(MediaType::audio);
    s.soundTrackID = sound.trackID();
    for (int k = 0; k < segments; ++k) {
        const int file = k % movies;
        // Another place in the file each time: every cut opens and seeks.
        const MediaTimeRange source{MediaTime((k * 7) % 20, 4), segmentLength};
        const MediaTime at = segmentLength.multiplied(k);
        picture.insertTimeRange(source, paths[file], *assets[file]->firstTrack(MediaType::video), at);
        sound.insertTimeRange(source, paths[file], *assets[file]->firstTrack(MediaType::audio), at);
    }
    s.video = std::make_shared<VideoComposition>();
    s.video->frameDuration = frameDuration;
    s.video->renderWidth = 1920;
    s.video->renderHeight = 1080;
    s.video->compositor = std::make_shared<PassThrough>();
    s.video->instructions.push_back(std::make_shared<VideoCompositionInstruction>(
        MediaTimeRange{MediaTime::zero(), s.composition->duration()}, std::vector<int>{picture.trackID()}));
    return s;
}

// What the device counts while `counting` is set.
struct DeviceCounts {
    std::atomic<bool> counting = false;
    std::atomic<std::int64_t> blocks = 0;
    std::atomic<std::int64_t> missed = 0;
    std::atomic<std::int64_t> worstLateMicroseconds = 0;
};

// A sound device on a real-time-paced thread: block k is due to sound at
// start + k × 10 ms and is asked for 100 ms before that.
class PacedDevice final : public SoundDevice {
public:
    explicit PacedDevice(std::shared_ptr<DeviceCounts> counts) : counts_(std::move(counts)) {}
    ~PacedDevice() override {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::string start(Pull pull) override {
        pull_ = std::move(pull);
        firstDue_ = std::chrono::steady_clock::now() + deviceBuffer;
        thread_ = std::thread([this] { run(); });
        return {};
    }
    std::optional<std::int64_t> playedNanoseconds() override {
        const auto played = std::chrono::steady_clock::now() - firstDue_;
        return std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(played).count(), 0);
    }

private:
    void run() {
        std::vector<float> block(2 * blockFrames);
        for (std::int64_t k = 0; !stopping_; ++k) {
            const auto due = firstDue_ + k * devicePeriod;
            std::this_thread::sleep_until(due - deviceBuffer);
            pull_(block.data(), blockFrames);
            const auto late = std::chrono::steady_clock::now() - due;
            if (!counts_->counting) continue;
            ++counts_->blocks;
            if (late > 0ns) {
                ++counts_->missed;
                const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(late).count();
                counts_->worstLateMicroseconds = std::max<std::int64_t>(counts_->worstLateMicroseconds, micros);
            }
        }
    }

    std::shared_ptr<DeviceCounts> counts_;
    Pull pull_;
    std::chrono::steady_clock::time_point firstDue_;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

// The former pull: opens the track's files, seeks and decodes right there, block after block.
class DecodeInPull {
public:
    DecodeInPull(std::shared_ptr<const Composition> composition, int trackID)
        : composition_(std::move(composition)), trackID_(trackID) {}
    // From the next pull on, sound from item frame `position` on.
    void playFrom(std::int64_t position) {
        position_ = position;
        playing_ = true;
    }
    void stop() { playing_ = false; }
    void pull(float* out, std::int64_t frames) {
        std::fill(out, out + 2 * frames, 0.0f);
        if (!playing_) return;
        if (!reader_) reader_ = std::make_unique<CompositionAudioReader>(composition_, trackID_);
        scratch_.resize(static_cast<std::size_t>(2 * frames));
        const std::int64_t position = position_.fetch_add(frames);
        reader_->read(position, frames, scratch_.data());
        for (std::int64_t i = 0; i < 2 * frames; ++i) out[i] += scratch_[static_cast<std::size_t>(i)];
    }

private:
    std::shared_ptr<const Composition> composition_;
    int trackID_;
    std::unique_ptr<CompositionAudioReader> reader_;
    std::vector<float> scratch_;
    std::atomic<std::int64_t> position_ = 0;
    std::atomic<bool> playing_ = false;
};

using orv::benchsupport::pump;
using orv::benchsupport::pumpFor;
using orv::benchsupport::seekAndWait;

enum class Sound : std::uint8_t { silence, decodeInPull, readAhead };

// Plays the composition through once with its sound made the given way, with or without seeks.
void play(benchmark::State& state, Sound sound, bool seeks) {
    const bool readAhead = sound == Sound::readAhead;
    double underruns = 0, missed = 0, silent = 0, blocks = 0, worstLate = 0, replaceMilliseconds = 0;
    for (auto _ : state) {
        auto counts = std::make_shared<DeviceCounts>();
        PlayerOptions options;
        std::unique_ptr<DecodeInPull> former;
        std::unique_ptr<PacedDevice> device;
        if (readAhead) {
            options.soundDevice = [counts] { return std::make_unique<PacedDevice>(counts); };
        } else {
            options.silent = true;
            former = std::make_unique<DecodeInPull>(setup->composition, setup->soundTrackID);
            device = std::make_unique<PacedDevice>(counts);
            if (sound == Sound::decodeInPull) {
                device->start([&former](float* out, std::int64_t frames) { former->pull(out, frames); });
            } else {
                device->start([](float* out, std::int64_t frames) { std::fill(out, out + 2 * frames, 0.0f); });
            }
        }
        Player player(options);
        auto item = PlayerItem::make(setup->composition, setup->video);
        auto output = std::make_shared<PlayerItemVideoOutput>();
        item->addOutput(output);
        player.replaceCurrentItem(item);
        // A running stream, as in the editor: the device clock has started.
        pumpFor(500ms, 5ms);
        if (readAhead && !player.hasSoundOutput()) state.SkipWithError("the sound output did not open");
        if (!seekAndWait(player, MediaTime::zero())) state.SkipWithError("seek failed");

        counts->counting = true;
        if (former) former->playFrom(0);
        player.play();
        const auto start = std::chrono::steady_clock::now();
        auto nextSeek = start + 3s;
        int seekCount = 0;
        while (player.rate() != 0 && std::chrono::steady_clock::now() - start < 20s) {
            pump(std::chrono::milliseconds(1000 / 120));
            const MediaTime t = output->itemTimeForHostTime(output->currentHostTime());
            if (t.isNumeric() && output->hasNewPixelBufferForItemTime(t)) {
                std::optional<PixelBuffer> picture = output->copyPixelBufferForItemTime(t);
                benchmark::DoNotOptimize(picture);
            }
            if (seeks && std::chrono::steady_clock::now() >= nextSeek) {
                // Back and forth across the composition, each time to another file.
                const MediaTime target = segmentLength.multiplied((++seekCount * 5) % (segments - 4)) + MediaTime(1, 10);
                if (former) former->stop();
                seekAndWait(player, target);
                if (former) former->playFrom(target.convertScale(sampleRate).value);
                nextSeek = std::chrono::steady_clock::now() + 3s;
            }
        }
        counts->counting = false;
        if (former) former->stop();
        const double silentBlocks = static_cast<double>(item->core()->soundUnderrunCount());
        underruns += static_cast<double>(counts->missed) + silentBlocks;
        missed += static_cast<double>(counts->missed);
        silent += silentBlocks;
        blocks += static_cast<double>(counts->blocks);
        worstLate = std::max(worstLate, static_cast<double>(counts->worstLateMicroseconds) / 1000.0);
        // The main thread's wait when a new build replaces the item mid-play,
        // just before a cut (the item's threads are joined, mid-read).
        seekAndWait(player, segmentLength.multiplied(7) - MediaTime(1, 10));
        player.play();
        pumpFor(80ms, 5ms);
        const auto replacing = std::chrono::steady_clock::now();
        player.replaceCurrentItem(nullptr);
        replaceMilliseconds = std::max(
            replaceMilliseconds, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - replacing).count());
        device.reset();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["underruns"] = underruns / runs;
    state.counters["missed_deadlines"] = missed / runs;
    state.counters["silent_blocks"] = silent / runs;
    state.counters["blocks"] = blocks / runs;
    state.counters["worst_late_ms"] = worstLate;
    state.counters["replace_ms"] = replaceMilliseconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    orv::benchsupport::MediaFolder folder("player-sound-bench");
    Setup made = makeSetup(folder.path());
    setup = &made;

    const std::vector<std::pair<const char*, Sound>> ways = {
        {"Silence", Sound::silence}, {"DecodeInPull", Sound::decodeInPull}, {"ReadAhead", Sound::readAhead}};
    for (const bool seeks : {false, true}) {
        for (const auto& [way, sound] : ways) {
            const std::string name = std::string(way) + (seeks ? "_CutsAndSeeks" : "_Cuts");
            benchmark::RegisterBenchmark(name.c_str(), [sound, seeks](benchmark::State& state) { play(state, sound, seeks); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1);
        }
    }
    orv::benchsupport::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    auto c = [&](const std::string& key) { return orv::benchsupport::median(collector.counters[key]); };
    std::printf("\nSummary (medians over repetitions; %d cuts between %d files, 10 ms blocks, 100 ms queued):\n",
                segments - 1, movies);
    for (const char* run : {"_Cuts", "_CutsAndSeeks"}) {
        std::printf("  %s:\n", std::string(run) == "_Cuts" ? "straight through" : "with a seek every 3 s");
        for (const auto& [name, sound] : ways) {
            const std::string key = std::string(name) + run;
            std::printf("    %-13s %5.0f underruns (%.0f missed deadlines, %.0f silent blocks) of %.0f blocks; worst %.1f ms "
                        "late; replacing the item mid-play held the main thread %.1f ms\n",
                        name, c(key + ".underruns"), c(key + ".missed_deadlines"), c(key + ".silent_blocks"),
                        c(key + ".blocks"), c(key + ".worst_late_ms"), c(key + ".replace_ms"));
        }
    }
    benchmark::Shutdown();
    return 0;
}
