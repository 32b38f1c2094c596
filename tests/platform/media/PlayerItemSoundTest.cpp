#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/media/Asset.h"
#include "platform/media/AudioFileWriter.h"
#include "platform/media/Composition.h"
#include "platform/media/PlayerItemSound.h"
#include "tests/platform/media/MediaTestSupport.h"
#include "tests/platform/media/WaitUntil.h"

using namespace orv::media;
using namespace orv::media::detail;
using namespace std::chrono_literals;

namespace {

constexpr int rate = 48000;

// One sound track cutting between two files every half second for 4 s:
// file "up" rises (sample i is i / 48000), file "down" falls (0.5 - i / 96000);
// the track takes the first half second of "up", then "down" from its
// quarter second, and so on. Both channels the same.
struct CutTrack {
    CutTrack() {
        std::vector<float> up(2 * rate), down(2 * rate);
        for (int i = 0; i < rate; ++i) {
            up[2 * i] = up[2 * i + 1] = static_cast<float>(i) / rate;
            down[2 * i] = down[2 * i + 1] = 0.5f - static_cast<float>(i) / (2 * rate);
        }
        writeCAFFloat(dir.file("up.caf"), up);
        writeCAFFloat(dir.file("down.caf"), down);
        composition = std::make_shared<Composition>();
        CompositionTrack& track = composition->addTrack(MediaType::audio);
        trackID = track.trackID();
        const AssetTrack upTrack = *MediaAsset::open(dir.file("up.caf"))->firstTrack(MediaType::audio);
        const AssetTrack downTrack = *MediaAsset::open(dir.file("down.caf"))->firstTrack(MediaType::audio);
        for (int k = 0; k < 8; ++k) {
            const MediaTime at(k, 2);
            if (k % 2 == 0) {
                track.insertTimeRange({MediaTime::zero(), MediaTime(1, 2)}, dir.file("up.caf"), upTrack, at);
            } else {
                track.insertTimeRange({MediaTime(1, 4), MediaTime(1, 2)}, dir.file("down.caf"), downTrack, at);
            }
        }
    }
    // The sound at item frame f.
    static float expected(std::int64_t f) {
        const std::int64_t inHalf = f % (rate / 2);
        if ((f / (rate / 2)) % 2 == 0) return static_cast<float>(inHalf) / rate;
        return 0.5f - static_cast<float>(rate / 4 + inHalf) / (2 * rate);
    }
    TempDir dir;
    std::shared_ptr<Composition> composition;
    int trackID = 0;
};

Timebase playingFrom(const MediaTime& t) {
    Timebase timebase;
    timebase.anchorTime = t;
    timebase.anchorClock = 0;
    timebase.rate = 1;
    timebase.duration = MediaTime(4, 1);
    return timebase;
}

struct PlayerItemSoundTest : ::testing::Test {
    CutTrack cuts;
    std::atomic<std::int64_t> clockNanoseconds = 0;  // the driving clock the reader reads
    ItemSound sound{cuts.composition, {cuts.trackID}};
    std::vector<float> out = std::vector<float>(2 * 480);

    // Pulls the block at `deviceFrame` as the sound output would, again until
    // its sound has been read (false after 20 s: a hang, not a timing check).
    bool pullWhenRead(std::int64_t deviceFrame) {
        return waitUntil([&] {
            const std::int64_t before = sound.underrunCount();
            sound.render(deviceFrame, out.data(), 480);
            return sound.underrunCount() == before;
        });
    }
    // Whether the pulled block is the item's sound from item frame `from`, sample for sample.
    ::testing::AssertionResult holdsSoundFrom(std::int64_t from) const {
        for (std::int64_t i = 0; i < 480; ++i) {
            const float want = CutTrack::expected(from + i);
            if (std::abs(out[2 * i] - want) > 1e-6f || std::abs(out[2 * i + 1] - want) > 1e-6f)
                return ::testing::AssertionFailure() << "item frame " << from + i << ": " << out[2 * i] << " for " << want;
        }
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

TEST_F(PlayerItemSoundTest, APullNeverDecodesItPlaysSilenceWhenTheSoundIsNotReadYet) {
    sound.setTimebase(playingFrom(MediaTime::zero()), true, 1);
    // Nothing reads ahead yet: the pull gives silence at once and counts an underrun.
    sound.render(12000, out.data(), 480);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), 0.0f);
    EXPECT_EQ(sound.underrunCount(), 1);

    // Reading ahead, the blocks are the item's sound sample for sample across
    // the cuts between the two files (the first block straddles one).
    sound.start([this] { return clockNanoseconds.load(); });
    for (std::int64_t block = 23760; block < 2 * rate; block += 480) {
        ASSERT_TRUE(pullWhenRead(block));
        ASSERT_TRUE(holdsSoundFrom(block)) << block;
    }
}

TEST_F(PlayerItemSoundTest, ASeekIsHeardFromTheNextPull) {
    sound.setTimebase(playingFrom(MediaTime::zero()), true, 1);
    sound.start([this] { return clockNanoseconds.load(); });
    // Pulled block after block from the start, the ring holds what lies half
    // a second behind the last block pulled (frames 5760 on).
    for (std::int64_t block = 0; block <= 29760; block += 480) ASSERT_TRUE(pullWhenRead(block));
    EXPECT_TRUE(holdsSoundFrom(29760));
    // A seek back into what the ring holds plays at once, sample-exactly.
    sound.setTimebase(playingFrom(MediaTime(1, 4)), true, 2);
    const std::int64_t underruns = sound.underrunCount();
    sound.render(480, out.data(), 480);
    EXPECT_EQ(sound.underrunCount(), underruns);
    EXPECT_TRUE(holdsSoundFrom(rate / 4 + 480));

    // Seeks far ahead and far back, each waiting at its target (as while the
    // picture for it is made): meanwhile the reader starts over at the
    // target, so the first block played from there is ready.
    std::uint64_t version = 2;
    for (const MediaTime& target : {MediaTime(7, 2), MediaTime(1, 2)}) {
        SCOPED_TRACE(target.description());
        const std::int64_t targetFrame = target.value * rate / target.timescale;
        Timebase timebase = playingFrom(target);
        timebase.holding = true;
        sound.setTimebase(timebase, false, ++version);
        ASSERT_TRUE(waitUntil([&] {
            const std::int64_t through = sound.readThrough();
            return through >= targetFrame + 480 && through <= targetFrame + 2 * rate;
        }));
        clockNanoseconds += 5'000'000'000;
        timebase.holding = false;
        timebase.anchorClock = clockNanoseconds;
        sound.setTimebase(timebase, true, ++version);
        const std::int64_t beforePlay = sound.underrunCount();
        const std::int64_t deviceFrame = clockNanoseconds * rate / 1'000'000'000;
        sound.render(deviceFrame, out.data(), 480);
        EXPECT_EQ(sound.underrunCount(), beforePlay);
        EXPECT_TRUE(holdsSoundFrom(targetFrame));
        // Stopped, what was read stays in the ring.
        sound.stop();
        sound.render(deviceFrame, out.data(), 480);
        EXPECT_TRUE(holdsSoundFrom(targetFrame));
        sound.start([this] { return clockNanoseconds.load(); });
    }
}
