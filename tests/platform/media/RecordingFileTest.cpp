// Recording files (PCM CAF written as sound arrives) and the sound converter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "tests/FailingWrites.h"
#include "tests/platform/media/MediaTestSupport.h"
#include "platform/media/AudioDecode.h"
#include "platform/media/AudioReader.h"
#include "platform/media/MediaError.h"
#include "platform/media/RecordingFile.h"
#include "platform/media/SoundResampler.h"

namespace orv::media {
namespace {

// Views the vector's elements as raw bytes without copying them, so the span borrows the vector's
// storage and must not outlive it.
template <typename T>
std::span<const std::byte> bytesOf(const std::vector<T>& values) {
    return std::as_bytes(std::span(values));
}

// Values step by 37 and wrap into -10000..9999: i = 0 gives -10000 and i = 1 gives -9963. The
// unsigned result is reduced modulo 2^16 by the int16 cast, so neighbouring samples differ and a
// misplaced sample shows in a comparison.
std::vector<std::int16_t> ramp(int frames, int channels) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames * channels));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
    return samples;
}

// Each case writes half-scale sine samples in its own sample format, so the int conversions stay
// in range, then checks that the reader reports the source rate and channels while counting
// duration at 48 kHz. For example, 8000 frames at 16000 Hz read as 8000 × 48000 / 16000 = 24000
// frames.
TEST(RecordingFile, KeepsTheInputsOwnFormat) {
    TempDir dir;
    struct Case {
        PCMFormat format;
        int frames;
    };
    const Case cases[] = {
        {{44100, 1, SampleFormat::int16}, 44100},
        {{48000, 2, SampleFormat::float32}, 30000},
        {{16000, 2, SampleFormat::int32}, 8000},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("take-" + std::to_string(c.format.sampleRate) + ".caf");
        // Holds whole frames only, for example 30000 frames × 2 channels × 4 bytes = 240000 bytes,
        // so the write loop below always ends on an exact frame boundary.
        std::vector<std::byte> bytes(static_cast<std::size_t>(c.frames * c.format.bytesPerFrame()));
        for (int i = 0; i < c.frames * c.format.channels; ++i) {
            const double value = 0.5 * std::sin(i * 0.01);
            // Samples are interleaved, so sample i starts at i × bytesPerSample whatever channel
            // it belongs to.
            const auto at = static_cast<std::size_t>(i * c.format.bytesPerSample());
            if (c.format.sampleFormat == SampleFormat::int16) {
                const auto v = static_cast<std::int16_t>(value * 32767);
                std::memcpy(&bytes[at], &v, 2);
            } else if (c.format.sampleFormat == SampleFormat::int32) {
                const auto v = static_cast<std::int32_t>(value * 2147483647.0);
                std::memcpy(&bytes[at], &v, 4);
            } else {
                const auto v = static_cast<float>(value);
                std::memcpy(&bytes[at], &v, 4);
            }
        }
        auto file = RecordingFile::createNew(path, c.format);
        ASSERT_NE(file, nullptr);
        // In uneven buffers, as a device delivers them.
        std::size_t at = 0;
        // Chunk sizes in frames run 1000, 3001, 1085, 3256 and so on. They are never zero, so the
        // loop always advances.
        for (std::size_t size = 1000; at < bytes.size(); size = size * 3 % 7919 + 1) {
            // Clamps the last chunk to the frames that remain. Because the buffer holds whole
            // frames, this lands exactly on bytes.size().
            const std::size_t frames = std::min<std::size_t>(size, (bytes.size() - at) / c.format.bytesPerFrame());
            file->write(std::span(bytes).subspan(at, frames * c.format.bytesPerFrame()));
            at += frames * c.format.bytesPerFrame();
        }
        EXPECT_EQ(file->frames(), c.frames);
        file->finish();

        AudioReader reader(path);
        EXPECT_EQ(reader.sourceSampleRate(), c.format.sampleRate);
        EXPECT_EQ(reader.sourceChannels(), c.format.channels);
        // Duration is counted at 48 kHz: 44100 frames at 44100 Hz give 48000, and 30000 frames at
        // 48000 Hz stay 30000.
        EXPECT_EQ(reader.durationFrames(), std::llround(c.frames * 48000.0 / c.format.sampleRate));
    }
}

// Without finish(), the decoder must take the data to run to the end of the file.
TEST(RecordingFile, IsReadableWhileItGrows) {
    TempDir dir;
    const std::string path = dir.file("growing.caf");
    auto file = RecordingFile::createNew(path, PCMFormat{48000, 1, SampleFormat::int16});
    ASSERT_NE(file, nullptr);
    const std::vector<std::int16_t> samples = ramp(48000, 1);
    file->write(bytesOf(samples));
    // Not finished (as after a crash): the data runs to the end of the file.
    const DecodedAudio sound = decodeAudio(path);
    EXPECT_EQ(sound.frames, 48000);
    // The decoded samples hold two values per frame, so index 2000 is the first value of frame
    // 1000. Both sides are scaled by 1/32768.
    EXPECT_NEAR(sound.samples[2 * 1000], samples[1000] / 32768.0, 1e-4);
}

