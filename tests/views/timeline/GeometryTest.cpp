// Row layout, visible width, playhead follower, wheel and pinch maths.
#include <gtest/gtest.h>

#include "views/timeline/TimelineGeometry.h"

namespace orv {
namespace {

OrvSequence withTracks(int video, int audio) {
    OrvSequence s;
    s.video.clear();
    s.audio.clear();
    for (int i = 0; i < video; ++i) s.video.push_back(Track::make(TrackKind::video, "V" + std::to_string(i + 1)));
    for (int i = 0; i < audio; ++i) s.audio.push_back(Track::make(TrackKind::audio, "A" + std::to_string(i + 1)));
    return s;
}

TEST(TimelineGeometry, RowsOfTheDefaultSequence) {
    const TLGeometry g = TLGeometry::make(withTracks(2, 2), 3, 12);
    const std::vector<TLRow> expected{
        {{TrackKind::video, 1}, 0, 58},
        {{TrackKind::video, 0}, 58, 58},
        {{TrackKind::audio, 0}, 122, 50},
        {{TrackKind::audio, 1}, 172, 50},
    };
    EXPECT_EQ(g.rows, expected);
    EXPECT_EQ(g.contentHeight(), 226);
    EXPECT_EQ(g.ppf, 3);
    EXPECT_EQ(g.scroll, 12);
}

TEST(TimelineGeometry, ContentHeights) {
    struct Case {
        int video, audio;
        double firstY, height;
    };
    const Case cases[] = {
        {0, 2, 6, 6 + 100 + 4},  // sound only: A1 after the gap
        {2, 0, 0, 116 + 4},      // video only: no gap in the height
        {0, 0, -1, 4},           // no tracks
        {3, 3, 0, 174 + 6 + 150 + 4},
    };
    for (const Case& c : cases) {
        const TLGeometry g = TLGeometry::make(withTracks(c.video, c.audio), 3, 0);
        EXPECT_EQ(g.contentHeight(), c.height) << c.video << " " << c.audio;
        if (c.firstY >= 0) {
            EXPECT_EQ(g.rows.front().y, c.firstY);
        } else {
            EXPECT_TRUE(g.rows.empty());
        }
    }
}

TEST(TimelineGeometry, RowUnderAPointSkipsTheGapAndTheMargin) {
    const TLGeometry g = TLGeometry::make(withTracks(2, 2), 3, 0);
    EXPECT_EQ(g.rowIndexAt(0), 0u);
    EXPECT_EQ(g.rowIndexAt(57.9), 0u);
    EXPECT_EQ(g.rowIndexAt(58), 1u);
    EXPECT_FALSE(g.rowIndexAt(117));  // the 6-point gap
    EXPECT_EQ(g.rowIndexAt(122), 2u);
    EXPECT_FALSE(g.rowIndexAt(223));  // the margin under A2
    EXPECT_FALSE(g.rowIndexAt(-1));
}

TEST(TimelineGeometry, HorizontalMapping) {
    const TLGeometry g = TLGeometry::make(withTracks(1, 1), 3, 10);
    EXPECT_EQ(g.x(20), 30);
    EXPECT_DOUBLE_EQ(g.frameAt(31.5), 20.5);
    EXPECT_EQ(g.frameUnder(31.5), 21);   // halves away from zero
    EXPECT_EQ(g.frameUnder(-31.5), -1);  // 10 - 10.5 = -0.5 -> -1
    EXPECT_EQ(g.frameUnder(31.4), 20);
}

TEST(TimelineGeometry, VisibleWidthLeavesTheHeaderColumn) {
    EXPECT_EQ(timeline::visibleWidth(500), 368);
    EXPECT_EQ(timeline::visibleWidth(200), 100);
    EXPECT_EQ(timeline::visibleWidth(232), 100);
}

TEST(TimelineGeometry, FollowerWhilePlaying) {
    // 3 points per frame, 900 points visible: 300 frames.
    struct Case {
        double scroll;
        std::int64_t playhead;
        float rate;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {0, 276, 1, std::nullopt},  // 0 + 276 is not past 276
        {0, 277, 1, 247},
        {0, 277, -2, 247},          // any direction and speed
        {300, 10, 1, 0},            // jump back: never below 0
        {300, 299, 1, 269},         // left of the view
        {300, 300, 1, std::nullopt},
        {0, 5000, 0, std::nullopt},  // stopped: never scrolls
    };
    for (const Case& c : cases)
        EXPECT_EQ(followedScroll(c.scroll, c.playhead, 900, 3, c.rate), c.expected) << c.scroll << " " << c.playhead;
}

TEST(TimelineGeometry, WheelOutcomes) {
    struct Case {
        TimelineWheel wheel;
        WheelOutcome expected;
    };
    const Case cases[] = {
        // Trackpad sideways at 3 points per frame: 10 frames either way, never below 0.
        {{-30, 0, true, {}}, {true, std::nullopt, 20.0}},
        {{30, 0, true, {}}, {true, std::nullopt, 0.0}},
        // A plain vertical wheel goes on to the rows.
        {{0, 1, false, {}}, {false, std::nullopt, std::nullopt}},
        // With Shift a line scrolls 12 points (4 frames).
        {{0, -1, false, Qt::ShiftModifier}, {true, std::nullopt, 14.0}},
        // Alt or Ctrl zoom: 1.1 up, 0.9 otherwise (also for a zero delta).
        {{0, 1, false, Qt::AltModifier}, {true, 3.3000000000000003, std::nullopt}},
        {{0, -1, false, Qt::ControlModifier}, {true, 2.7, std::nullopt}},
        {{0, 0, true, Qt::AltModifier}, {true, 2.7, std::nullopt}},
        // Window systems that turn Alt+wheel sideways still zoom.
        {{1, 0, false, Qt::AltModifier}, {true, 3.3000000000000003, std::nullopt}},
        // Nothing to move.
        {{0, 0, true, Qt::ShiftModifier}, {false, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        const WheelOutcome got = wheelOutcome(c.wheel, 3, 10);
        EXPECT_EQ(got.taken, c.expected.taken) << c.wheel.deltaX << " " << c.wheel.deltaY;
        ASSERT_EQ(got.ppf.has_value(), c.expected.ppf.has_value());
        if (got.ppf) {
            EXPECT_DOUBLE_EQ(*got.ppf, *c.expected.ppf);
        }
        EXPECT_EQ(got.scroll, c.expected.scroll);
    }
}

TEST(TimelineGeometry, ZoomStopsAtItsLimits) {
    double ppf = 3;
    for (int i = 0; i < 100; ++i) ppf = *wheelOutcome({0, 1, false, Qt::AltModifier}, ppf, 0).ppf;
    EXPECT_EQ(ppf, 40);
    for (int i = 0; i < 200; ++i) ppf = pinchedZoom(ppf, -0.2);
    EXPECT_EQ(ppf, 0.05);
    EXPECT_DOUBLE_EQ(pinchedZoom(3, 0.5), 4.5);
    EXPECT_EQ(timeline::clampZoom(std::nan("")), 0.05);
}

}  // namespace
}  // namespace orv
