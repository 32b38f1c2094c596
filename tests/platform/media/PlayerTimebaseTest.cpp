/*
 * Tests the rational timing helpers behind playback. They cover exact floor and ceiling division
 * of times by a frame duration, frame grids built from an item's duration, fast-forward frame
 * steps and phase alignment, and the conversions between item time, clock time and audio device
 * frames. Each table-driven test wraps its cases in SCOPED_TRACE, so a failure names the case that
 * broke.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/media/PlayerTimebase.h"
#include "tests/platform/media/MediaTestSupport.h"

using namespace orv::media;
using namespace orv::media::detail;

namespace {

// Clock times are integers with one second as 1'000'000'000 units. The "rounded up" clock case
// below depends on that unit.
constexpr std::int64_t second = 1'000'000'000;
constexpr std::int64_t maxInt64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t minInt64 = std::numeric_limits<std::int64_t>::min();
const MediaTime at30(1, 30);
// One NTSC frame lasts 1001/30000 s, about 29.97 frames per second. That is not a whole number of
// 1/30 s frames.
const MediaTime ntsc(1001, 30000);

// Item time 2 s at clock time 1 s, 10 s long.
Timebase at2sOnClock1s(double rate, bool holding = false) {
    // Anchor item time 2 s at clock 1 s with a 10 s duration. The clock and sound tests below work
    // their expected values from these numbers.
    Timebase timebase;
    timebase.anchorTime = MediaTime(2, 1);
    timebase.anchorClock = second;
    timebase.rate = rate;
    timebase.holding = holding;
    timebase.duration = MediaTime(10, 1);
    return timebase;
}

}  // namespace

TEST(PlayerTimebase, DividesTimesByFrameDurationsExactly) {
    struct Case {
        MediaTime t;
        MediaTime step;
        std::int64_t floor;
        std::int64_t ceil;
    };
    // Floor and ceiling differ only when the quotient is fractional. For example, 21/60 ÷ 1/30 =
    // 10.5 gives 10 and 11. A time of −1/60 gives −0.5, so the floor is −1 and the ceiling is 0:
    // rounding goes toward each infinity, not toward zero. maxInt64 seconds in 1 ns steps
    // overflows, and the result must clamp to maxInt64.
    const std::vector<Case> cases = {
        {MediaTime(17, 30), at30, 17, 17},
        {MediaTime(21, 60), at30, 10, 11},  // inside frame 10
        {MediaTime(0, 1), at30, 0, 0},
        {MediaTime(-1, 60), at30, -1, 0},
        {MediaTime(-2, 30), at30, -2, -2},
        {MediaTime(1001 * 12 - 1, 30000), ntsc, 11, 12},  // just before frame 12
        {MediaTime(1001 * 12, 30000), ntsc, 12, 12},
        {MediaTime(1001, 30000), at30, 1, 2},  // an NTSC frame on a 30 fps grid
        {MediaTime(maxInt64, 1), MediaTime(1, 1'000'000'000), maxInt64, maxInt64},  // saturates
        {MediaTime(minInt64 + 1, 1), MediaTime(1, 1'000'000'000), minInt64, minInt64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t.description() + " / " + c.step.description());
        EXPECT_EQ(floorDivide(c.t, c.step), c.floor);
        EXPECT_EQ(ceilDivide(c.t, c.step), c.ceil);
    }
}

TEST(PlayerTimebase, TheFrameGridOfADuration) {
    struct Case {
        MediaTime step;
        MediaTime duration;
        std::int64_t lastIndex;
    };
    // lastIndex is the last frame that starts before the duration. For example, 81/60 s is 40.5
    // frames, so frames 0 to 40 exist. One NTSC second is 30000/1001 ≈ 29.97 frames, so the last
    // is 29. Zero, negative, invalid and infinite durations give an empty grid with −1.
    const std::vector<Case> cases = {
        {at30, MediaTime(40, 30), 39},
        {at30, MediaTime(81, 60), 40},  // a last frame shown for half its interval
        {at30, MediaTime(1, 60), 0},
        {ntsc, MediaTime(1, 1), 29},  // 29.97 frames
        {at30, MediaTime::zero(), -1},
        {at30, MediaTime(-1, 1), -1},
        {at30, MediaTime::invalid(), -1},
        {at30, MediaTime::positiveInfinity(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration.description());
        const FrameGrid grid = FrameGrid::forDuration(c.step, c.duration);
        EXPECT_EQ(grid.lastIndex, c.lastIndex);
        EXPECT_EQ(grid.empty(), c.lastIndex < 0);
    }
}

TEST(PlayerTimebase, TheFrameShowingAtATimeAndTheFirstFrameOfACut) {
    const FrameGrid grid = FrameGrid::forDuration(at30, MediaTime(40, 30));
    struct Case {
        MediaTime t;
        std::int64_t index;
    };
    // indexAt clamps to the grid. Times before zero, negative infinity and invalid times give 0,
    // and times past the end give 39. The case 999999/1000000 s is 29.99997 frames and floors to
    // 29.
    const std::vector<Case> cases = {
        {MediaTime::zero(), 0},
        {MediaTime(17, 30), 17},
        {MediaTime(21, 60), 10},
        {MediaTime(999'999, 1'000'000), 29},
        {MediaTime(39, 30), 39},
        {MediaTime(2, 1), 39},  // past the end: the last frame
        {MediaTime(-1, 1), 0},
        {MediaTime::positiveInfinity(), 39},
        {MediaTime::negativeInfinity(), 0},
        {MediaTime::invalid(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t.description());
        EXPECT_EQ(grid.indexAt(c.t), c.index);
    }
    // An empty grid has no frame to clamp to, so indexAt returns −1.
    EXPECT_EQ(FrameGrid::forDuration(at30, MediaTime::zero()).indexAt(MediaTime(1, 30)), -1);
    EXPECT_EQ(grid.startOf(7), MediaTime(7, 30));
    // A cut shows from the first frame that starts at or after it.
    EXPECT_EQ(grid.firstStartingAtOrAfter(MediaTime(10, 30)), 10);
    EXPECT_EQ(grid.firstStartingAtOrAfter(MediaTime(21, 60)), 11);
    // firstStartingAtOrAfter is not clamped: 5 s × 30 = 150, far beyond lastIndex 39.
    EXPECT_EQ(grid.firstStartingAtOrAfter(MediaTime(5, 1)), 150);  // past the last frame
}

TEST(PlayerTimebase, FastForwardStepsAndTheWindowComposedAhead) {
    struct StepCase {
        double rate;
        std::int64_t step;
    };
    // The step is the rate floored, with a minimum of 1. So 8.7 gives 8, and rates 0 and 1.99 both
    // give 1.
    for (const StepCase& c : {StepCase{0, 1}, StepCase{0.5, 1}, StepCase{1, 1}, StepCase{1.99, 1}, StepCase{2, 2},
                              StepCase{4, 4}, StepCase{8.7, 8}}) {
        EXPECT_EQ(frameStepForRate(c.rate), c.step) << c.rate;
    }
    struct PhaseCase {
        std::int64_t index;
        std::int64_t phase;
        std::int64_t step;
        std::int64_t aligned;
    };
    // The expected result is the smallest index not below the input that lies on phase + k × step.
    // For example, 11 on 2 + 4k gives 14, and −2 + 4k first reaches 6 at k = 2. With step 1 every
    // index is aligned.
    for (const PhaseCase& c : {PhaseCase{10, 2, 4, 10}, PhaseCase{11, 2, 4, 14}, PhaseCase{0, 3, 4, 3},
                               PhaseCase{-1, 0, 4, 0}, PhaseCase{5, 9, 1, 5}, PhaseCase{6, -2, 4, 6}}) {
        EXPECT_EQ(alignToPhase(c.index, c.phase, c.step), c.aligned) << c.index << " on " << c.phase << " + k × " << c.step;
    }
    const FrameWindow window{6, 4, 3};  // frames 6, 10, 14
    EXPECT_EQ(window.at(2), 14);
    for (std::int64_t index : {6, 10, 14}) EXPECT_TRUE(window.contains(index)) << index;
    for (std::int64_t index : {2, 5, 7, 12, 18}) EXPECT_FALSE(window.contains(index)) << index;
    // A window counting zero frames contains nothing, even its first index.
    EXPECT_FALSE((FrameWindow{6, 1, 0}).contains(6));
}

TEST(PlayerTimebase, ItemTimeAndClockTimeFollowTheAnchorAndRate) {
    const Timebase playing = at2sOnClock1s(1), twice = at2sOnClock1s(2), holding = at2sOnClock1s(1, true),
                   paused = at2sOnClock1s(0);
    Timebase ntscAnchor = playing;
    ntscAnchor.anchorTime = ntsc;

    struct Case {
        const char* name;
        const Timebase& timebase;
        std::int64_t clock;
        MediaTime time;
    };
    // Item time is anchorTime + (clock − anchorClock) × rate, clamped between the anchor and the
    // duration. For example, at twice the speed, clock 1.5 s gives 2 + 0.5 × 2 = 3 s. A maxInt64
    // clock must clamp to 10 s rather than overflow. Holding and rate 0 freeze at the anchor. The
    // NTSC case must equal exactly ntsc + 1 s, so no precision can be lost.
    const std::vector<Case> times = {
        {"at the anchor", playing, second, MediaTime(2, 1)},
        {"half a second on", playing, second + second / 2, MediaTime(5, 2)},
        {"before the anchor", playing, 0, MediaTime(2, 1)},
        {"at twice the speed", twice, second + second / 2, MediaTime(3, 1)},
        {"past the end", playing, 20 * second, MediaTime(10, 1)},
        {"far past the end", twice, maxInt64, MediaTime(10, 1)},
        {"holding", holding, 5 * second, MediaTime(2, 1)},
        {"paused", paused, 5 * second, MediaTime(2, 1)},
        {"an NTSC anchor, exactly", ntscAnchor, 2 * second, ntsc + MediaTime(1, 1)},
    };
    for (const Case& c : times) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.timebase.timeAtClock(c.clock), c.time);
    }

    struct ClockCase {
        const char* name;
        const Timebase& timebase;
        MediaTime time;
        std::int64_t clock;
    };
    // clockAtTime inverts the mapping and rounds up. For example, 7/3 s is 333,333,333.3 units
    // past the anchor clock, which becomes 334. Times before the anchor are not clamped. Holding,
    // rate 0 and invalid times give maxInt64.
    const std::vector<ClockCase> clocks = {
        {"a second on", playing, MediaTime(3, 1), 2 * second},
        {"at twice the speed", twice, MediaTime(3, 1), second + second / 2},
        {"a third of a second on, rounded up", playing, MediaTime(7, 3), second + 333'333'334},
        {"before the anchor", playing, MediaTime(1, 1), 0},
        {"holding", holding, MediaTime(3, 1), maxInt64},
        {"paused", paused, MediaTime(3, 1), maxInt64},
        {"an invalid time", playing, MediaTime::invalid(), maxInt64},
    };
    for (const ClockCase& c : clocks) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.timebase.clockAtTime(c.time), c.clock);
    }
}

TEST(PlayerTimebase, TheSoundHeardAtADeviceFrame) {
    const Timebase playing = at2sOnClock1s(1), twice = at2sOnClock1s(2), holding = at2sOnClock1s(1, true);
    struct Case {
        const char* name;
        const Timebase& timebase;
        std::int64_t deviceFrame;
        double position;
    };
    // Device frame k sounds at clock time k / 48000 s; positions count 48 kHz frames of the item.
    const std::vector<Case> cases = {
        {"at the anchor", playing, 48000, 96000},
        {"half a second on", playing, 72000, 120000},
        {"one frame on", playing, 48001, 96001},
        {"before the anchor", playing, 24000, 96000},
        {"at twice the speed", twice, 72000, 144000},
        {"holding", holding, 72000, 96000},
        {"past the end: not clamped", playing, 48000 * 20, 48000 * 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.timebase.soundPositionAtDeviceFrame(c.deviceFrame, 48000), c.position);
    }
}
