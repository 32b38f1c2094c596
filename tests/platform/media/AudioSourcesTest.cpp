/*
 * Checks that decodeAudio turns sound files of several formats, rates and channel layouts into
 * interleaved stereo at 48 kHz, and that AudioReader seeks and reads exact frames. Each test has
 * the ffmpeg tool build its input from a lavfi filter graph in a TempDir through makeSound. It
 * then checks frame counts and sample values in the result. Frame i sits at indices 2i (left) and
 * 2i+1 (right).
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/media/AudioDecode.h"
#include "platform/media/AudioReader.h"
#include "tests/platform/media/MediaTestSupport.h"

using namespace orv::media;

namespace {

// A sound file made by the ffmpeg tool from a filter graph.
std::string makeSound(const TempDir& dir, const std::string& name, const std::string& graph, const std::vector<std::string>& codec = {}) {
    const std::string path = dir.file(name);
    std::vector<std::string> arguments = {"ffmpeg", "-v", "quiet", "-f", "lavfi", "-i", graph};
    // Codec options go after the input and before the output path, so ffmpeg applies them to the
    // file it writes.
    arguments.insert(arguments.end(), codec.begin(), codec.end());
    arguments.push_back(path);
    // A nonzero exit is only recorded as a failure and the path is still returned, so the caller's
    // decode then fails too.
    EXPECT_EQ(runProgram(arguments), 0) << name;
    return path;
}

}  // namespace

TEST(DecodeAudio, MonoIsDuplicatedToBothSides) {
    TempDir dir;
    const std::string path = makeSound(dir, "mono.wav", "sine=frequency=440:sample_rate=48000:duration=1");
    const DecodedAudio decoded = decodeAudio(path);
    ASSERT_EQ(decoded.frames, 48000);
    float loudest = 0;
    for (std::int64_t i = 0; i < decoded.frames; ++i) {
        // Every frame must carry the same value on both sides, not just most of them.
        ASSERT_EQ(decoded.samples[2 * i], decoded.samples[2 * i + 1]) << i;
        loudest = std::max(loudest, std::abs(decoded.samples[2 * i]));
    }
    EXPECT_NEAR(loudest, 0.125f, 0.01f);  // the tool's sine is at 1/8 of full scale, unchanged
}

TEST(DecodeAudio, OtherRatesBecome48kHzInTime) {
    TempDir dir;
    // One second at 44.1 kHz with a click at 0.5 s.
    const std::string path = makeSound(dir, "click.wav",
                                       "aevalsrc=exprs='if(eq(n\\,22050)\\,0.9\\,0)':sample_rate=44100:duration=1:channel_layout=stereo");
    const DecodedAudio decoded = decodeAudio(path);
    ASSERT_EQ(decoded.frames, 48000);
    std::int64_t peak = 0;
    // The strict comparison keeps the first frame of largest magnitude, judged on the left channel
    // only.
    for (std::int64_t i = 0; i < decoded.frames; ++i)
        if (std::abs(decoded.samples[2 * i]) > std::abs(decoded.samples[2 * peak])) peak = i;
    // The click is at input sample 22050 of 44100 per second, which is 0.5 s and so frame 24000 at
    // 48 kHz.
    EXPECT_NEAR(static_cast<double>(peak), 24000.0, 2.0);
}

TEST(DecodeAudio, SurroundIsMixedDownToStereo) {
    TempDir dir;
    const std::string path = makeSound(dir, "surround.wav",
                                       "sine=frequency=300:sample_rate=48000:duration=0.5,aformat=channel_layouts=5.1");
    AudioReader reader(path);
    // The reader still reports the six source channels, while the decode below yields two.
    EXPECT_EQ(reader.sourceChannels(), 6);
    const DecodedAudio decoded = decodeAudio(path);
    ASSERT_EQ(decoded.frames, 24000);
    float left = 0, right = 0;
    for (std::int64_t i = 0; i < decoded.frames; ++i) {
        left = std::max(left, std::abs(decoded.samples[2 * i]));
        right = std::max(right, std::abs(decoded.samples[2 * i + 1]));
    }
    // Both sides only need to carry audible sound, not any exact mix level.
    EXPECT_GT(left, 0.01f);
    EXPECT_GT(right, 0.01f);
}

TEST(DecodeAudio, CompressedFormatsGiveTheirWholeLength) {
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> codec;
    };
    for (const Case& c : {Case{"tone.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}}, Case{"tone.m4a", {"-c:a", "aac"}},
                          Case{"tone.aiff", {}}, Case{"tone.caf", {"-c:a", "pcm_s16le"}}}) {
        const std::string path = makeSound(dir, c.name, "sine=frequency=440:sample_rate=48000:duration=2", c.codec);
        const DecodedAudio decoded = decodeAudio(path);
        // Two seconds at 48 kHz is 96000 frames.
        EXPECT_NEAR(static_cast<double>(decoded.frames), 96000.0, 1200.0) << c.name;  // MP3 may pad a frame
        // A range from the middle matches the whole decode there.
        const DecodedAudio part = decodeAudio(path, 1.0, 0.25);
        ASSERT_EQ(part.frames, 12000) << c.name;
        double difference = 0;
        // A start of 1.0 s is frame 48000, which is interleaved index 96000 in the whole decode,
        // and 0.25 s is 12000 frames.
        for (std::int64_t i = 0; i < 2 * part.frames; ++i) difference = std::max(difference, double(std::abs(part.samples[i] - decoded.samples[96000 + i])));
        EXPECT_LT(difference, 1e-3) << c.name;
    }
}

TEST(AudioReader, ReadsOnAfterSeeksInBothDirections) {
    TempDir dir;
    // Each frame's value is n/96000, so a read shows by its values which frame it started at.
    const std::string path = makeSound(dir, "ramp.wav", "aevalsrc=exprs='n/96000':sample_rate=48000:duration=2", {"-c:a", "pcm_f32le"});
    AudioReader reader(path);
    EXPECT_EQ(reader.durationFrames(), 96000);
    std::vector<float> buffer(2 * 100);
    // The starts seek forward, far back, a little forward, to 50 frames before the end (which
    // yields only 50 frames), and back to zero.
    for (std::int64_t start : {50000, 1000, 1100, 95950, 0}) {
        reader.seek(start);
        EXPECT_EQ(reader.position(), start);
        const std::int64_t got = reader.read(buffer.data(), 100);
        ASSERT_EQ(got, std::min<std::int64_t>(100, 96000 - start));
        for (std::int64_t i = 0; i < got; ++i) ASSERT_NEAR(buffer[2 * i], (start + i) / 96000.0, 1e-6) << start;
    }
    // Seeking exactly to the end is allowed and then reads nothing.
    reader.seek(96000);
    EXPECT_EQ(reader.read(buffer.data(), 100), 0);
}
