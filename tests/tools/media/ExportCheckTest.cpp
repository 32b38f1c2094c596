// The read-back probes: what inspect reports of sound files, movies of each
// codec and rotated tracks; the brightest picture; the onset of the first
// loud sound; the middle pixel at an exact time.
#include "tools/media/ExportCheck.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <numbers>

#include "engine/GuiTestSupport.h"
#include "platform/media/MediaWriter.h"
#include "tools/media/Synthetic.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Tests ExportCheck::inspect and the OrvSelfTest read-back probes flashTime, beepTime and
// frameColor on files written for each test. The ReadBack fixture names its folder after the
// process id and the test, so tests and parallel runs never share files, and removes it afterward
// while ignoring errors. sound writes interleaved stereo through MediaWriter, as 24-bit WAV or as
// float CAF depending on the file name. Movies come from Synthetic::movie, and each probe is also
// given a missing or unsuitable file, where it must report nothing.
class ReadBack : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        guitest::ensureGuiApplication();
        folder = fs::temp_directory_path() / ("orv-readback-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // A float CAF of stereo frames whose left channel is `left` (right: `right`, else silence).
    fs::path sound(const std::string& name, const std::vector<float>& left, const std::vector<float>& right = {}) {
        // Samples are interleaved as left, right pairs; where the right channel is shorter than
        // the left, the missing samples are silence.
        std::vector<float> stereo(2 * left.size());
        for (std::size_t i = 0; i < left.size(); ++i) {
            stereo[2 * i] = left[i];
            stereo[2 * i + 1] = i < right.size() ? right[i] : 0.0f;
        }
        const fs::path path = folder / name;
        // Only names ending in .wav get a WAV container with 24-bit PCM; every other name gets
        // float CAF.
        media::MediaWriter writer(path.string(), name.ends_with(".wav") ? media::ContainerFormat::wav : media::ContainerFormat::caf);
        media::AudioWriterSettings settings;
        settings.codec = name.ends_with(".wav") ? media::AudioCodec::pcm24 : media::AudioCodec::pcmFloat32;
        writer.addAudioInput(settings);
        writer.start();
        writer.appendAudio(stereo);
        writer.finish();
        return path;
    }
};

TEST_F(ReadBack, InspectsSoundFilesMoviesAndRotatedTracks) {
    // 24000 frames at 48 kHz read back as 0.5 s, and a sound-only file reports zero for every
    // picture field and an empty codec.
    const ExportCheck wav = ExportCheck::inspect(sound("mix.wav", std::vector<float>(24000, 0.1f)));
    EXPECT_FALSE(wav.hasVideo);
    EXPECT_EQ(wav.width, 0);
    EXPECT_EQ(wav.height, 0);
    EXPECT_EQ(wav.fps, 0);
    EXPECT_EQ(wav.videoDuration, 0);
    EXPECT_EQ(wav.codec, "");
    EXPECT_TRUE(wav.hasAudio);
    EXPECT_NEAR(wav.duration, 0.5, 1e-9);
    EXPECT_NEAR(wav.audioDuration, 0.5, 1e-9);

    Synthetic::VideoSpec spec;
    spec.width = 64;
    spec.height = 36;
    spec.frames = 6;
    // Six frames at 30 fps last 0.2 s, and each codec must read back as its four-character tag.
    for (const auto& [codec, tag] : {std::pair{media::VideoCodec::h264, "avc1"}, std::pair{media::VideoCodec::hevc, "hvc1"},
                                     std::pair{media::VideoCodec::prores422, "apcn"}}) {
        spec.codec = codec;
        const ExportCheck movie = ExportCheck::inspect(Synthetic::movie(spec, folder / "m.mov", true));
        EXPECT_EQ(movie.codec, tag);
        EXPECT_TRUE(movie.hasVideo && movie.hasAudio);
        EXPECT_EQ(movie.width, 64);
        EXPECT_EQ(movie.height, 36);
        EXPECT_NEAR(movie.fps, 30, 0.01);
        EXPECT_NEAR(movie.videoDuration, 0.2, 1e-9);
        EXPECT_NEAR(movie.duration, 0.2, 1e-3);
    }

    media::MediaWriter writer((folder / "portrait.mov").string(), media::ContainerFormat::mov);
    media::VideoWriterSettings video;
    video.width = 64;
    video.height = 36;
    // The picture is stored as 64 × 36 with a 90° turn, and inspect reports the size as displayed,
    // 36 × 64.
    video.transform = media::AffineTransform::rotationClockwise(90, 64, 36);
    writer.addVideoInput(video);
    writer.start();
    writer.appendVideo(media::PixelBuffer::make(64, 36), media::MediaTime::zero());
    writer.finish();
    const ExportCheck turned = ExportCheck::inspect(folder / "portrait.mov");
    EXPECT_EQ(turned.width, 36);
    EXPECT_EQ(turned.height, 64);

    const ExportCheck nothing = ExportCheck::inspect(folder / "missing.mp4");
    // A missing file inspects as a default ExportCheck instead of raising an error.
    EXPECT_EQ(nothing, ExportCheck{});
}

