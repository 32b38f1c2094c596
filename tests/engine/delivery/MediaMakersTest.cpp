// Proxies and reversed copies: sizes, the source each is read from, frame
// order and slices of the reversed copy, reuse of a finished file, stale
// working files, refusals, and two jobs for one item.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "DeliveryFixtures.h"
#include "engine/delivery/ProxyMaker.h"
#include "engine/delivery/ReverseMaker.h"
#include "engine/delivery/WorkingFile.h"
#include "model/OwnedFile.h"
#include "platform/media/VideoReader.h"
#include "tools/media/ExportCheck.h"

namespace orv {
namespace {

using namespace deliverytest;

// Frame n of a numbered movie is one flat colour that tells n apart from
// every other frame after lossy coding: n % 6 in red, n / 6 in green.
RGBA numberColor(int n) { return RGBA{(n % 6) * 0.2, (n / 6) * 0.06, 0.5, 1}; }

// Reads the centre pixel (BGRA, so red is p[2] and green p[1]) and undoes numberColor by rounding
// each channel to its step. For example, frame 13 has red 0.2 (about 51 of 255, giving 1) and
// green 0.12 (about 31, giving 2), so the result is 1 + 6 × 2 = 13. Coding errors smaller than
// half a step are absorbed by the rounding.
int numberOf(const media::PixelBuffer& frame) {
    const std::uint8_t* p = frame.row(frame.height / 2) + 4 * (frame.width / 2);  // BGRA
    return static_cast<int>(std::lround(p[2] / (0.2 * 255))) + 6 * static_cast<int>(std::lround(p[1] / (0.06 * 255)));
}

// Writes a synthetic movie whose frame n is painted numberColor(n), then probes it so the item
// carries the size, duration and id the makers read.
MediaItem numberedMovie(const fs::path& path, int width, int height, int frames, bool sound = false) {
    Synthetic::VideoSpec spec;
    spec.width = width;
    spec.height = height;
    spec.frames = frames;
    spec.solid = numberColor;
    Synthetic::movie(spec, path, sound);
    return MediaProbe::probe(path.string());
}

// Working files (named with their writer) in the folder of a finished file.
std::vector<std::string> workingFilesBeside(const fs::path& finished) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code form, a folder that does not exist yields an empty list instead of
    // throwing, as after a refused job that made no folder.
    for (const auto& entry : fs::directory_iterator(finished.parent_path(), error))
        if (OwnedFiles::ownerOf(entry.path().filename().string())) names.push_back(entry.path().filename());
    return names;
}

// A working file of `finished` as the given process on this machine names it.
fs::path workingFileOf(const fs::path& finished, std::int64_t pid) {
    // The owner part comes from OwnedFiles::text with this machine's host id, so
    // OwnedFiles::ownerOf recognises the name as a working file of that process; the hex tail and
    // extension are fixed.
    return finished.parent_path() / (finished.stem().string() + ".tavo-orvanel-" +
                                     OwnedFiles::text({pid, OwnedFiles::hostID()}) + "-0a1b2c3d.part.mov");
}

class MediaMakers : public DeliveryTest {};

// Sizes are scaled to fit within 1920 by 1080 and rounded up to even. 1080 × 1920 shrinks by
// 1080/1920 to 607.5 × 1080 and becomes 608 × 1080. 321 × 181 already fits and only rises to 322 ×
// 182, and zero stays zero.
TEST(WorkingFile, CappedEvenSizes) {
    struct Case { double w, h; EvenSize size; };
    for (const Case& c : {Case{3840, 2160, {1920, 1080}}, Case{1920, 1080, {1920, 1080}}, Case{1080, 1920, {608, 1080}},
                          Case{1919, 1079, {1920, 1080}}, Case{321, 181, {322, 182}}, Case{2000, 1000, {1920, 960}},
                          Case{0, 0, {0, 0}}})
        EXPECT_EQ(cappedEvenSize(c.w, c.h), c.size) << c.w << "x" << c.h;
}

TEST(WorkingFile, ASecondJobForTheSameFileWaitsForTheFirst) {
    // Set by the second thread once its lock is taken; it is atomic because the main thread reads
    // it meanwhile.
    std::atomic<bool> secondInside = false;
    std::thread second;
    {
        const WorkingFileLock first("/s/Reversed/A-reversed.mov");
        second = std::thread([&] {
            // The same file spelled with "./" must still meet the first lock, so paths are
            // compared in normalised form.
            const WorkingFileLock again("/s/Reversed/./A-reversed.mov");
            secondInside = true;
        });
        // Taken while the first lock is held; if a different path waited on it, the test would
        // hang here.
        const WorkingFileLock other("/s/Reversed/B-reversed.mov");  // another file is not held up
        // Gives the second thread time to reach its lock; it must still be waiting, since the
        // first lock lives until the closing brace.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(secondInside.load());
    }
    // Leaving the block released the first lock, so the second thread gets in and join returns.
    second.join();
    EXPECT_TRUE(secondInside.load());
}

TEST_F(MediaMakers, ProxyIsAtMost1080pWithSoundAndIsReused) {
    // 2000 × 1000 with sound, 12 frames at 30 fps: wider than 1920, so the proxy is scaled by 0.96
    // to 1920 × 960 and lasts 0.4 s.
    const MediaItem item = numberedMovie(folder / "wide.mp4", 2000, 1000, 12, true);
    std::vector<double> fractions;
    const std::string proxy = ProxyMaker::make(item, [&](double f) { fractions.push_back(f); });
    EXPECT_EQ(proxy, (folder / "Support" / "Proxies" / (item.id.text() + "-proxy.mov")).string());
    // A finished proxy leaves no working file next to it.
    EXPECT_TRUE(workingFilesBeside(proxy).empty());
    for (double f : fractions) EXPECT_TRUE(f >= 0 && f <= 1) << f;
    const ExportCheck check = ExportCheck::inspect(proxy);
    EXPECT_EQ(check.width, 1920);
    EXPECT_EQ(check.height, 960);
    EXPECT_EQ(check.codec, "avc1");
    EXPECT_NEAR(check.fps, 30, 0.05);
    EXPECT_TRUE(check.hasAudio);
    EXPECT_NEAR(check.videoDuration, 12 / 30.0, 1e-6);
    const auto keys = keyFrames(proxy);
    ASSERT_FALSE(keys.empty());
    // Frames must come out in source order: the n-th decoded frame shows number n.
    media::VideoReader reader(proxy);
    for (int n = 0; n < 12; ++n) {
        auto frame = reader.nextFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(numberOf(frame->buffer), n);
    }
    // Found again by name, at once and without progress.
    fractions.clear();
    EXPECT_EQ(ProxyMaker::make(item, [&](double f) { fractions.push_back(f); }), proxy);
    EXPECT_TRUE(fractions.empty());
}

TEST_F(MediaMakers, ASmallMovieKeepsItsSizeAndAKilledJobsWorkingFileIsRemoved) {
    const MediaItem item = numberedMovie(folder / "small.mov", 320, 180, 6);
    // The dead process id names a working file a killed job would leave; the parent process id
    // names one whose writer still runs, so only the first may be removed.
    const fs::path killed = workingFileOf(ProxyMaker::proxyPath(item), deadProcessID());
    const fs::path running = workingFileOf(ProxyMaker::proxyPath(item), ::getppid());
    // Support/Proxies does not exist yet, and ofstream does not create folders.
    fs::create_directories(killed.parent_path());
    std::ofstream(killed) << "left by a killed job";
    std::ofstream(running) << "being written by a job that still runs";
    const std::string proxy = ProxyMaker::make(item);
    EXPECT_FALSE(fs::exists(killed));
    // The running job's file is left in place and is the only working file there.
    EXPECT_EQ(workingFilesBeside(proxy), std::vector<std::string>{running.filename()});
    fs::remove(running);
    const ExportCheck check = ExportCheck::inspect(proxy);
    // 320 × 180 already fits within 1920 × 1080, so the proxy keeps the source size; the source
    // had no sound, so neither does the proxy.
    EXPECT_EQ(check.width, 320);
    EXPECT_EQ(check.height, 180);
    EXPECT_FALSE(check.hasAudio);
}

TEST_F(MediaMakers, AMissingOrUnreadableFileMakesNoProxy) {
    MediaItem missing;
    missing.name = "gone";
    missing.path = file("gone.mov");
    std::ofstream(file("junk.mov")) << "not a movie";
    // A copy of the missing item with a new id, since the proxy path is built from the id and the
    // two cases must not share one.
    MediaItem junk = missing;
    junk.id = Uuid::make();
    junk.name = "junk";
    junk.path = file("junk.mov");
    // Both are refused as unreadable with the item name in the message, and neither leaves a proxy
    // or a working file behind.
    for (const MediaItem& item : {missing, junk}) {
        try {
            ProxyMaker::make(item);
            // Reached only if make returns instead of throwing.
            ADD_FAILURE() << item.name;
        } catch (const MediaError& error) {
            EXPECT_EQ(error.code(), MediaError::Code::unreadable);
            EXPECT_EQ(error.what(), MediaError::message(MediaError::Code::unreadable, item.name));
        }
        EXPECT_FALSE(fs::exists(ProxyMaker::proxyPath(item)));
        EXPECT_TRUE(workingFilesBeside(ProxyMaker::proxyPath(item)).empty());
    }
}

TEST_F(MediaMakers, TwoProxyJobsForOneItemShareTheFinishedFile) {
    const MediaItem item = numberedMovie(folder / "twice.mp4", 320, 180, 30);
    std::string a, b;
    // Two jobs for the same item run at once; both must return the same finished file, holding
    // exactly 30 frames at 30 fps (1.0 s), with no working file left over.
    std::thread other([&] { b = ProxyMaker::make(item); });
    a = ProxyMaker::make(item);
    other.join();
    EXPECT_EQ(a, b);
    EXPECT_EQ(ExportCheck::inspect(a).videoDuration, 1.0);
    EXPECT_TRUE(workingFilesBeside(a).empty());
}

TEST_F(MediaMakers, ReversedCopyShowsTheSourceBackwards) {
    // 90 frames at 30 fps make 3 s of picture; 160 × 90 needs no scaling.
    const MediaItem item = numberedMovie(folder / "count.mp4", 160, 90, 90);
    std::vector<double> fractions;
    const std::string copy = ReverseMaker::make(item, [&](double f) { fractions.push_back(f); });
    EXPECT_EQ(copy, (folder / "Support" / "Reversed" / (item.id.text() + "-reversed.mov")).string());
    ASSERT_EQ(fractions.size(), 6u);  // 3 s in six slices of 0.5 s
    // One report after each slice: 1/6, 2/6 and so on, ending at exactly 1.
    for (std::size_t i = 0; i < fractions.size(); ++i) EXPECT_NEAR(fractions[i], (i + 1) / 6.0, 1e-9);

    const ExportCheck check = ExportCheck::inspect(copy);
    EXPECT_FALSE(check.hasAudio);
    EXPECT_EQ(check.codec, "avc1");
    EXPECT_EQ(check.width, 160);
    EXPECT_EQ(check.height, 90);
    media::VideoReader reader(copy);
    // Copy frame k sits at time k/30 and shows source frame 89 − k, so frame 0 shows the last
    // source frame.
    for (int k = 0; k < 90; ++k) {
        auto frame = reader.frameAt(media::MediaTime(k, 30));
        ASSERT_TRUE(frame) << k;
        EXPECT_TRUE(frame->presentationTime == media::MediaTime(k, 30)) << k;
        EXPECT_EQ(numberOf(frame->buffer), 89 - k) << "copy frame " << k;
    }
    EXPECT_TRUE(keyFrames(copy).size() >= 1);
    // Reused at once, without progress.
    fractions.clear();
    EXPECT_EQ(ReverseMaker::make(item, [&](double f) { fractions.push_back(f); }), copy);
    EXPECT_TRUE(fractions.empty());
}

TEST_F(MediaMakers, AnUnevenLengthIsReadInSlicesFromTheEnd) {
    // 66 frames at 30 fps.
    const MediaItem item = numberedMovie(folder / "short.mov", 64, 36, 66);  // 2.2 s
    std::vector<double> fractions;
    const std::string copy = ReverseMaker::make(item, [&](double f) { fractions.push_back(f); });
    // [1.7, 2.2), [1.2, 1.7), [0.7, 1.2), [0.2, 0.7), [0, 0.2)
    const std::vector<double> expected{1 - 1.7 / 2.2, 1 - 1.2 / 2.2, 1 - 0.7 / 2.2, 1 - 0.2 / 2.2, 1.0};
    // Each fraction is the share done so far, 1 − start/duration: after the first slice it is 1 −
    // 1.7/2.2 ≈ 0.227. The short 0.2 s slice at the start is read last and brings the total to 1.
    ASSERT_EQ(fractions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(fractions[i], expected[i], 1e-9);
    media::VideoReader reader(copy);
    int k = 0;
    while (auto frame = reader.nextFrame()) EXPECT_EQ(numberOf(frame->buffer), 65 - k++);
    // All 66 frames come out, counting down from 65.
    EXPECT_EQ(k, 66);
}

TEST_F(MediaMakers, LargeItemsAreReversedFromTheirProxy) {
    MediaItem big = numberedMovie(folder / "big.mp4", 2400, 1200, 3);
    MediaItem proxySource = numberedMovie(folder / "proxy.mov", 96, 48, 3);
    EXPECT_EQ(ReverseMaker::sourcePath(big), big.path);  // no proxy yet
    big.proxyPath = file("missing-proxy.mov");
    EXPECT_EQ(ReverseMaker::sourcePath(big), big.path);  // a proxy that does not exist is not used
    big.proxyPath = proxySource.path;
    EXPECT_EQ(ReverseMaker::sourcePath(big), proxySource.path);
    // hd keeps big's existing proxy but is exactly 1920 × 1080, which does not count as large.
    MediaItem hd = big;
    hd.width = 1920;
    hd.height = 1080;
    EXPECT_EQ(ReverseMaker::sourcePath(hd), hd.path);  // never from the proxy
    // Read from the proxy, the reversed copy takes the proxy's 96-pixel width.
    EXPECT_EQ(ExportCheck::inspect(ReverseMaker::make(big)).width, 96);

    MediaItem unproxied = numberedMovie(folder / "big2.mp4", 2400, 1200, 3);
    // With no proxy the big source is read itself and capped like a proxy: 2400 × 1200 scaled by
    // 0.8 to 1920 × 960.
    const ExportCheck scaled = ExportCheck::inspect(ReverseMaker::make(unproxied));
    EXPECT_EQ(scaled.width, 1920);
    EXPECT_EQ(scaled.height, 960);
}

TEST_F(MediaMakers, ASoundFileHasNothingToReverse) {
    Synthetic::VideoSpec spec;
    // A tone of the default spec's length, written as mono 24-bit WAV so the probed item has sound
    // and no picture.
    const std::vector<float> tone = Synthetic::sound(spec);
    media::MediaWriter writer(file("tone.wav"), media::ContainerFormat::wav);
    media::AudioWriterSettings settings;
    settings.codec = media::AudioCodec::pcm24;
    settings.channels = 1;
    writer.addAudioInput(settings);
    writer.start();
    writer.appendAudio(tone);
    writer.finish();
    const MediaItem item = MediaProbe::probe(file("tone.wav"));
    try {
        ReverseMaker::make(item);
        ADD_FAILURE();
    } catch (const MediaError& error) {
        // A sound-only item is refused as having no tracks, and neither a reversed file nor a
        // working file is left.
        EXPECT_EQ(error.code(), MediaError::Code::noTracks);
        EXPECT_EQ(error.what(), MediaError::message(MediaError::Code::noTracks, item.name));
    }
    EXPECT_FALSE(fs::exists(ReverseMaker::reversedPath(item)));
    EXPECT_TRUE(workingFilesBeside(ReverseMaker::reversedPath(item)).empty());
}

}  // namespace
}  // namespace orv
