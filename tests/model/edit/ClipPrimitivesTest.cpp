/*
 * Tests the clip-level primitives the sequence edits build on: SpeedSettings::consumed, KeyTrack
 * value and shift, and Clip's movedHead, withLength, split, maxDuration and end. The helpers build
 * media clips with a fresh id and an explicit start, duration, sourceIn, optional sourceLimit and
 * speed. The tables pin down rounding, the floor of one source frame, saturation at the int64
 * limits, and how reverse, freeze and ramps change which source frames a clip reads. movedHead and
 * withLength return nullopt when the result would not fit; they do not clamp.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/Project.h"

using namespace orv;

namespace {

SpeedSettings speed(double rate, std::optional<double> rampTo = std::nullopt, bool reverse = false, bool freeze = false) {
    SpeedSettings s;
    s.rate = rate;
    s.rampTo = rampTo;
    s.reverse = reverse;
    s.freeze = freeze;
    return s;
}

Clip makeClip(std::int64_t start, std::int64_t duration, std::int64_t sourceIn, std::optional<std::int64_t> limit,
              SpeedSettings s = {}) {
    Clip c;
    c.source = ClipSource::media(Uuid::make());
    c.start = start;
    c.duration = duration;
    c.sourceIn = sourceIn;
    c.sourceLimit = limit;
    c.speed = s;
    return c;
}

KeyTrack keys(std::initializer_list<Keyframe> list) { return KeyTrack{std::vector<Keyframe>(list)}; }

}  // namespace

TEST(SpeedConsumed, Table) {
    struct Case { SpeedSettings speed; std::int64_t frames; std::int64_t expected; };
    // A ramp from 1 to 3 has a mean speed of 2, so 100 frames consume 200. A ramp from 1 to 2 over
    // 50 frames consumes 75. Rate 1.5 for one frame and rate 0.5 for three frames both give 1.5,
    // which rounds to 2. Zero or negative frames, a frozen clip and NaN all come out at the floor
    // of 1.
    const Case cases[] = {
        {speed(2), 50, 100},
        {speed(1, 3.0), 100, 200},
        {speed(1, 2.0), 50, 75},
        {speed(1.5), 1, 2},     // 1.5 rounds away from zero
        {speed(1.5), 0, 1},     // at least 1
        {speed(1), -20, 1},
        {speed(2.5), 1, 3},
        {speed(0.5), 3, 2},     // 1.5 -> 2
        {speed(3, std::nullopt, false, true), 500, 1},  // freeze
        {speed(2, std::nullopt, true), 50, 100},        // reverse plays no part
        {speed(std::nan("")), 10, 1},                   // NaN gives 0, then at least 1
        {speed(1e300), 10, std::numeric_limits<std::int64_t>::max()},  // saturates
    };
    for (const auto& c : cases) EXPECT_EQ(c.speed.consumed(c.frames), c.expected) << c.speed.rate << " x " << c.frames;
}

TEST(KeyTrackValue, InterpolatesHoldsAndSteps) {
    struct Case { KeyTrack track; double at; double expected; };
    const KeyTrack line = keys({{0, 0.0}, {10, 1.0}});
    const KeyTrack step = keys({{0, 0.0}, {10, 1.0}, {10, 3.0}, {20, 5.0}});
    // The line gives 0.5 at frame 5 and holds its end values outside its range. An empty track
    // returns the default 7, and a single key holds everywhere. In step, the two keys at frame 10
    // give 1.0 at 10; at 15 the value runs from 3.0 toward 5.0: 3 + 0.5 * 2 = 4.
    const Case cases[] = {
        {line, 5, 0.5}, {line, -3, 0.0}, {line, 12, 1.0}, {line, 2.5, 0.25},
        {KeyTrack{}, 4, 7.0},  // the default
        {keys({{5, 2.0}}), 100, 2.0}, {keys({{5, 2.0}}), -100, 2.0},
        {step, 10, 1.0}, {step, 15, 4.0}, {step, 5, 0.5},
        // Keys out of order (hand-edited file): never a division by a span <= 0.
        {keys({{0, 0.0}, {30, 3.0}, {10, 1.0}, {40, 4.0}}), 20, 2.0},
        {keys({{0, 0.0}, {10, 1.0}}), std::nan(""), 1.0},
        // Keys from a file whose span does not fit 64 bits: no overflow, a value on the line.
        {keys({{std::numeric_limits<std::int64_t>::min() + 1, 0.0}, {std::numeric_limits<std::int64_t>::max(), 2.0}}), 0, 1.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.track.value(c.at, 7.0), c.expected) << c.at;
}

TEST(KeyTrackShift, MovesFramesKeepsValues) {
    KeyTrack track = keys({{0, 1.0}, {60, 2.0}});
    track.shift(-10);
    EXPECT_EQ(track, keys({{-10, 1.0}, {50, 2.0}}));
    track.shift(std::numeric_limits<std::int64_t>::max());  // saturates instead of overflowing
    // Only key 1 is checked, because 50 plus the maximum saturates, while key 0 at -10 plus the
    // maximum still fits.
    EXPECT_EQ(track.keys[1].frame, std::numeric_limits<std::int64_t>::max());
}

TEST(ClipMovedHead, Table) {
    struct Case {
        const char* name;
        Clip clip;
        std::int64_t delta;
        std::optional<std::array<std::int64_t, 3>> expected;  // start, duration, sourceIn
    };
    const Clip base = makeClip(100, 100, 50, 1000);
    // base sits at 100 with 100 frames reading from 50. A +10 gives 110, 90, 60; a -50 reaches
    // source 0, and -51 would need frame -1. A +100 would leave zero frames. In "limit + 1
    // accepted", one frame at rate 1.5 consumes 2, so sourceIn becomes 2. A reverse clip keeps
    // sourceIn when its head moves. A frozen clip moves its head even though sourceIn 5000 lies
    // past its limit of 10.
    const Case cases[] = {
        {"trim head", base, 10, {{110, 90, 60}}},
        {"extend to source start", base, -50, {{50, 150, 0}}},
        {"source runs out", base, -51, std::nullopt},
        {"duration 0", base, 100, std::nullopt},
        {"start below 0", makeClip(0, 100, 50, 1000), -1, std::nullopt},
        {"limit + 1 accepted", makeClip(0, 2, 0, 3, speed(1.5)), 1, {{1, 1, 2}}},
        {"beyond limit + 1", makeClip(0, 3, 0, 3, speed(2)), 1, std::nullopt},
        {"reverse keeps sourceIn", makeClip(100, 100, 50, 1000, speed(1, std::nullopt, true)), 10, {{110, 90, 50}}},
        {"reverse tests limit", makeClip(100, 100, 900, 1000, speed(1, std::nullopt, true)), -1, std::nullopt},
        {"frozen ignores source", makeClip(100, 100, 5000, 10, speed(1, std::nullopt, false, true)), -100, {{0, 200, 5000}}},
        {"overflow refused", base, std::numeric_limits<std::int64_t>::min(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto moved = c.clip.movedHead(c.delta);
        ASSERT_EQ(moved.has_value(), c.expected.has_value()) << c.name;
        if (!moved) continue;
        EXPECT_EQ((std::array<std::int64_t, 3>{moved->start, moved->duration, moved->sourceIn}), *c.expected) << c.name;
        EXPECT_EQ(moved->id, c.clip.id) << c.name;
    }
}

TEST(ClipMovedHead, RampKeepsSlopeAndKeyframesStayOnTimeline) {
    Clip ramp = makeClip(0, 100, 0, std::nullopt, speed(1, 3.0));
    // The ramp runs from 1 to 3 over 100 frames. Dropping the first 50 frames, which have a mean
    // speed of 1.5, moves sourceIn to 75; the new rate is the old ramp's speed at frame 50, and
    // rampTo stays 3.
    const auto moved = ramp.movedHead(50);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->sourceIn, 75);
    EXPECT_DOUBLE_EQ(moved->speed.rate, 2.0);
    EXPECT_EQ(moved->speed.rampTo, 3.0);

    Clip keyed = makeClip(100, 100, 50, 1000);
    keyed.audio.edit().volumeKeys = keys({{60, -6.0}});
    keyed.audio.edit().panKeys = keys({{60, 0.5}});
    keyed.audio.edit().fadeIn = 5;
    // Key frames shift by -10 with the head, so each key stays on its old timeline frame; fadeIn
    // is left as it was. Once the clip is frozen, the key stays at 60.
    EXPECT_EQ(keyed.movedHead(10)->audio->volumeKeys.keys[0].frame, 50);
    EXPECT_EQ(keyed.movedHead(10)->audio->panKeys.keys[0].frame, 50);
    EXPECT_EQ(keyed.movedHead(10)->audio->fadeIn, 5);
    keyed.speed.freeze = true;
    EXPECT_EQ(keyed.movedHead(10)->audio->volumeKeys.keys[0].frame, 60);
}

TEST(ClipWithLength, Table) {
    struct Case { const char* name; Clip clip; std::int64_t length; std::optional<std::int64_t> sourceIn; };
    // For a clip reading from 50 with limit 1000, 950 frames end exactly on the limit and 951
    // overrun it. A reverse clip keeps its window end at 150, so 150 frames need sourceIn 0, and
    // 120 frames give 30 even past a limit of 60. Start 10 plus the int64 maximum would overflow,
    // so the result is nullopt.
    const Case cases[] = {
        {"fits the limit", makeClip(100, 100, 50, 1000), 950, 50},
        {"past the limit", makeClip(100, 100, 50, 1000), 951, std::nullopt},
        {"zero", makeClip(100, 100, 50, 1000), 0, std::nullopt},
        {"reverse moves sourceIn", makeClip(0, 100, 50, 1000, speed(1, std::nullopt, true)), 150, 0},
        {"reverse runs out", makeClip(0, 100, 50, 1000, speed(1, std::nullopt, true)), 151, std::nullopt},
        {"reverse ignores limit", makeClip(0, 100, 50, 60, speed(1, std::nullopt, true)), 120, 30},
        {"frozen", makeClip(0, 100, 50, 60, speed(1, std::nullopt, false, true)), 5000, 50},
        {"unlimited", makeClip(0, 100, 0, std::nullopt), 9000, 0},
        {"end would overflow", makeClip(10, 100, 0, std::nullopt), std::numeric_limits<std::int64_t>::max(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto changed = c.clip.withLength(c.length);
        ASSERT_EQ(changed.has_value(), c.sourceIn.has_value()) << c.name;
        if (!changed) continue;
        EXPECT_EQ(changed->duration, c.length) << c.name;
        EXPECT_EQ(changed->sourceIn, *c.sourceIn) << c.name;
        EXPECT_EQ(changed->start, c.clip.start) << c.name;
    }
}

TEST(ClipWithLength, RampEndFollowsOldSlope) {
    const Clip ramp = makeClip(0, 100, 0, 1000, speed(1, 3.0));
    // Keeping the slope of 0.02 per frame, 50 frames starting at rate 1 end at rate 2.
    EXPECT_DOUBLE_EQ(*ramp.withLength(50)->speed.rampTo, 2.0);
    EXPECT_DOUBLE_EQ(ramp.withLength(50)->speed.rate, 1.0);
    // The limit test uses the old ramp: 150 frames at mean speed 2 need 300 source frames.
    EXPECT_FALSE(makeClip(0, 100, 0, 299, speed(1, 3.0)).withLength(150).has_value());
}

TEST(ClipSplit, ForwardReverseFrozenAndRamp) {
    Clip c = makeClip(0, 100, 0, 1000);
    c.linkID = Uuid::make();
    c.transitionIn = Transition{};
    c.audio.edit().fadeIn = 4;
    c.audio.edit().fadeOut = 6;
    c.audio.edit().volumeKeys = keys({{60, 1.0}});
    // Splitting at 50 leaves the left part with the id, transitionIn and fadeIn. The right part
    // gets a new id, the same linkID and the fadeOut, and its key at 60 moves to 10 relative to
    // its start at 50.
    auto [left, right] = c.split(50);
    EXPECT_EQ((std::array<std::int64_t, 3>{left.start, left.duration, left.sourceIn}), (std::array<std::int64_t, 3>{0, 50, 0}));
    EXPECT_EQ((std::array<std::int64_t, 3>{right.start, right.duration, right.sourceIn}), (std::array<std::int64_t, 3>{50, 50, 50}));
    EXPECT_EQ(left.id, c.id);
    EXPECT_NE(right.id, c.id);
    EXPECT_EQ(right.linkID, c.linkID);
    EXPECT_TRUE(left.transitionIn.has_value());
    EXPECT_FALSE(right.transitionIn.has_value());
    EXPECT_EQ(left.audio->fadeIn, 4);
    EXPECT_EQ(left.audio->fadeOut, 0);
    EXPECT_EQ(right.audio->fadeIn, 0);
    EXPECT_EQ(right.audio->fadeOut, 6);
    EXPECT_EQ(left.audio->volumeKeys.keys[0].frame, 60);
    EXPECT_EQ(right.audio->volumeKeys.keys[0].frame, 10);

    const auto [rl, rr] = makeClip(0, 100, 50, 1000, speed(1, std::nullopt, true)).split(40);
    EXPECT_EQ(rl.sourceIn, 110);  // 50 + 100 - 40: the window's end
    // The right part plays the lowest source frames of the reversed window, so it starts at the
    // old sourceIn.
    EXPECT_EQ(rr.sourceIn, 50);

    Clip frozen = makeClip(0, 100, 7, 1000, speed(2, std::nullopt, false, true));
    frozen.audio.edit().volumeKeys = keys({{60, 1.0}});
    const auto [fl, fr] = frozen.split(40);
    EXPECT_EQ(fl.sourceIn, 7);
    EXPECT_EQ(fr.sourceIn, 7);
    // Both halves show the frozen frame 7, and the key at 60 becomes 20 relative to the right
    // part's start at 40.
    EXPECT_EQ(fr.audio->volumeKeys.keys[0].frame, 20);

    const auto [ramp1, ramp2] = makeClip(0, 100, 0, 1000, speed(1, 3.0)).split(50);
    // This matches movedHead: the right half reads from 75 at rate 2, and the left half's ramp
    // ends at 2.
    EXPECT_EQ(ramp2.sourceIn, 75);
    EXPECT_DOUBLE_EQ(*ramp1.speed.rampTo, 2.0);
    EXPECT_DOUBLE_EQ(ramp1.speed.rate, 1.0);
    EXPECT_DOUBLE_EQ(ramp2.speed.rate, 2.0);
    EXPECT_DOUBLE_EQ(*ramp2.speed.rampTo, 3.0);
}

TEST(ClipMaxDuration, Table) {
    struct Case { const char* name; Clip clip; std::int64_t expected; };
    // The source left after sourceIn is divided by the mean speed, so 1000 at rate 2 gives 500,
    // 500 at mean 2 gives 250, and 7 at rate 0.28 gives 25. A sourceIn past the limit gives 1. No
    // limit, freeze, and a zero, negative, NaN or infinite speed all give 10'000'000.
    const Case cases[] = {
        {"rate 2", makeClip(0, 1, 0, 1000, speed(2)), 500},
        {"ramp mean", makeClip(0, 1, 0, 500, speed(1, 3.0)), 250},
        {"7 / 0.28 lifted to 25", makeClip(0, 1, 3, 10, speed(0.28)), 25},
        {"no limit", makeClip(0, 1, 0, std::nullopt, speed(2)), 10'000'000},
        {"frozen", makeClip(0, 1, 0, 10, speed(1, std::nullopt, false, true)), 10'000'000},
        {"sourceIn past limit", makeClip(0, 1, 20, 10), 1},
        {"reverse plays no part", makeClip(0, 1, 0, 1000, speed(2, std::nullopt, true)), 500},
        {"zero speed", makeClip(0, 1, 0, 1000, speed(0)), 10'000'000},
        {"negative mean", makeClip(0, 1, 0, 1000, speed(1, -3.0)), 10'000'000},
        {"NaN speed", makeClip(0, 1, 0, 1000, speed(std::nan(""))), 10'000'000},
        {"infinite speed", makeClip(0, 1, 0, 1000, speed(INFINITY)), 10'000'000},
    };
    for (const auto& c : cases) EXPECT_EQ(c.clip.maxDuration(), c.expected) << c.name;
}

// Frame values read from a file may lie anywhere in 64 bits: ends and splits
// hold at the limits instead of overflowing.
TEST(ClipFrames, EndAndSplitSaturate) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    Clip late = makeClip(max - 10, 100, 0, std::nullopt);
    EXPECT_EQ(late.end(), max);
    // max - 10 plus 100 saturates at max, so the split at max - 5 leaves 5 frames on each side.
    const auto [left, right] = late.split(max - 5);
    EXPECT_EQ(left.duration, 5);
    EXPECT_EQ(right.start, max - 5);
    EXPECT_EQ(right.duration, 5);
    EXPECT_EQ(makeClip(100, 50, 0, std::nullopt).end(), 150);
}