TEST_F(ReadBack, FlashTimeIsTheEarliestBrightestPicture) {
    Synthetic::VideoSpec spec;
    spec.width = 64;
    spec.height = 36;
    spec.frames = 12;
    spec.flashFrames = {7};
    // A flash on frame 7 at 30 fps is read back at 7/30 s.
    EXPECT_NEAR(*OrvSelfTest::flashTime(Synthetic::movie(spec, folder / "one.mp4", false)), 7 / 30.0, 1e-9);
    spec.flashFrames = {9, 4};
    // With flashes on frames 9 and 4, the earlier one wins even though it is listed second.
    EXPECT_NEAR(*OrvSelfTest::flashTime(Synthetic::movie(spec, folder / "two.mp4", false)), 4 / 30.0, 1e-9);
    // A file with no pictures gives no time.
    EXPECT_FALSE(OrvSelfTest::flashTime(sound("quiet.caf", std::vector<float>(100))));
}

TEST_F(ReadBack, BeepTimeFindsTheOnsetOfTheFirstLoudSound) {
    std::vector<float> atZero(1000, 0.0f);
    atZero[0] = 0.9f;
    // A loud first sample puts the onset at exactly 0.
    EXPECT_EQ(OrvSelfTest::beepTime(sound("zero.caf", atZero)), 0.0);

    // The left channel stays at 0.2 throughout while only the right channel is loud, and no onset
    // is found.
    EXPECT_FALSE(OrvSelfTest::beepTime(sound("right.caf", std::vector<float>(1000, 0.2f), std::vector<float>(1000, 0.9f))));

    std::vector<float> ramp(1000, 0.0f);
    for (int i = 480; i < 500; ++i) ramp[i] = 0.1f;  // 20 samples above 0.02 before the loud one
    ramp[500] = 0.5f;
    // The expected onset is sample 488, inside the quieter run that comes before sample 500, not
    // at the loud sample itself.
    EXPECT_DOUBLE_EQ(*OrvSelfTest::beepTime(sound("ramp.caf", ramp)), 488 / 48000.0);

    std::vector<float> burst(4800, 0.0f);
    const int k = 1000;
    for (int j = 0; j < 480; ++j)
        burst[k + j] = 0.8f * std::sin(static_cast<float>(2 * std::numbers::pi * 1000 * j / 48000.0));
    EXPECT_DOUBLE_EQ(*OrvSelfTest::beepTime(sound("burst.wav", burst)), (k + 1) / 48000.0);

    // A silent file or a missing file gives no time.
    EXPECT_FALSE(OrvSelfTest::beepTime(sound("silence.caf", std::vector<float>(1000))));
    EXPECT_FALSE(OrvSelfTest::beepTime(folder / "missing.wav"));
}

TEST_F(ReadBack, FrameColorReadsTheMiddlePixelAtAnExactTime) {
    Synthetic::VideoSpec spec;
    spec.width = 320;
    spec.height = 180;
    spec.frames = 10;
    spec.codec = media::VideoCodec::prores422HQ;
    // Frame 6 is (200, 0, 90); every other frame is green at 0.5, which reads back as about 128.
    spec.solid = [](int n) { return n == 6 ? RGBA{200 / 255.0, 0, 90 / 255.0, 1} : RGBA{0, 0.5, 0, 1}; };
    const fs::path movie = Synthetic::movie(spec, folder / "colors.mov", false);
    const auto six = OrvSelfTest::frameColor(movie, 6, 30);
    ASSERT_TRUE(six);
    EXPECT_NEAR((*six)[0], 200, 3);
    EXPECT_NEAR((*six)[1], 0, 3);
    EXPECT_NEAR((*six)[2], 90, 3);
    // The rate may be given as an int or as a double.
    const auto five = OrvSelfTest::frameColor(movie, 5, 30.0);
    ASSERT_TRUE(five);
    EXPECT_NEAR((*five)[1], 128, 3);
    // The frames run from 0 to 9, so frame 10 gives nothing.
    EXPECT_FALSE(OrvSelfTest::frameColor(movie, 10, 30));  // past the end
    EXPECT_FALSE(OrvSelfTest::frameColor(folder / "missing.mov", 0, 30));
}

}  // namespace
}  // namespace orv
