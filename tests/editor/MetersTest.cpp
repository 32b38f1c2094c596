// Level meters from stem peaks, the scope picture's size, and the scope
// refresh's limits and retries on the controller.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/Meters.h"
#include "tests/editor/EditorTestSupport.h"

using namespace orv;
using namespace orv::testing;

namespace {

// A sequence with `count` audio tracks and a stem per track whose every peak is `peak`.
struct Mix {
    OrvSequence seq;
    std::unordered_map<Uuid, Mixer::Stem> stems;

    // The default audio tracks are cleared first so that index i is track "A(i+1)". Each stem gets
    // `peaks` entries per side, covering 10 ms each.
    explicit Mix(int count, float peak = 0.8f, std::size_t peaks = 200) {
        seq.audio.clear();
        for (int i = 0; i < count; ++i) {
            seq.audio.push_back(Track::make(TrackKind::audio, "A" + std::to_string(i + 1)));
            // Right peaks are half the left ones, which is why readings expect 0.8 left and 0.4
            // right.
            stems[seq.audio.back().id] = Mixer::Stem{{}, std::vector<float>(peaks, peak), std::vector<float>(peaks, peak / 2)};
        }
    }
    const Uuid& id(int track) const { return seq.audio[static_cast<std::size_t>(track)].id; }
};

// peakIndex picks a 10 ms slot, so 1.234 s gives slot 123. Negative and NaN times clamp to slot 0,
// and only slot 123's value is read, not slots 122 or 124.
TEST(Meters, ReadThePeakOfTheCurrentTenMilliseconds) {
    EXPECT_EQ(Meters::peakIndex(1.234), 123u);
    EXPECT_EQ(Meters::peakIndex(0.0099), 0u);
    EXPECT_EQ(Meters::peakIndex(-1), 0u);
    EXPECT_EQ(Meters::peakIndex(std::nan("")), 0u);

    Mix mix(1);
    auto& peaks = mix.stems[mix.id(0)].peaksL;
    peaks[122] = 0.1f;
    peaks[123] = 0.3f;
    peaks[124] = 0.5f;
    EXPECT_EQ(Meters::read(mix.seq, mix.stems, 1.234).tracks.at(mix.id(0)).left, 0.3f);
}

// Two left peaks of 0.8 sum to 1.6 on the master, which is held at 1.2, while the right side sums
// to 0.8. With -6 dB (×0.501) on track 0 and +6 dB (×1.995) on the master, the right master is
// (0.2004+0.4)×1.995 ≈ 1.198, just under the cap.
TEST(Meters, TheMasterSumsTheTracksAndStopsAtOnePointTwo) {
    Mix mix(2);
    MeterReading reading = Meters::read(mix.seq, mix.stems, 0.5);
    EXPECT_EQ(reading.tracks.at(mix.id(0)), (LevelPair{0.8f, 0.4f}));
    EXPECT_EQ(reading.tracks.at(mix.id(1)), (LevelPair{0.8f, 0.4f}));
    EXPECT_FLOAT_EQ(reading.master.left, 1.2f);  // not 1.6
    EXPECT_FLOAT_EQ(reading.master.right, 0.8f);

    mix.seq.audio[0].volumeDB = -6;
    mix.seq.masterDB = 6;
    reading = Meters::read(mix.seq, mix.stems, 0.5);
    EXPECT_NEAR(reading.tracks.at(mix.id(0)).left, 0.8 * 0.501, 1e-3);
    EXPECT_NEAR(reading.master.right, (0.4 * 0.501 + 0.4) * 1.995, 1e-3);  // below the cap
    EXPECT_FLOAT_EQ(reading.master.left, 1.2f);
}

// Muted tracks and, under solo, every unsoloed track still get an entry, but it reads zero. Only
// audible tracks feed the master, so the left master is 0.8 here.
TEST(Meters, MuteAndSoloSilenceTracksThatKeepTheirEntries) {
    Mix mix(3);
    mix.seq.audio[0].muted = true;
    MeterReading reading = Meters::read(mix.seq, mix.stems, 0);
    EXPECT_EQ(reading.tracks.at(mix.id(0)), LevelPair{});
    EXPECT_EQ(reading.tracks.at(mix.id(1)).left, 0.8f);

    mix.seq.audio[0].muted = false;
    mix.seq.audio[2].solo = true;
    reading = Meters::read(mix.seq, mix.stems, 0);
    EXPECT_EQ(reading.tracks.at(mix.id(0)), LevelPair{});
    EXPECT_EQ(reading.tracks.at(mix.id(1)), LevelPair{});
    EXPECT_EQ(reading.tracks.at(mix.id(2)).left, 0.8f);
    EXPECT_FLOAT_EQ(reading.master.left, 0.8f);
}

// 100 peaks cover one second, so 0.99 s reads the last slot, 99. At 1.0 s the slot is 100, past
// the end: no track has an entry and the master is silent. A track without a stem never gets an
// entry.
TEST(Meters, TracksWithoutAStemOrPastItsEndHaveNoEntry) {
    Mix mix(2, 0.8f, 100);  // one second of peaks
    mix.stems.erase(mix.id(1));
    EXPECT_EQ(Meters::read(mix.seq, mix.stems, 0.99).tracks.size(), 1u);
    const MeterReading past = Meters::read(mix.seq, mix.stems, 1.0);
    EXPECT_TRUE(past.tracks.empty());
    EXPECT_EQ(past.master, LevelPair{});
}

// The height follows a 320-pixel width: 1920×1080 gives 180, and 1080×1920 gives 568.9, cut to
// 568. 4000×2 still gives 1, and a zero width gives 320×10 = 3200.
TEST(ScopePicture, IsThreeHundredTwentyPixelsWide) {
    EXPECT_EQ(ScopePicture::height(1920, 1080), 180);
    EXPECT_EQ(ScopePicture::height(1080, 1920), 568);
    EXPECT_EQ(ScopePicture::height(4000, 2), 1);
    EXPECT_EQ(ScopePicture::height(0, 10), 3200);
}

using EditorScopes = EditorTest;

// Each failed refresh schedules a retry 0.3 s later, so every retry takes two 0.3 s steps. Without
// a player item, or outside the color workspace, nothing is scheduled at all.
TEST_F(EditorScopes, RefreshOnlyInTheColorWorkspaceAndRetryAtMostFourTimes) {
    EditorModel& m = make();
    m.setWorkspace(Workspace::color);
    m.updateScopes();  // no player item yet: nothing, not even a retry
    finishBuild(0);    // an item that never shows a frame
    scheduler->advance(5);
    EXPECT_EQ(m.scopeRetries(), 0);

    m.setWorkspace(Workspace::edit);
    m.updateScopes();
    scheduler->advance(5);
    EXPECT_EQ(m.scopeRetries(), 0);

    m.setWorkspace(Workspace::color);
    m.updateScopes();
    for (int retry = 1; retry <= 4; ++retry) {
        scheduler->advance(0.3);
        EXPECT_EQ(m.scopeRetries(), retry);
        scheduler->advance(0.3);  // the retry's own refresh, which finds no frame either
    }
    scheduler->advance(0.3);
    EXPECT_EQ(m.scopeRetries(), 5);  // the fifth only counts
    scheduler->advance(10);
    EXPECT_EQ(m.scopeRetries(), 5);
    EXPECT_EQ(scheduler->pendingCount(), 0u);
    EXPECT_FALSE(m.scopes());
}

}  // namespace
