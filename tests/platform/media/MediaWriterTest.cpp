/*
 * Checks MediaWriter end to end. Each test writes a file, through writeNumberedMovie or the writer
 * directly, then reads it back with MediaAsset, VideoReader or decodeAudio and often checks it
 * again with ffprobe. The tests cover codec and colour tags for each codec and container pair, the
 * exactness of PCM, float and AAC sound, removal of the file on cancel or failure, rotation
 * matrices, letterboxing, RGB to YUV conversion, key-frame spacing, bit-rate modes, and appending
 * from two threads at once. A TempDir in each test keeps the files apart and deletes them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/media/Asset.h"
#include "platform/media/AudioDecode.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaWriter.h"
#include "platform/media/VideoReader.h"
#include "tests/H264Payload.h"
#include "tests/platform/media/MediaTestSupport.h"

using namespace orv::media;
namespace fs = std::filesystem;

namespace {

// One row per codec and container pair; codecName and tag are what both the asset reader and
// ffprobe must report for the picture track.
struct VideoCase {
    const char* name;
    VideoCodec codec;
    ContainerFormat container;
    const char* extension;
    const char* codecName;
    const char* tag;
};
// Gives gtest the case name in failure output and parameter listings instead of a byte dump.
void PrintTo(const VideoCase& c, std::ostream* out) { *out << c.name; }

class VideoCodecs : public ::testing::TestWithParam<VideoCase> {};

}  // namespace

TEST_P(VideoCodecs, ReadBackWithTagSizeRateDurationAndBT709) {
    const VideoCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file(std::string("movie.") + c.extension);
    NumberedMovie movie;
    movie.codec = c.codec;
    movie.container = c.container;
    movie.frames = 12;
    // 1001/30000 s per frame is 29.97 frames per second, which the nominal frame rate check
    // expects.
    movie.frameDuration = MediaTime(1001, 30000);
    movie.withSound = true;
    writeNumberedMovie(path, movie);

    auto asset = MediaAsset::open(path);
    const AssetTrack* video = asset->firstTrack(MediaType::video);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->codec, c.codecName);
    EXPECT_EQ(video->codecTag, c.tag);
    EXPECT_EQ(video->naturalWidth, 64);
    EXPECT_EQ(video->naturalHeight, 36);
    EXPECT_NEAR(video->nominalFrameRate, 29.97, 0.01);
    // == compares by value, so the stored duration may use a timescale other than 30000.
    EXPECT_TRUE(video->timeRange.duration == MediaTime(12 * 1001, 30000)) << video->timeRange.duration.description();
    EXPECT_EQ(video->colorTags, ColorTags{});  // BT.709 primaries, transfer and matrix
    EXPECT_FALSE(video->fullRange);

    const AssetTrack* sound = asset->firstTrack(MediaType::audio);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->sampleRate, 48000);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->codec, c.container == ContainerFormat::mov ? "pcm_s24le" : "aac");
    // Example: 12 × 1001 / 30000 = 0.4004 s, times 48000 = 19219.2, which rounds to 19219 frames,
    // the same rounding writeNumberedMovie uses for its tone.
    const std::int64_t expectedFrames = std::llround(12 * 1001 / 30000.0 * 48000);
    EXPECT_EQ(decodeAudio(path).frames, expectedFrames);

    VideoReader reader(path);
    for (int i = 0; i < 12; ++i) {
        auto frame = reader.nextFrame();
        ASSERT_TRUE(frame);
        // Frames must come back in order, each showing the index it was written with.
        EXPECT_EQ(frameNumber(frame->buffer), i);
    }

    // An independent reader agrees.
    const std::string probe = programOutput({"ffprobe", "-v", "quiet", "-select_streams", "v:0", "-show_entries",
                                             "stream=codec_tag_string,color_primaries,color_transfer,color_space",
                                             "-of", "default=noprint_wrappers=1", path});
    EXPECT_NE(probe.find(std::string("codec_tag_string=") + c.tag), std::string::npos) << probe;
    EXPECT_NE(probe.find("color_primaries=bt709"), std::string::npos) << probe;
    EXPECT_NE(probe.find("color_transfer=bt709"), std::string::npos) << probe;
    EXPECT_NE(probe.find("color_space=bt709"), std::string::npos) << probe;
}

INSTANTIATE_TEST_SUITE_P(
    Writer, VideoCodecs,
    ::testing::Values(VideoCase{"h264_mp4", VideoCodec::h264, ContainerFormat::mp4, "mp4", "h264", "avc1"},
                      VideoCase{"hevc_mp4", VideoCodec::hevc, ContainerFormat::mp4, "mp4", "hevc", "hvc1"},
                      VideoCase{"h264_mov", VideoCodec::h264, ContainerFormat::mov, "mov", "h264", "avc1"},
                      VideoCase{"prores422", VideoCodec::prores422, ContainerFormat::mov, "mov", "prores", "apcn"},
                      VideoCase{"prores422HQ", VideoCodec::prores422HQ, ContainerFormat::mov, "mov", "prores", "apch"},
                      VideoCase{"proresProxy", VideoCodec::prores422Proxy, ContainerFormat::mov, "mov", "prores", "apco"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

std::vector<float> tone(std::int64_t frames, double hz) {
    std::vector<float> samples(static_cast<std::size_t>(2 * frames));
    for (std::int64_t i = 0; i < frames; ++i) {
        // The left channel is twice as loud as the right, so swapped or merged channels would show
        // in the comparisons.
        samples[2 * i] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * i / 48000.0));
        samples[2 * i + 1] = static_cast<float>(0.25 * std::sin(2 * M_PI * hz * i / 48000.0));
    }
    return samples;
}

std::string writeSound(const TempDir& dir, const std::string& name, ContainerFormat container, AudioCodec codec,
                       const std::vector<float>& samples) {
    const std::string path = dir.file(name);
    MediaWriter writer(path, container);
    AudioWriterSettings settings;
    settings.codec = codec;
    writer.addAudioInput(settings);
    writer.start();
    // Uneven blocks, as a mixer hands them over.
    std::size_t offset = 0;
    // Block sizes in floats grow as 2000, 3000, 4500, 6750, 10124, …; the final multiplication by
    // 2 keeps each even, so every block holds whole stereo frames, and the last one is cut to what
    // remains.
    for (std::size_t block = 2 * 1000; offset < samples.size(); block = block * 3 / 4 * 2) {
        const std::size_t count = std::min(block, samples.size() - offset);
        writer.appendAudio(std::span<const float>(samples).subspan(offset, count));
        offset += count;
    }
    writer.finish();
    // EXPECT only records the failure, so the path is still returned and the caller's checks still
    // run.
    EXPECT_EQ(writer.status(), MediaWriter::Status::completed);
    return path;
}

}  // namespace

TEST(SoundWriter, WavIs24BitStereo48kHzAndSampleExact) {
    TempDir dir;
    const auto samples = tone(20000, 1000);
    const std::string path = writeSound(dir, "mix.wav", ContainerFormat::wav, AudioCodec::pcm24, samples);
    auto asset = MediaAsset::open(path);
    const AssetTrack* sound = asset->firstTrack(MediaType::audio);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->codec, "pcm_s24le");
    EXPECT_EQ(sound->sampleRate, 48000);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_TRUE(asset->duration() == MediaTime(20000, 48000)) << asset->duration().description();
    const DecodedAudio decoded = decodeAudio(path);
    ASSERT_EQ(decoded.frames, 20000);
    // 8388608 is 2^23, so the tolerance is one and a half steps of a 24-bit sample.
    for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_NEAR(decoded.samples[i], samples[i], 1.5 / 8388608.0) << i;
    const std::string layout = programOutput(
        {"ffprobe", "-v", "quiet", "-show_entries", "stream=channel_layout,bits_per_sample", "-of", "csv=p=0", path});
    EXPECT_NE(layout.find("stereo"), std::string::npos) << layout;
    EXPECT_NE(layout.find("24"), std::string::npos) << layout;
}

TEST(SoundWriter, PcmBeyondFullScaleIsClippedNotWrapped) {
    TempDir dir;
    // Two stereo frames; the first lies beyond full scale on both sides, so wrapping would give a
    // value of the wrong sign.
    const std::vector<float> loud = {1.5f, -1.5f, 0.5f, -0.5f};
    const DecodedAudio decoded = decodeAudio(writeSound(dir, "loud.wav", ContainerFormat::wav, AudioCodec::pcm24, loud));
    ASSERT_EQ(decoded.frames, 2);
    EXPECT_NEAR(decoded.samples[0], 1.0f, 1e-6);
    EXPECT_NEAR(decoded.samples[1], -1.0f, 1e-6);
}

TEST(SoundWriter, M4aIsAacWithExactlyTheSamplesWritten) {
    TempDir dir;
    const auto samples = tone(48000, 440);
    const std::string path = writeSound(dir, "mix.m4a", ContainerFormat::m4a, AudioCodec::aac, samples);
    auto asset = MediaAsset::open(path);
    const AssetTrack* sound = asset->firstTrack(MediaType::audio);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->codec, "aac");
    EXPECT_EQ(sound->codecTag, "mp4a");
    EXPECT_TRUE(sound->timeRange.duration == MediaTime(1, 1)) << sound->timeRange.duration.description();
    const DecodedAudio decoded = decodeAudio(path);
    ASSERT_EQ(decoded.frames, 48000);  // the encoder's priming is hidden
    // Lossy, but in phase: no shift of the 440 Hz tone.
    double error = 0, energy = 0;
    // The index runs over interleaved floats, so skipping 4800 at each end skips 2400 frames (50
    // ms) where the lossy coding is compared least fairly; the summed squared error must stay
    // under 1% of the signal energy.
    for (std::size_t i = 4800; i < samples.size() - 4800; ++i) {
        error += std::pow(decoded.samples[i] - samples[i], 2);
        energy += std::pow(samples[i], 2);
    }
    EXPECT_LT(error / energy, 0.01);
    // A range starting inside the file is sample-exact too.
    const DecodedAudio part = decodeAudio(path, 0.5, 0.1);
    ASSERT_EQ(part.frames, 4800);
    double partError = 0;
    for (std::int64_t i = 0; i < part.frames * 2; ++i) partError += std::pow(part.samples[i] - decoded.samples[48000 + i], 2);
    EXPECT_LT(partError / (4800 * 0.1), 1e-4);
}

TEST(SoundWriter, CafFloatRoundTripsExactly) {
    TempDir dir;
    const auto samples = tone(5000, 300);
    const DecodedAudio decoded = decodeAudio(writeSound(dir, "mix.caf", ContainerFormat::caf, AudioCodec::pcmFloat32, samples));
    // Float PCM must match element for element, with no tolerance.
    EXPECT_EQ(decoded.samples, samples);
}

TEST(SoundWriter, MonoSixteenBitPcmAndMonoAac) {
    TempDir dir;
    std::vector<float> mono(9000);
    // A sine of 0.05 radians per frame at half amplitude, 9000 frames long.
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * static_cast<float>(std::sin(i * 0.05));
    struct Case { const char* name; ContainerFormat container; AudioCodec codec; const char* codecName; double tolerance; };
    // The tolerance is one 16-bit step for PCM and 0.05 for AAC.
    for (const Case& c : {Case{"mono.mov", ContainerFormat::mov, AudioCodec::pcm16, "pcm_s16le", 1.0 / 32767},
                          Case{"mono.m4a", ContainerFormat::m4a, AudioCodec::aac, "aac", 0.05}}) {
        const std::string path = dir.file(c.name);
        {
            MediaWriter writer(path, c.container);
            AudioWriterSettings settings;
            settings.codec = c.codec;
            settings.channels = 1;
            settings.bitRate = 128000;
            writer.addAudioInput(settings);
            writer.start();
            writer.appendAudio(std::span<const float>(mono).first(4000));  // values are frames when mono
            writer.appendAudio(std::span<const float>(mono).subspan(4000));
            writer.finish();
        }
        auto asset = MediaAsset::open(path);
        const AssetTrack* sound = asset->firstTrack(MediaType::audio);
        ASSERT_TRUE(sound) << c.name;
        EXPECT_EQ(sound->codec, c.codecName);
        EXPECT_EQ(sound->channels, 1) << c.name;
        const DecodedAudio decoded = decodeAudio(path);  // mono comes back on both sides
        ASSERT_EQ(decoded.frames, 9000) << c.name;
        // Only frames 2000 to 6999 are compared, away from both ends, and both decoded channels
        // must be equal because mono is duplicated on the way back.
        for (std::size_t i = 2000; i < 7000; ++i) {
            ASSERT_NEAR(decoded.samples[2 * i], mono[i], c.tolerance) << c.name << " " << i;
            ASSERT_EQ(decoded.samples[2 * i], decoded.samples[2 * i + 1]);
        }
    }
    MediaWriter writer(dir.file("x.wav"), ContainerFormat::wav);
    AudioWriterSettings surround;
    surround.codec = AudioCodec::pcm24;
    surround.channels = 6;
    // Six channels are refused when the input is added, before any start.
    EXPECT_THROW(writer.addAudioInput(surround), MediaError);
}

TEST(SoundWriter, ContainersRefuseCodecsTheyCannotHold) {
    // Static queries that need no writer or file.
    EXPECT_FALSE(MediaWriter::containerAccepts(ContainerFormat::caf, AudioCodec::aac));
    EXPECT_FALSE(MediaWriter::containerAccepts(ContainerFormat::mp4, VideoCodec::prores422));
    EXPECT_FALSE(MediaWriter::containerAccepts(ContainerFormat::wav, AudioCodec::aac));
    EXPECT_TRUE(MediaWriter::containerAccepts(ContainerFormat::mov, AudioCodec::pcm24));
    TempDir dir;
    MediaWriter writer(dir.file("x.caf"), ContainerFormat::caf);
    try {
        // Default settings are refused by a CAF writer, and the error carries the code
        // unsupported.
        writer.addAudioInput(AudioWriterSettings{});
        FAIL();
    } catch (const MediaError& error) {
        EXPECT_EQ(error.code(), MediaError::Code::unsupported);
    }
}

TEST(MovieWriter, CancelAndFailureLeaveNoFile) {
    TempDir dir;
    const std::string path = dir.file("cancelled.mp4");
    {
        MediaWriter writer(path, ContainerFormat::mp4);
        VideoWriterSettings settings;
        settings.width = 64;
        settings.height = 36;
        writer.addVideoInput(settings);
        writer.start();
        writer.appendVideo(numberedFrame(0, 64, 36), MediaTime::zero());
        // The file exists as soon as writing has started, so the following check shows that cancel
        // removes it.
        EXPECT_TRUE(fs::exists(path));
        writer.cancel();
        EXPECT_EQ(writer.status(), MediaWriter::Status::cancelled);
        EXPECT_FALSE(fs::exists(path));
        // Once cancelled, the writer refuses further appends.
        EXPECT_THROW(writer.appendVideo(numberedFrame(1, 64, 36), MediaTime(1, 30)), MediaError);
    }
    {
        MediaWriter writer(path, ContainerFormat::mp4);
        VideoWriterSettings settings;
        settings.width = 64;
        settings.height = 36;
        writer.addVideoInput(settings);
        writer.start();
        writer.appendVideo(numberedFrame(0, 64, 36), MediaTime(1, 30));
        try {
            writer.appendVideo(numberedFrame(1, 64, 36), MediaTime(1, 30));  // time does not move on
            FAIL();
        } catch (const MediaError& error) {
            EXPECT_EQ(error.code(), MediaError::Code::encode);
        }
        // A failed append leaves the writer failed with a message; dropping it unfinished at the
        // end of the block removes the file, as the check after the block confirms.
        EXPECT_EQ(writer.status(), MediaWriter::Status::failed);
        EXPECT_FALSE(writer.errorMessage().empty());
    }  // dropped unfinished: deleted
    EXPECT_FALSE(fs::exists(path));
    // A folder that does not exist: the start fails with a write error and creates nothing.
    MediaWriter writer(dir.file("no/such/folder.mp4"), ContainerFormat::mp4);
    VideoWriterSettings settings;
    settings.width = 64;
    settings.height = 36;
    writer.addVideoInput(settings);
    try {
        writer.start();
        FAIL();
    } catch (const MediaError& error) {
        EXPECT_EQ(error.code(), MediaError::Code::write);
        EXPECT_NE(std::string(error.what()).find("folder.mp4"), std::string::npos);
    }
}

TEST(MovieWriter, DisplayMatrixRoundTripsAsThePreferredTransform) {
    TempDir dir;
    const std::string path = dir.file("portrait.mov");
    NumberedMovie movie;
    movie.container = ContainerFormat::mov;
    movie.frames = 3;
    // A clockwise quarter turn for a 64 × 36 picture.
    movie.transform = AffineTransform::rotationClockwise(90, 64, 36);
    writeNumberedMovie(path, movie);
    auto asset = MediaAsset::open(path);
    const AssetTrack* video = asset->firstTrack(MediaType::video);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->preferredTransform, movie.transform);
    EXPECT_EQ(video->preferredTransform.rotationDegreesClockwise(), 90);
    double width = 0, height = 0;
    video->preferredTransform.applyToSize(video->naturalWidth, video->naturalHeight, width, height);
    // Absolute values, because the transformed size may come out with a negative extent.
    EXPECT_EQ(std::abs(width), 36);
    EXPECT_EQ(std::abs(height), 64);
    // ffprobe reads the same turn (it states the counter-clockwise angle).
    const std::string probe = programOutput({"ffprobe", "-v", "quiet", "-select_streams", "v:0", "-show_entries",
                                             "stream_side_data=rotation", "-of", "csv=p=0", path});
    // ffprobe states the clockwise 90° turn as −90.
    EXPECT_NE(probe.find("-90"), std::string::npos) << probe;
}

TEST(MovieWriter, RotationWrittenByTheFFmpegToolIsRead) {
    TempDir dir;
    const std::string source = dir.file("plain.mp4");
    writeNumberedMovie(source, NumberedMovie{});
    const std::string rotated = dir.file("rotated.mp4");
    // The tool's "rotate" tag counts counter-clockwise: 90 stores the matrix of a clockwise 270° turn.
    ASSERT_EQ(runProgram({"ffmpeg", "-v", "quiet", "-i", source, "-c", "copy", "-metadata:s:v:0", "rotate=90", rotated}), 0);
    auto asset = MediaAsset::open(rotated);
    const AssetTrack* video = asset->firstTrack(MediaType::video);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->preferredTransform.rotationDegreesClockwise(), 270);
    const AffineTransform expected = AffineTransform::rotationClockwise(270, 64, 36);
    // Only the four linear entries are compared here, unlike the full equality of the transform in
    // the previous test.
    EXPECT_EQ(video->preferredTransform.a, expected.a);
    EXPECT_EQ(video->preferredTransform.b, expected.b);
    EXPECT_EQ(video->preferredTransform.c, expected.c);
    EXPECT_EQ(video->preferredTransform.d, expected.d);
}

TEST(MovieWriter, FramesOfAnotherSizeAreFittedKeepingTheirAspect) {
    TempDir dir;
    const std::string path = dir.file("fitted.mov");
    MediaWriter writer(path, ContainerFormat::mov);
    VideoWriterSettings settings;
    settings.width = 64;
    settings.height = 64;
    settings.allowFrameReordering = false;
    writer.addVideoInput(settings);
    writer.start();
    // A 128 × 64 picture fitted into 64 × 64 becomes 64 × 32, leaving 16-row bars: rows 0 to 15
    // black, 16 to 47 the picture, 48 to 63 black, sampled at rows 4, 32 and 60.
    PixelBuffer white = PixelBuffer::make(128, 64);
    std::fill(white.data(), white.data() + white.byteCount(), 255);
    writer.appendVideo(white, MediaTime::zero());
    writer.finish();
    VideoReader reader(path);
    auto frame = reader.frameAt(MediaTime::zero());
    ASSERT_TRUE(frame);
    EXPECT_LT(frame->buffer.row(4)[4 * 32 + 1], 20);   // black bar above
    EXPECT_GT(frame->buffer.row(32)[4 * 32 + 1], 235); // the picture in the middle
    EXPECT_LT(frame->buffer.row(60)[4 * 32 + 1], 20);  // black bar below
}

TEST(MovieWriter, CanEncodeAnswersForSizesTheEncodersRefuse) {
    EXPECT_TRUE(MediaWriter::canEncode(VideoCodec::h264, 64, 64));
    // An odd width and a zero width are both refused for H.264.
    EXPECT_FALSE(MediaWriter::canEncode(VideoCodec::h264, 63, 64));
    EXPECT_FALSE(MediaWriter::canEncode(VideoCodec::h264, 0, 64));
    EXPECT_TRUE(MediaWriter::canEncode(VideoCodec::prores422, 64, 36));
}

// The writer's own RGB to 4:2:0 conversion (same size, H.264 and HEVC) and
// swscale's (another size, letterboxed) both read back as the colours given,
// through a converter ahead of the append as through the plain append.
TEST(MovieWriter, ColoursSurviveTheConversionToYUV420) {
    TempDir dir;
    // Six colour bands across the width, including white, black and a mixed colour.
    const int colours[6][3] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {255, 255, 255}, {0, 0, 0}, {128, 90, 40}};
    for (int width : {96, 48}) {  // 48 wide: fitted into the 96 × 16 picture on black
        for (PixelFormat format : {PixelFormat::bgra8, PixelFormat::rgba8}) {
            const std::string path = dir.file("colours.mp4");
            MediaWriter writer(path, ContainerFormat::mp4);
            VideoWriterSettings settings;
            settings.width = 96;
            settings.height = 16;
            settings.bitRate = 8000000;
            writer.addVideoInput(settings);
            writer.start();
            PixelBuffer picture = PixelBuffer::make(width, 16, format);
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    // x · 6 / width picks the band, 0 to 5.
                    const int* c = colours[x * 6 / picture.width];
                    std::uint8_t* p = picture.row(y) + 4 * x;
                    // Red goes to byte 0 in RGBA and byte 2 in BGRA, blue the other way round, so
                    // both layouts carry the same colours.
                    p[format == PixelFormat::rgba8 ? 0 : 2] = static_cast<std::uint8_t>(c[0]);
                    p[1] = static_cast<std::uint8_t>(c[1]);
                    p[format == PixelFormat::rgba8 ? 2 : 0] = static_cast<std::uint8_t>(c[2]);
                    p[3] = 255;
                }
            writer.appendVideo(picture, MediaTime(0, 30));
            // The second frame is converted by the writer's own converter before the append; both
            // frames must decode to the same colours.
            writer.appendVideo(writer.videoConverter()->convert(picture), MediaTime(1, 30));
            writer.finish();
            VideoReader reader(path);
            for (int frameIndex = 0; frameIndex < 2; ++frameIndex) {
                auto frame = reader.nextFrame();
                ASSERT_TRUE(frame);
                // The 48-wide picture is centred in the 96-wide frame, covering x 24 to 71.
                // Samples sit at the centre of each band: with span 48 and band 2, x = 24 + 16 + 4
                // = 44.
                const int y = 8, left = width == 96 ? 0 : 24, span = width == 96 ? 96 : 48;
                for (int i = 0; i < 6; ++i) {
                    const std::uint8_t* p = frame->buffer.row(y) + 4 * (left + span * i / 6 + span / 12);
                    // Decoded frames are read as BGRA (byte 2 red, byte 0 blue), within 6 levels
                    // of each value given.
                    EXPECT_NEAR(p[2], colours[i][0], 6) << width << " colour " << i;
                    EXPECT_NEAR(p[1], colours[i][1], 6) << width << " colour " << i;
                    EXPECT_NEAR(p[0], colours[i][2], 6) << width << " colour " << i;
                }
                // Row 1 at x 4 lies in the left bar, which must stay black.
                if (width == 48) EXPECT_LE(frame->buffer.row(1)[4 * 4 + 1], 4) << "black bars";
            }
        }
    }
}

TEST(MovieWriter, KeyFramesComeAtLeastEveryInterval) {
    TempDir dir;
    for (VideoCodec codec : {VideoCodec::h264, VideoCodec::hevc}) {
        const std::string path = dir.file(codec == VideoCodec::h264 ? "gop.mp4" : "gop-hevc.mp4");
        NumberedMovie movie;
        movie.codec = codec;
        movie.frames = 45;
        movie.keyFrameInterval = 10;
        writeNumberedMovie(path, movie);
        const std::string flags = programOutput({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                 "frame=key_frame", "-of", "csv=p=0", path});
        std::vector<int> keys;
        int index = 0;
        // Each output line is one frame's key flag in order; index counts lines and the loop stops
        // after the last newline.
        for (std::size_t at = 0; at < flags.size(); at = flags.find('\n', at) + 1, ++index) {
            if (flags[at] == '1') keys.push_back(index);
            if (flags.find('\n', at) == std::string::npos) break;
        }
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys.front(), 0);
        // 45 is added as an end marker so the run from the last key frame to the end of the movie
        // is held to 10 frames too.
        keys.push_back(45);
        for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_LE(keys[i] - keys[i - 1], 10) << flags;
    }
}

// Asked for constant bit rate, a flat picture still weighs the full rate
// (filler where the encoder needs fewer bits) and reads back frame for frame;
// by default (exports) the encoder keeps to what the picture needs.
TEST(MovieWriter, ConstantBitRateSpendsTheWholeRateOnASimplePicture) {
    TempDir dir;
    for (bool constant : {true, false}) {
        SCOPED_TRACE(constant ? "constant" : "average");
        const std::string path = dir.file(constant ? "cbr.mp4" : "abr.mp4");
        NumberedMovie movie;
        movie.width = 320;
        movie.height = 180;
        movie.frames = 60;
        movie.keyFrameInterval = 30;
        movie.bitRate = 3'000'000;
        movie.constantBitRate = constant;
        writeNumberedMovie(path, movie);
        // ffprobe reports the stream's bit rate in bits per second.
        const double bitRate = std::stod(programOutput({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                                        "-show_entries", "stream=bit_rate", "-of", "csv=p=0", path}));
        if (constant) {
            // Constant rate must land within 10% of 3 Mbit/s; average rate on this flat picture
            // must stay under half of it.
            EXPECT_NEAR(bitRate, 3e6, 0.1 * 3e6);
        } else {
            EXPECT_LT(bitRate, 0.5 * 3e6);
        }
        VideoReader reader(path);
        int index = 0;
        while (auto frame = reader.nextFrame()) EXPECT_EQ(frameNumber(frame->buffer), index++);
        EXPECT_EQ(index, 60);
    }
}

// Capped, the encoder is given a one-second buffer at the rate and no
// padding (its own settings, which x264 writes into the stream, say so);
// a picture that needs far more (noise) stays within what that buffer
// allows in every second and carries no filler. An average rate alone sets
// no buffer.
TEST(MovieWriter, CappedBitRateHoldsEverySecondWithoutPadding) {
    TempDir dir;
    constexpr std::int64_t rate = 1'000'000;
    for (bool capped : {true, false}) {
        SCOPED_TRACE(capped ? "capped" : "average");
        const std::string path = dir.file(capped ? "capped.mp4" : "average.mp4");
        {
            MediaWriter writer(path, ContainerFormat::mp4);
            VideoWriterSettings video;
            video.width = 320;
            video.height = 180;
            video.bitRate = rate;
            video.capBitRate = capped;
            video.keyFrameInterval = 30;
            writer.addVideoInput(video);
            writer.start();
            std::uint32_t seed = 1;
            for (int i = 0; i < 90; ++i) {
                PixelBuffer noise = PixelBuffer::make(320, 180);
                for (int y = 0; y < 180; ++y) {
                    std::uint8_t* row = noise.row(y);
                    for (int x = 0; x < 320 * 4; ++x) {
                        seed = seed * 1664525u + 1013904223u;
                        // A fixed seed makes the noise, and so the packet sizes, the same on every
                        // run; each colour byte takes the generator's top byte and alpha stays
                        // 255.
                        row[x] = x % 4 == 3 ? 255 : static_cast<std::uint8_t>(seed >> 24);
                    }
                }
                writer.appendVideo(noise, MediaTime(i, 30));
            }
            writer.finish();
        }
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // x264's settings string in the stream gives vbv values in kbit/s, so 1000 and 1000 mean
        // the 1,000,000 rate with a buffer of one second.
        const bool buffered = bytes.find(" vbv_maxrate=1000 vbv_bufsize=1000 ") != std::string::npos;
        EXPECT_EQ(buffered, capped);
        if (!capped) continue;
        EXPECT_NE(bytes.find(" nal_hrd=none filler=0 "), std::string::npos);
        // Packet sizes in decoding order, summed per 30 frames (one second):
        // at most the buffer and one second of the rate.
        std::istringstream sizes(programOutput({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                "packet=size", "-of", "csv=p=0", path}));
        std::vector<double> secondRates(3, 0.0);
        int packet = 0;
        // Packets 0 to 29 go to second 0, 30 to 59 to second 1, and the rest to second 2; min
        // keeps any extra packets in the last slot.
        for (std::int64_t size = 0; sizes >> size; ++packet) secondRates[std::min(packet / 30, 2)] += size * 8.0;
        ASSERT_EQ(packet, 90);
        // The limit is the one-second buffer plus one second of the rate: 2 × 1,000,000 bits.
        for (double secondRate : secondRates) EXPECT_LE(secondRate, 2.0 * rate);
        const orv::testing::H264Bytes payload = orv::testing::h264Bytes(path, dir.path());
        EXPECT_GT(payload.pictures, 0u);
        EXPECT_EQ(payload.all, payload.pictures);
    }
}

TEST(MovieWriter, PictureAndSoundAppendedFromTwoThreadsAtOnce) {
    TempDir dir;
    const std::string path = dir.file("both.mp4");
    MediaWriter writer(path, ContainerFormat::mp4);
    VideoWriterSettings video;
    video.width = 64;
    video.height = 36;
    video.frameDuration = MediaTime(1, 25);
    video.keyFrameInterval = 50;
    writer.addVideoInput(video);
    writer.addAudioInput(AudioWriterSettings{});
    writer.start();
    std::thread pictures([&] {
        // i % 64 keeps the index within what a numbered frame can show, though only 0 to 49 occur
        // here.
        for (int i = 0; i < 50; ++i) writer.appendVideo(numberedFrame(i % 64, 64, 36), MediaTime(i, 25));
    });
    std::thread sound([&] {
        const auto samples = tone(96000, 220);
        // 96000 frames is 2 s at 48 kHz, appended in blocks of 4800 frames (9600 floats).
        for (std::size_t offset = 0; offset < samples.size(); offset += 2 * 4800)
            writer.appendAudio(std::span<const float>(samples).subspan(offset, std::min<std::size_t>(2 * 4800, samples.size() - offset)));
    });
    pictures.join();
    sound.join();
    writer.finish();
    auto asset = MediaAsset::open(path);
    // 50 frames of 1/25 s make 2 s, matching the 2 s of sound.
    EXPECT_TRUE(asset->firstTrack(MediaType::video)->timeRange.duration == MediaTime(2, 1));
    EXPECT_TRUE(asset->firstTrack(MediaType::audio)->timeRange.duration == MediaTime(2, 1));
    EXPECT_EQ(decodeAudio(path).frames, 96000);
    VideoReader reader(path);
    // The last frame, written at 49/25, must be found at that time.
    EXPECT_EQ(frameNumber(reader.frameAt(MediaTime(49, 25))->buffer), 49);
}
