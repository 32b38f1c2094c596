#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "platform/media/SoundRing.h"

using orv::media::SoundRing;

namespace {

// Frames whose every channel holds position × 10 + channel, so a frame read from anywhere tells where it was written.
std::vector<float> framesAt(std::int64_t from, std::int64_t frames, int channels) {
    std::vector<float> out(static_cast<std::size_t>(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) out[static_cast<std::size_t>(i * channels + c)] = static_cast<float>((from + i) * 10 + c);
    return out;
}

}  // namespace

TEST(SoundRing, ReadsFramesByPositionAcrossTheWrap) {
    // 8 frames of 3 channels; the written range wraps around the storage's end twice.
    SoundRing ring(3, 8);
    ring.restart(-5);
    EXPECT_EQ(ring.writableFrames(), 8);
    ring.write(framesAt(-5, 6, 3).data(), 6);
    std::vector<float> out(12, -1.0f);
    ASSERT_TRUE(ring.read(-3, 4, out.data(), -3));
    EXPECT_EQ(out, framesAt(-3, 4, 3));
    // Releasing two frames made room for two more, written over the storage's start.
    EXPECT_EQ(ring.begin(), -3);
    EXPECT_EQ(ring.writableFrames(), 4);
    ring.write(framesAt(1, 4, 3).data(), 4);
    EXPECT_EQ(ring.end(), 5);
    ASSERT_TRUE(ring.read(-1, 4, out.data(), 0));
    EXPECT_EQ(out, framesAt(-1, 4, 3));
}

TEST(SoundRing, AReadOfFramesNotAllThereCopiesNothing) {
    SoundRing ring(2, 16);
    ring.restart(100);
    ring.write(framesAt(100, 10, 2).data(), 10);  // frames 100 ... 109
    struct Case {
        std::int64_t from;
        std::int64_t frames;
        bool present;
    };
    const std::vector<Case> cases = {
        {100, 10, true},  {105, 5, true}, {109, 1, true}, {110, 0, true},
        {99, 2, false},   // starts before the first frame
        {105, 6, false},  // runs past the last
        {110, 1, false},  // not written yet
        {-20, 4, false},  // long gone
        {200, 4, false},  // far ahead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        std::vector<float> out(static_cast<std::size_t>(2 * c.frames), -1.0f);
        EXPECT_EQ(ring.read(c.from, c.frames, out.data(), 0), c.present);
        EXPECT_EQ(out, c.present ? framesAt(c.from, c.frames, 2) : std::vector<float>(out.size(), -1.0f));
    }
}

TEST(SoundRing, ReleasingMovesForwardUpToTheEndOnlyAndARestartEmptiesIt) {
    SoundRing ring(2, 16);
    ring.restart(0);
    ring.write(framesAt(0, 10, 2).data(), 10);
    std::vector<float> out(2 * 16);
    // A read that misses still releases what the consumer no longer needs.
    EXPECT_FALSE(ring.read(12, 4, out.data(), 4));
    EXPECT_EQ(ring.begin(), 4);
    EXPECT_EQ(ring.writableFrames(), 10);
    EXPECT_TRUE(ring.read(6, 2, out.data(), 2));  // never backwards
    EXPECT_EQ(ring.begin(), 4);
    EXPECT_TRUE(ring.read(6, 2, out.data(), 50));  // never past the end
    EXPECT_EQ(ring.begin(), 10);
    EXPECT_EQ(ring.writableFrames(), 16);
    EXPECT_FALSE(ring.read(9, 1, out.data(), 0));  // released frames are gone

    ring.write(framesAt(10, 6, 2).data(), 6);
    ring.restart(1000);
    EXPECT_EQ(ring.begin(), 1000);
    EXPECT_EQ(ring.end(), 1000);
    EXPECT_EQ(ring.writableFrames(), 16);
    EXPECT_FALSE(ring.read(12, 1, out.data(), 0));
    // A write never goes past the room there is.
    ring.write(framesAt(1000, 20, 2).data(), 20);
    EXPECT_EQ(ring.end(), 1016);
}

TEST(SoundRing, AProducerAndAConsumerOnTwoThreadsNeverSeeAFrameFromElsewhere) {
    // The producer writes ahead and now and then starts over elsewhere; the
    // consumer reads wherever it likes. Every read that succeeds must hold the
    // frames of the positions asked for, however the two interleave.
    constexpr int channels = 4;
    SoundRing ring(channels, 256);
    std::atomic<bool> done = false;
    std::atomic<std::int64_t> wanted = 0;
    std::thread producer([&] {
        std::mt19937 random(7);
        std::int64_t writes = 0;
        while (!done) {
            if (++writes % 50 == 0) ring.restart(wanted.load() - static_cast<std::int64_t>(random() % 64));
            const std::int64_t frames = std::min<std::int64_t>(1 + random() % 40, ring.writableFrames());
            if (frames <= 0) {
                std::this_thread::yield();
                continue;
            }
            ring.write(framesAt(ring.end(), frames, channels).data(), frames);
        }
    });
    std::mt19937 random(11);
    int hits = 0, mismatches = 0;
    std::vector<float> out;
    while (hits < 20000) {
        const std::int64_t from = wanted.load() + static_cast<std::int64_t>(random() % 96) - 16;
        const std::int64_t frames = 1 + static_cast<std::int64_t>(random() % 48);
        out.assign(static_cast<std::size_t>(frames * channels), -1.0f);
        if (ring.read(from, frames, out.data(), from - 32)) {
            ++hits;
            if (out != framesAt(from, frames, channels)) ++mismatches;
            wanted = from + frames;
        } else {
            std::this_thread::yield();
        }
    }
    done = true;
    producer.join();
    EXPECT_EQ(mismatches, 0);
}
