/*
 * Checks the CAF float writers and ranged decoding. Files from writeCAFFloat and CAFFloatWriter
 * must decode back to the very same samples, and a write in blocks must match one whole write byte
 * for byte. Write failures must surface as MediaError with code write and the file's name in the
 * message. Ranges from decodeAudio must be sample exact, with silence before the start and
 * clipping at the end. Missing, junk or cut-off inputs must throw MediaErrors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "platform/media/AudioDecode.h"
#include "platform/media/AudioFileWriter.h"
#include "platform/media/MediaError.h"
#include "tests/FailingWrites.h"
#include "tests/platform/media/MediaTestSupport.h"

using namespace orv::media;
namespace fs = std::filesystem;

namespace {

// Left repeats every 1000 frames and right every 777, so swapped sides or shifted frames show as
// mismatches; frame 0 is zero on both sides.
std::vector<float> stereoRamp(std::int64_t frames) {
    std::vector<float> samples(static_cast<std::size_t>(2 * frames));
    for (std::int64_t i = 0; i < frames; ++i) {
        samples[2 * i] = static_cast<float>(i % 1000) / 1000.0f;
        samples[2 * i + 1] = -static_cast<float>(i % 777) / 777.0f;
    }
    return samples;
}

}  // namespace

TEST(WriteCAFFloat, ReadsBackSampleExactAndWritesNothingElse) {
    TempDir dir;
    // 123 frames past a whole second, so the count has a tail that is not a round number.
    const auto samples = stereoRamp(48000 + 123);
    const std::string path = dir.file("stem.caf");
    writeCAFFloat(path, samples);
    const DecodedAudio decoded = decodeAudio(path);
    ASSERT_EQ(decoded.frames, 48123);
    EXPECT_EQ(decoded.samples, samples);
    EXPECT_EQ(countFiles(dir.path()), 1);  // no temporary file left beside it
}

TEST(WriteCAFFloat, EmptyMixWritesAFileWithNoFrames) {
    TempDir dir;
    const std::string path = dir.file("empty.caf");
    // An empty span still creates a file, and that file decodes to zero frames.
    writeCAFFloat(path, {});
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(decodeAudio(path).frames, 0);
}

TEST(WriteCAFFloat, AFailureThrowsWriteNamingTheFile) {
    TempDir dir;
    // The folder does not exist, so the file cannot be created.
    const std::string path = dir.file("missing-folder/stem.caf");
    try {
        writeCAFFloat(path, stereoRamp(10));
        FAIL() << "expected an error";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.code(), MediaError::Code::write);
        EXPECT_NE(std::string(error.what()).find("stem.caf"), std::string::npos);
    }
}

// Block after block, in blocks of any size (an odd one, one of many packets,
// empty ones): the same file byte for byte as one whole write.
TEST(CAFFloatWriter, BlocksMakeTheSameFileAsOneWrite) {
    TempDir dir;
    const auto samples = stereoRamp(3 * 32768 + 4801);
    const std::string whole = dir.file("whole.caf"), blocks = dir.file("blocks.caf");
    writeCAFFloat(whole, samples);
    CAFFloatWriter writer(blocks);
    const std::span<const float> all(samples);
    std::size_t at = 0;
    // These appends take 1 + 0 + 4799 + 70000 = 74800 frames, and the last append takes the
    // remaining 28305; each subspan is twice the frame count because samples are interleaved.
    for (const std::size_t frames : {std::size_t{1}, std::size_t{0}, std::size_t{4799}, std::size_t{70000}}) {
        writer.append(all.subspan(at, 2 * frames));
        at += 2 * frames;
    }
    writer.append(all.subspan(at));
    EXPECT_EQ(writer.frames(), 3 * 32768 + 4801);
    writer.finish();
    std::ifstream a(whole, std::ios::binary), b(blocks, std::ios::binary);
    const std::string wholeBytes{std::istreambuf_iterator<char>(a), {}}, blockBytes{std::istreambuf_iterator<char>(b), {}};
    // Comparing sizes first gives a readable failure; the full comparison sits in EXPECT_TRUE so a
    // mismatch does not print both files.
    EXPECT_EQ(wholeBytes.size(), blockBytes.size());
    EXPECT_TRUE(wholeBytes == blockBytes);
    EXPECT_EQ(decodeAudio(blocks).samples, samples);
}

// A disk that fills up mid-way fails the append that crosses it (not only
// the finish), so a long render stops at once.
TEST(CAFFloatWriter, AFullDiskFailsTheAppendThatCrossesIt) {
    TempDir dir;
    const std::string path = dir.file("full.caf");
    CAFFloatWriter writer(path);
    const auto block = stereoRamp(48000);  // 384 000 bytes
    orv::testing::WriteLimit limit(1'000'000);
    int appended = 0;
    try {
        for (; appended < 10; ++appended) writer.append(block);
        FAIL() << "ten blocks written past the limit";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.code(), MediaError::Code::write);
        EXPECT_NE(std::string(error.what()).find("full.caf"), std::string::npos);
    }
    // Two blocks are 768 000 bytes and three are 1 152 000, so the limit falls within the third
    // block; no more than three appends may return before the error.
    EXPECT_LE(appended, 3);
}

TEST(DecodeAudio, RangeIsSampleExact) {
    TempDir dir;
    const auto samples = stereoRamp(96000);
    const std::string path = dir.file("ramp.caf");
    writeCAFFloat(path, samples);
    // 0.5 s is frame 24000 and 0.25 s is 12000 frames.
    const DecodedAudio part = decodeAudio(path, 0.5, 0.25);
    ASSERT_EQ(part.frames, 12000);
    for (std::int64_t i = 0; i < part.frames; ++i) {
        ASSERT_EQ(part.samples[2 * i], samples[2 * (24000 + i)]) << i;
        ASSERT_EQ(part.samples[2 * i + 1], samples[2 * (24000 + i) + 1]) << i;
    }
    // A range past the end gives what exists; before the start, silence first.
    EXPECT_EQ(decodeAudio(path, 1.9, 1.0).frames, 4800);
    const DecodedAudio early = decodeAudio(path, -0.01, 0.02);
    ASSERT_EQ(early.frames, 960);
    EXPECT_EQ(early.samples[0], 0.0f);
    // 10 ms of silence is 480 frames, so output frame 481 holds file frame 1, whose left value
    // (0.001) is not zero, unlike frame 0.
    EXPECT_EQ(early.samples[2 * 480 + 2], samples[2]);
}

TEST(DecodeAudio, MissingFileAndFileWithoutSoundAreTypedErrors) {
    TempDir dir;
    try {
        decodeAudio(dir.file("nothing.wav"));
        FAIL();
    } catch (const MediaError& error) {
        EXPECT_EQ(error.code(), MediaError::Code::cannotOpen);
        EXPECT_NE(std::string(error.what()).find("\"nothing.wav\""), std::string::npos);
    }
    const std::string junk = dir.file("junk.wav");
    std::ofstream(junk) << "this is not a sound file at all";
    // Junk must only throw a MediaError; its code is not checked.
    EXPECT_THROW(decodeAudio(junk), MediaError);
}

TEST(DecodeAudio, MovieSoundThatEndsBeforeItsStatedEndIsAnError) {
    // Movies with their index at the front (PCM in MOV, AAC in MP4), cut off
    // at 60 % of their bytes: the container still states the whole length.
    TempDir dir;
    for (const auto& [name, codec] : {std::pair<std::string, std::string>{"cut.mov", "pcm_s16le"}, {"cut.mp4", "aac"}}) {
        const std::string path = dir.file(name);
        ASSERT_EQ(runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "testsrc2=size=64x36:rate=30:duration=4", "-f", "lavfi", "-i", "sine=f=440:r=48000:d=4",
                              "-c:v", "libx264", "-c:a", codec, "-movflags", "+faststart", path}),
                  0);
        // Four seconds at 48 kHz is 192000 frames.
        EXPECT_NEAR(static_cast<double>(decodeAudio(path).frames), 4 * 48000, 1024) << name;
        EXPECT_EQ(decodeAudio(path, 1.0, 0.5).frames, 24000) << name;

        fs::resize_file(path, fs::file_size(path) * 6 / 10);
        try {
            decodeAudio(path);
            FAIL() << name << ": a cut-off movie must not read as a short one";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.code(), MediaError::Code::decode) << name;
            EXPECT_NE(std::string(error.what()).find("\"" + name + "\""), std::string::npos) << error.what();
        }
        // A range that falls in the cut-off part throws, while a range in the part that is left
        // still gives its 24000 frames.
        EXPECT_THROW(decodeAudio(path, 3.0, 0.5), MediaError) << name << ": a range in the missing part";
        EXPECT_EQ(decodeAudio(path, 0.5, 0.5).frames, 24000) << name << ": a range in what is left still reads";
    }
}
