// Synthetic media: the sample-exact tone, beeps and beat track, the flash,
// solid and test-pattern pictures, the timecode text, and movies in every
// codec and container with the sound format each container gets.
#include "tools/media/Synthetic.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "engine/GuiTestSupport.h"
#include "platform/media/Asset.h"
#include "tests/H264Payload.h"
#include "tools/media/ExportCheck.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Tests Synthetic, which makes the sound, pictures and movies that the self-test reads back. The
// sound tests count samples at 48 kHz mono, which is 1600 samples per frame at 30 fps. The picture
// tests read QImages at fixed points, with pixelAt turning an upward y into the image's top-down
// row. The movie tests write into a TempFolder and reopen each file with MediaAsset or
// ExportCheck, or measure its H.264 payload. TempFolder names its folder after the process id and
// the test and removes it, ignoring errors, when it goes out of scope, and small gives the 64 × 36
// spec that most tests start from.
class TempFolder {
public:
    TempFolder() : path(fs::temp_directory_path() / ("orv-synthetic-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    const fs::path path;
};

// Only the frame count varies through the parameter; tests that need a larger picture change the
// width and height afterward.
Synthetic::VideoSpec small(int frames = 6) {
    Synthetic::VideoSpec spec;
    spec.width = 64;
    spec.height = 36;
    spec.frames = frames;
    spec.hue = 0.6;
    return spec;
}

TEST(Synthetic, ToneOfNinetyFramesIsThreeSeconds) {
    Synthetic::VideoSpec spec = small(90);
    const std::vector<float> samples = Synthetic::sound(spec);
    // 90 frames at 30 fps are 3 s, and 3 × 48000 gives 144000 mono samples.
    ASSERT_EQ(samples.size(), 144000u);
    // The tone starts at phase zero, and its peak reaches the 0.25 level.
    EXPECT_EQ(samples[0], 0.0f);
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, 0.25f, 1e-4);
    // With no tone frequency set, the sound is all zeros.
    spec.toneHz.reset();
    for (float s : Synthetic::sound(spec)) ASSERT_EQ(s, 0.0f);
}

TEST(Synthetic, ABeepFillsExactlyItsFrame) {
    Synthetic::VideoSpec spec = small(90);
    spec.beepFrames = {60};
    spec.silentExceptBeeps = true;
    const std::vector<float> samples = Synthetic::sound(spec);
    ASSERT_EQ(samples.size(), 144000u);
    // Frame 60 starts at 60 × 1600 = 96000 and ends at 97599, and every sample outside that span
    // must be zero.
    EXPECT_EQ(samples[96000], 0.0f);
    int firstLoud = -1;
    float peak = 0;
    for (int i = 0; i < 144000; ++i) {
        if (i < 96000 || i > 97599) {
            ASSERT_EQ(samples[i], 0.0f) << i;
            continue;
        }
        peak = std::max(peak, std::abs(samples[i]));
        if (firstLoud < 0 && std::abs(samples[i]) > 0.25f) firstLoud = i;
    }
    // The beep also starts at zero, so the first sample above 0.25 comes three samples in, at
    // 96003.
    EXPECT_EQ(firstLoud, 96003);
    EXPECT_NEAR(peak, 0.8f, 1e-4);
}

TEST(Synthetic, BeatTrackLengthsAndBeats) {
    // The length is seconds × 48000: 25 s gives 1200000 samples, 6 s gives 288000, and 0 s gives
    // none.
    EXPECT_EQ(Synthetic::music(120, 25).size(), 1200000u);
    EXPECT_EQ(Synthetic::music(120, 6).size(), 288000u);
    EXPECT_TRUE(Synthetic::music(120, 0).empty());
    const std::vector<float> track = Synthetic::music(120, 25);
    int beats = 0;
    // At 120 BPM a beat falls every 24000 samples; the loop tries 60 beats, but only the 50 that
    // fit inside 25 s lie within the track.
    for (int b = 0; b < 60; ++b) {
        const std::size_t at = static_cast<std::size_t>(b * 24000 + 96);  // 2 ms into a beat: the kick near its peak
        if (at < track.size() && std::abs(track[at]) > 0.5f) ++beats;
        // Half a beat later, 12000 samples on, the track must be nearly quiet.
        if (at + 12000 < track.size()) EXPECT_LT(std::abs(track[at + 12000]), 0.1f) << "between beats " << b;
    }
    EXPECT_EQ(beats, 50);
    float peak = 0;
    for (float s : track) peak = std::max(peak, std::abs(s));
    // The mix stays below full scale, so no sample clips.
    EXPECT_LT(peak, 1.0f);
}

TEST(Synthetic, Timecodes) {
    // The format is minutes, seconds and frames: 45 frames at 30 fps are 1 s and 15 frames, and
    // 3599 frames are 1 min 59 s and 29 frames.
    EXPECT_EQ(Synthetic::timecode(45, 30), "00:01:15  frame 45");
    EXPECT_EQ(Synthetic::timecode(3599, 30), "01:59:29  frame 3599");
}

// Row 0 of a QImage is the top row, so yUp = 0 reads the bottom row.
QRgb pixelAt(const QImage& image, int x, int yUp) { return image.pixel(x, image.height() - 1 - yUp); }

TEST(Synthetic, FlashSolidAndTestPatternPictures) {
    guitest::ensureGuiApplication();
    Synthetic::VideoSpec spec = small();
    spec.width = 320;
    spec.height = 180;
    spec.flashFrames = {3};
    // A flash frame is white, and the other frames of a spec with flash frames are plain black.
    EXPECT_EQ(Synthetic::picture(spec, 3)->pixel(10, 10), qRgb(255, 255, 255));
    const QImage black = *Synthetic::picture(spec, 2);  // no bars, label or timecode with flash frames
    for (int y = 0; y < 180; y += 7)
        for (int x = 0; x < 320; x += 7) ASSERT_EQ(black.pixel(x, y), qRgb(0, 0, 0));
    spec.solid = [](int) { return RGBA{1, 0, 0, 1}; };
    // A solid color replaces the black between flashes but never the flash itself.
    EXPECT_EQ(Synthetic::picture(spec, 3)->pixel(5, 5), qRgb(255, 255, 255));  // a flash stays white
    EXPECT_EQ(Synthetic::picture(spec, 2)->pixel(5, 5), qRgb(255, 0, 0));

    Synthetic::VideoSpec pattern = small();
    pattern.width = 320;
    pattern.height = 180;
    const QImage frame = *Synthetic::picture(pattern, 0);
    EXPECT_EQ(frame.format(), QImage::Format_RGBA8888_Premultiplied);
    const QRgb disc = pixelAt(frame, 160, 144);  // frame 0: the disc's centre at (0.5 w, 0.8 h)
    EXPECT_GE(qRed(disc), 225);
    EXPECT_GE(qGreen(disc), 225);
    EXPECT_GE(qBlue(disc), 225);
    // Both bars are read 5 pixels above the bottom edge, near the left and the right end; 0.75 ×
    // 255 ≈ 191.
    const QRgb firstBar = pixelAt(frame, 10, 5), lastBar = pixelAt(frame, 310, 5);
    EXPECT_NEAR(qRed(firstBar), 191, 2);  // 0.75 grey
    EXPECT_NEAR(qGreen(firstBar), 191, 2);
    EXPECT_NEAR(qBlue(lastBar), 191, 2);  // 0.75 blue
    EXPECT_LE(qRed(lastBar), 2);
}

TEST(Synthetic, MoviesInEveryCodecWithTheirContainersSound) {
    guitest::ensureGuiApplication();
    TempFolder folder;
    struct Case {
        const char* name;
        media::VideoCodec codec;
        const char* tag;
        const char* soundCodec;
        int channels;
    };
    // Seven files cover h264 in mp4, in m4v and in an upper-case .MOV, hevc in mp4, and three
    // kinds of ProRes in mov; the mp4 and m4v files must get AAC, the files named with a mov
    // extension in either case get 16-bit PCM, and each is mono at 48 kHz.
    for (const Case& c : {Case{"a.mp4", media::VideoCodec::h264, "avc1", "aac", 1},
                          Case{"b.m4v", media::VideoCodec::h264, "avc1", "aac", 1},
                          Case{"c.MOV", media::VideoCodec::h264, "avc1", "pcm_s16le", 1},
                          Case{"d.mp4", media::VideoCodec::hevc, "hvc1", "aac", 1},
                          Case{"e.mov", media::VideoCodec::prores422, "apcn", "pcm_s16le", 1},
                          Case{"f.mov", media::VideoCodec::prores422HQ, "apch", "pcm_s16le", 1},
                          Case{"g.mov", media::VideoCodec::prores422Proxy, "apco", "pcm_s16le", 1}}) {
        Synthetic::VideoSpec spec = small(9);
        spec.codec = c.codec;
        const fs::path path = folder.path / c.name;
        // movie returns the path it wrote.
        EXPECT_EQ(Synthetic::movie(spec, path, true), path);
        const auto asset = media::MediaAsset::open(path.string());
        const media::AssetTrack* video = asset->firstTrack(media::MediaType::video);
        const media::AssetTrack* sound = asset->firstTrack(media::MediaType::audio);
        ASSERT_TRUE(video && sound) << c.name;
        EXPECT_EQ(video->codecTag, c.tag) << c.name;
        EXPECT_EQ(video->frameCount, 9) << c.name;
        EXPECT_EQ(sound->codec, c.soundCodec) << c.name;
        EXPECT_EQ(sound->channels, c.channels) << c.name;
        EXPECT_EQ(sound->sampleRate, 48000) << c.name;
        // Nine frames at 30 fps must last exactly 9/30 s.
        EXPECT_TRUE(video->timeRange.duration == media::MediaTime(9, 30)) << c.name;
        const std::string container = asset->containerFormat();
        // All seven files report the same demuxer name list, the mp4 and m4v files included.
        EXPECT_EQ(container, "mov,mp4,m4a,3gp,3g2,mj2");
    }
    // A movie without sound, written over an older file.
    Synthetic::VideoSpec spec = small(3);
    const fs::path path = folder.path / "a.mp4";
    // Writing a.mp4 again without sound must leave no audio from the earlier file, and 3 frames
    // read back as 0.1 s.
    Synthetic::movie(spec, path, false);
    const ExportCheck check = ExportCheck::inspect(path);
    EXPECT_FALSE(check.hasAudio);
    EXPECT_NEAR(check.videoDuration, 0.1, 1e-9);
}

// Detail makes the pictures themselves cost the bit rate, without padding;
// the bare pattern weighs the rate only through filler a decoder skips.
TEST(Synthetic, H264PictureDataCarriesTheBitRateOnlyWithDetail) {
    guitest::ensureGuiApplication();
    TempFolder folder;
    // Both runs aim at 2 Mbit/s over 90 frames, which is 3 s.
    for (bool detail : {true, false}) {
        SCOPED_TRACE(detail ? "detail" : "bare pattern");
        Synthetic::VideoSpec spec = small(90);
        spec.width = 320;
        spec.height = 180;
        spec.bitrate = 2'000'000;
        spec.detail = detail;
        const fs::path path = folder.path / (detail ? "detail.mp4" : "bare.mp4");
        Synthetic::movie(spec, path, false);
        // Comparing the picture bytes with all the bytes separates the picture data from the
        // filler.
        const testing::H264Bytes bytes = testing::h264Bytes(path, folder.path);
        ASSERT_GT(bytes.pictures, 0u);
        const double seconds = 3.0;
        // Bytes × 8 / 3 s; for example, 750000 bytes give 2 Mbit/s.
        const double pictureRate = static_cast<double>(bytes.pictures) * 8 / seconds;
        const double streamRate = static_cast<double>(bytes.all) * 8 / seconds;
        if (detail) {
            EXPECT_EQ(bytes.all, bytes.pictures);  // no filler at all
            // At most what the one-second buffer allows over three seconds (1.3 times the rate).
            EXPECT_GT(pictureRate, 0.8 * 2e6);
            EXPECT_LE(pictureRate, 1.3 * 2e6);
        } else {
            // Without detail, the whole stream still meets the rate within 15%, but less than half
            // of it is picture data.
            EXPECT_NEAR(streamRate, 2e6, 0.15 * 2e6);
            EXPECT_LT(pictureRate, 0.5 * 2e6);
        }
    }
}

// Detail is a texture drifting by parts of a pixel and grain that changes
// every frame, small enough that the pattern, label and timecode stay as drawn.
TEST(Synthetic, DetailStaysCloseToThePatternAndMovesEveryFrame) {
    guitest::ensureGuiApplication();
    Synthetic::VideoSpec bare = small();
    bare.width = 320;
    bare.height = 180;
    Synthetic::VideoSpec detailed = bare;
    detailed.detail = true;
    // Returns the mean absolute byte difference over all four channels of every pixel, and stores
    // the largest single byte gap in largest.
    auto difference = [](const QImage& a, const QImage& b, int& largest) {
        double sum = 0;
        largest = 0;
        for (int y = 0; y < a.height(); ++y) {
            const uchar* p = a.constScanLine(y);
            const uchar* q = b.constScanLine(y);
            for (int x = 0; x < 4 * a.width(); ++x) {
                const int d = std::abs(p[x] - q[x]);
                largest = std::max(largest, d);
                sum += d;
            }
        }
        return sum / (4.0 * a.width() * a.height());
    };
    for (int frame : {0, 1, 17}) {
        const QImage pattern = *Synthetic::picture(bare, frame);
        const QImage withDetail = *Synthetic::picture(detailed, frame);
        int largest = 0;
        // Detail must change the picture by more than 2 levels on average, yet never move a single
        // byte by more than 19.
        EXPECT_GT(difference(pattern, withDetail, largest), 2.0) << frame;
        EXPECT_LE(largest, 19) << frame;  // texture 14 and grain 5 levels at most
        EXPECT_EQ(*Synthetic::picture(detailed, frame), withDetail) << frame;  // the same every time
    }
    int largest = 0;
    // Consecutive detailed frames differ, so the grain really changes from one frame to the next.
    EXPECT_GT(difference(*Synthetic::picture(detailed, 1), *Synthetic::picture(detailed, 2), largest), 2.0);
    // Flash frames and the black between them stay flat.
    Synthetic::VideoSpec flash = bare;
    flash.flashFrames = {1};
    Synthetic::VideoSpec flashWithDetail = flash;
    flashWithDetail.detail = true;
    // With flash frames set, turning on detail changes nothing: the flash on frame 1 and the black
    // on frame 2 equal the plain pictures as whole QImages.
    for (int frame : {1, 2}) EXPECT_EQ(*Synthetic::picture(flashWithDetail, frame), *Synthetic::picture(flash, frame)) << frame;
}

TEST(Synthetic, TheMeasurementClips) {
    for (int i : {1, 2}) {
        // Both clips share every setting except the label and the hue: 3840 × 2160 at 30 fps, 300
        // frames, 45 Mbit/s H.264 with detail, a 440 Hz tone at 0.25, a key-frame interval of 0
        // and no frame reordering.
        const Synthetic::VideoSpec spec = Synthetic::measurementClip4K(i);
        EXPECT_EQ(spec.width, 3840);
        EXPECT_EQ(spec.height, 2160);
        EXPECT_EQ(spec.fps, 30);
        EXPECT_EQ(spec.frames, 300);
        EXPECT_EQ(spec.label, "4K " + std::to_string(i));
        EXPECT_EQ(spec.hue, i == 1 ? 0.6 : 0.1);
        EXPECT_EQ(spec.toneHz, 440.0);
        EXPECT_EQ(spec.toneLevel, 0.25f);
        EXPECT_EQ(spec.codec, media::VideoCodec::h264);
        EXPECT_EQ(spec.bitrate, 45'000'000);
        EXPECT_TRUE(spec.detail);
        EXPECT_EQ(spec.keyFrameInterval, 0);
        EXPECT_FALSE(spec.allowFrameReordering);
    }
}

// A kept movie is made once, through a temporary name, and never rewritten.
TEST(Synthetic, KeptMoviesAreMadeOnceAndLeaveNoPartialFile) {
    guitest::ensureGuiApplication();
    TempFolder folder;
    const fs::path path = folder.path / "kept.mp4";
    // The first call writes the file, and afterward the temporary .part name must be gone.
    EXPECT_EQ(Synthetic::keptMovie(small(3), path, false), path);
    EXPECT_NEAR(ExportCheck::inspect(path).videoDuration, 0.1, 1e-9);
    EXPECT_FALSE(fs::exists(folder.path / "kept.part.mp4"));
    const auto written = fs::last_write_time(path);
    const auto size = fs::file_size(path);
    // A second call asking for 9 frames instead of 3 returns the same path but leaves the file's
    // write time and size unchanged, so the existing file is kept.
    EXPECT_EQ(Synthetic::keptMovie(small(9), path, false), path);
    EXPECT_EQ(fs::last_write_time(path), written);
    EXPECT_EQ(fs::file_size(path), size);
}

}  // namespace
}  // namespace orv