TEST(RecordingFile, NeverWritesOverAFileAndRefusesPartFrames) {
    TempDir dir;
    const std::string path = dir.file("existing.caf");
    std::ofstream(path) << "keep me";
    // An existing path makes createNew return nullptr instead of throwing, and the file's content
    // is left as it was.
    EXPECT_EQ(RecordingFile::createNew(path, PCMFormat{}), nullptr);
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");

    // Invalid formats and unopenable paths throw instead. A rejected format leaves no file behind.
    EXPECT_THROW(RecordingFile::createNew(dir.file("bad.caf"), PCMFormat{0, 1, SampleFormat::int16}), MediaError);
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.caf")));
    EXPECT_THROW(RecordingFile::createNew(dir.file("missing/folder.caf"), PCMFormat{}), MediaError);

    auto file = RecordingFile::createNew(dir.file("frames.caf"), PCMFormat{8000, 2, SampleFormat::int16});
    ASSERT_NE(file, nullptr);
    const std::vector<std::int16_t> samples = ramp(100, 2);
    file->write(bytesOf(samples));
    // The refused part-frame write adds nothing, so the two whole writes around it make 200
    // frames.
    EXPECT_THROW(file->write(bytesOf(samples).first(6)), MediaError);  // one and a half frames
    file->write(bytesOf(samples));
    EXPECT_EQ(file->frames(), 200);
    file->finish();
    // After finish(), any further write throws.
    EXPECT_THROW(file->write(bytesOf(samples)), MediaError);
    AudioReader reader(dir.file("frames.caf"));
    // 200 frames at 8000 Hz, counted at 48 kHz, are 200 × 6 = 1200.
    EXPECT_EQ(reader.durationFrames(), 200 * 6);
}

// The disk fills up in the middle of a buffer: part of it reached the file.
// The recording keeps exactly the buffers before it, so every frame kept
// sits at its true time, and refuses all later sound (which would otherwise
// follow the gap and play early).
TEST(RecordingFile, AFailedWriteEndsTheFileAtTheLastWholeBuffer) {
    TempDir dir;
    const std::string path = dir.file("cut.caf");
    const PCMFormat format{48000, 2, SampleFormat::int16};
    auto file = RecordingFile::createNew(path, format);
    ASSERT_NE(file, nullptr);
    const std::vector<std::int16_t> first = ramp(4800, 2);
    file->write(bytesOf(first));
    EXPECT_FALSE(file->failed());

    const std::vector<std::int16_t> lost(2 * 48000, 1000);  // 192,000 bytes, a few buffers' worth of I/O
    {
        // Within this block, file growth is capped at 50000 bytes past the current size, far less
        // than the 192000 bytes being written.
        orv::testing::WriteLimit full(std::filesystem::file_size(path) + 50000);
        EXPECT_THROW(file->write(bytesOf(lost)), MediaError);
    }
    // The file now holds at least 4800 × 4 bytes of kept data plus 50000 bytes of the failed
    // buffer.
    EXPECT_GT(std::filesystem::file_size(path), 4800u * 4 + 50000 - 1);  // part of it is on disk
    EXPECT_TRUE(file->failed());
    // The count stays at the last whole buffer and ignores the bytes that did reach the disk.
    EXPECT_EQ(file->frames(), 4800);
    EXPECT_THROW(file->write(bytesOf(first)), MediaError);  // the disk has room again: still refused
    EXPECT_EQ(file->frames(), 4800);
    file->finish();

    // Decoding yields exactly 4800 frames although more bytes are on disk, so the finished file's
    // recorded length leaves out the partial buffer.
    const DecodedAudio kept = decodeAudio(path);
    ASSERT_EQ(kept.frames, 4800);
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_NEAR(kept.samples[i], first[i] / 32768.0, 1e-4) << i;
}

// Chunks of 4801 frames are not a multiple of the 3:1 rate ratio, so the resampler's position has
// to carry across buffer boundaries. flush() then drains what it still holds.
TEST(SoundResampler, MakesSixteenKilohertzMonoFromTheEditorsSound) {
    // One second: 440 Hz at 0.5 on the left, 0.25 on the right, in phase.
    std::vector<float> stereo(2 * 48000);
    for (int i = 0; i < 48000; ++i) {
        const double v = std::sin(2 * std::numbers::pi * 440 * i / 48000.0);
        stereo[static_cast<std::size_t>(2 * i)] = static_cast<float>(0.5 * v);
        stereo[static_cast<std::size_t>(2 * i + 1)] = static_cast<float>(0.25 * v);
    }
    SoundResampler converter(16000, 1);
    std::vector<std::int16_t> mono;
    for (std::size_t at = 0; at < stereo.size(); at += 2 * 4801)
        converter.convert(std::span(stereo).subspan(at, std::min<std::size_t>(2 * 4801, stereo.size() - at)), mono);
    converter.flush(mono);
    // 48000 input frames divided by 3 give 16000 output samples, give or take 2 for the filter's
    // edges.
    EXPECT_NEAR(static_cast<double>(mono.size()), 16000, 2);
    int peak = 0;
    // The first and last 100 samples are skipped while the filter settles, so only the steady part
    // sets the peak: (0.5 + 0.25) / 2 = 0.375.
    for (std::size_t i = 100; i + 100 < mono.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(mono[i])));
    EXPECT_NEAR(peak, 0.375 * 32767, 0.01 * 32767);  // the average of both sides
    // Only one or two output channels are accepted here; three throws.
    EXPECT_THROW(SoundResampler(16000, 3), MediaError);
}

}  // namespace
}  // namespace orv::media
