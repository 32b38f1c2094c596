/*
 * Tests BeatDetector::beats on interleaved stereo at 48 kHz. It returns onset times in seconds,
 * each on a boundary of 512-frame windows. A window counts as a beat when its energy rises at
 * least one and a half times over the window before. A beat closer than the second argument to the
 * last reported one is skipped. The buffers are clicks, a steady tone after silence, and a music
 * track with a kick on every beat.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/BeatDetector.h"

namespace orv {
namespace {

// Copies each mono sample to both channels.
std::vector<float> stereoOfMono(const std::vector<float>& mono) {
    std::vector<float> out(2 * mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i) out[2 * i] = out[2 * i + 1] = mono[i];
    return out;
}

// The self-test's beat track: a quiet fifth (220 and 330 Hz) with a falling
// 0.12 s kick on every beat.
std::vector<float> music(double bpm, double seconds) {
    const auto n = static_cast<std::size_t>(seconds * 48000);
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 48000;
        out[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 220 * t) + 0.6 * std::sin(2 * std::numbers::pi * 330 * t)) *
                 0.05f;
    }
    // A kick starts every 60/bpm seconds.
    for (double b = 0; seconds > 0 && b < seconds; b += 60 / bpm) {
        const auto start = static_cast<std::size_t>(b * 48000);
        // 5760 frames are 0.12 s. The min keeps a kick near the end inside the buffer.
        for (std::size_t k = 0; k < std::min<std::size_t>(n - start, 5760); ++k) {
            const double tau = static_cast<double>(k) / 48000;
            out[start + k] += static_cast<float>(0.9 * std::exp(-30 * tau) *
                                                 std::sin(2 * std::numbers::pi * tau * (60 + 90 * std::exp(-40 * tau))));
        }
    }
    return out;
}

std::vector<float> clicks(std::int64_t frames, const std::vector<double>& at) {
    std::vector<float> mono(static_cast<std::size_t>(frames), 0.0f);
    for (double seconds : at)
        for (std::int64_t k = 0; k < 512; ++k) mono[static_cast<std::size_t>(seconds * 48000) + static_cast<std::size_t>(k)] = 0.8f;
    return stereoOfMono(mono);
}

TEST(BeatDetector, ShortOrSilentBuffersHaveNoBeats) {
    std::vector<float> loudAfterSilence(2 * 2048, 0.0f);
    for (std::size_t i = 2 * 1024; i < loudAfterSilence.size(); ++i) loudAfterSilence[i] = 0.5f;
    EXPECT_TRUE(BeatDetector::beats(loudAfterSilence, 0.25).empty());  // 2048 frames: too short
    loudAfterSilence.push_back(0.5f);
    loudAfterSilence.push_back(0.5f);  // 2049 frames: windows 0 ... 3 analysed
    // Frame 1024 starts window 2, the first loud one.
    EXPECT_EQ(BeatDetector::beats(loudAfterSilence, 0.25), std::vector<double>{1024.0 / 48000});
    EXPECT_TRUE(BeatDetector::beats(std::vector<float>(2 * 48000, 0.0f), 0.25).empty());
    EXPECT_TRUE(BeatDetector::beats({}, 0.25).empty());
}

TEST(BeatDetector, ASteadyToneAfterSilenceIsOneBeat) {
    std::vector<float> samples(2 * 48000, 0.5f);
    std::fill(samples.begin(), samples.begin() + 2 * 5120, 0.0f);
    const auto found = BeatDetector::beats(samples, 0.25);
    ASSERT_EQ(found.size(), 1u);
    // 5120 silent frames are 10 windows of 512, so the beat lands at 10 × 512 / 48000 ≈ 0.106667
    // s.
    EXPECT_NEAR(found[0], 0.106667, 1e-6);
    EXPECT_EQ(found[0], 10 * 512 / 48000.0);
}

TEST(BeatDetector, GapIsMeasuredFromTheLastReportedBeat) {
    // 0.3 is within 0.25 of 0.1 and is dropped. 0.4 is 0.3 after the last reported beat at 0.1, so
    // it is kept, although it is only 0.1 after the dropped onset.
    const auto found = BeatDetector::beats(clicks(48000, {0.1, 0.3, 0.4}), 0.25);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0], 0.1, 512 / 48000.0);
    EXPECT_NEAR(found[1], 0.4, 512 / 48000.0);
}

TEST(BeatDetector, ARiseBelowOneAndAHalfIsNoBeat) {
    std::vector<float> mono(48000, 0.0f);
    for (std::size_t i = 5120; i < 5632; ++i) mono[i] = 0.1f;   // window 10: a beat
    for (std::size_t i = 5632; i < 6144; ++i) mono[i] = 0.12f;  // window 11: (0.12/0.1)^2 = 1.44 times window 10
    // A gap of 0 leaves the energy rule alone to decide.
    const auto found = BeatDetector::beats(stereoOfMono(mono), 0.0);
    EXPECT_EQ(found, std::vector<double>{5120 / 48000.0});
}

TEST(BeatDetector, HundredAndTwentyBeatsPerMinute) {
    const auto found = BeatDetector::beats(stereoOfMono(music(120, 6)), 0.25);
    // Six seconds at 0.5 s spacing put kicks at 0, 0.5 … 5.5, twelve in all; one fewer or one more
    // is allowed.
    EXPECT_GE(found.size(), 11u);
    EXPECT_LE(found.size(), 13u);
    for (std::size_t i = 1; i < found.size(); ++i) EXPECT_LT(std::abs(found[i] - found[i - 1] - 0.5), 0.03) << i;
    // Every time must be a whole number of 512-frame windows.
    for (double t : found) EXPECT_DOUBLE_EQ(t * 48000 / 512, std::round(t * 48000 / 512));
}

}  // namespace
}  // namespace orv
