// Frames and player times, source lengths and the shuttle rates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/PlaybackMath.h"

using namespace orv;
using namespace orv::PlaybackMath;

namespace {

// A frame at this rate lasts 1001/30000 s, so frame times never fall on whole sixtieths or
// thirtieths and must stay exact fractions.
const FrameRate ntsc{30000, 1001};

TEST(PlaybackMath, FramesBecomeExactPlayerTimes) {
    EXPECT_TRUE(timeOfFrame(1, ntsc).identical(media::MediaTime(1001, 30000)));
    EXPECT_TRUE(timeOfFrame(90, {30, 1}).identical(media::MediaTime(90, 30)));
    // A negative frame is clamped to time zero rather than giving a time before the start.
    EXPECT_TRUE(timeOfFrame(-5, {30, 1}).identical(media::MediaTime(0, 30)));
    // Rates the time base cannot hold still give a time, in seconds.
    EXPECT_NEAR(timeOfFrame(48, {std::int64_t{1} << 40, std::int64_t{1} << 39}).seconds(), 24.0, 1e-2);
    // Even the largest frame number gives a valid time instead of overflowing.
    EXPECT_TRUE(timeOfFrame(std::numeric_limits<std::int64_t>::max(), ntsc).isValid());
}

TEST(PlaybackMath, PlayerTimesBecomeFramesWithAMillionthOfAFrameToSpare) {
    EXPECT_EQ(frameAt(1.0, {30, 1}), 30);
    // This is half a millionth of a frame short of frame 30, which is inside the tolerance, so it
    // still counts as frame 30.
    EXPECT_EQ(frameAt((30 - 0.5e-6) / 30, {30, 1}), 30);  // just short of the boundary
    // A hundredth of a frame short is outside the tolerance, so the frame below is returned.
    EXPECT_EQ(frameAt((30 - 0.01) / 30, {30, 1}), 29);
    // 3,236,763 × 1001 / 30000 is about 108,000 s, which is 30 hours.
    for (std::int64_t k : {1, 2, 999, 107'892, 1'078'921, 3'236'763}) {  // up to 30 hours
        EXPECT_EQ(frameAt(static_cast<double>(k) * 1001 / 30000, ntsc), k) << k;
        // A round trip from frame to exact time and back gives the same frame.
        EXPECT_EQ(frameAt(timeOfFrame(k, ntsc), ntsc), k) << k;
    }
    // NaN and invalid times give frame 0, but infinity saturates to the largest frame.
    EXPECT_EQ(frameAt(std::nan(""), ntsc), 0);
    EXPECT_EQ(frameAt(media::MediaTime::invalid(), ntsc), 0);
    EXPECT_EQ(frameAt(std::numeric_limits<double>::infinity(), ntsc), std::numeric_limits<std::int64_t>::max());
}

TEST(PlaybackMath, PicturesLastFiveWholeSecondsInTheSourceViewer) {
    MediaItem picture;
    picture.kind = MediaKind::image;
    // Five seconds at 30000/1001 is 149.85 frames, expected as 150; at 24000/1001 it is 119.88,
    // expected as 120.
    EXPECT_EQ(sourceLength(picture, ntsc), 150);
    EXPECT_EQ(sourceLength(picture, {24000, 1001}), 120);
    EXPECT_EQ(sourceLength(picture, {25, 1}), 125);

    MediaItem movie;
    movie.kind = MediaKind::video;
    movie.duration = 2.0;
    EXPECT_EQ(sourceLength(movie, {30, 1}), 60);
    movie.duration = 0.001;
    // 0.001 s at 30 fps is 0.03 frames, yet a video still lasts one whole frame.
    EXPECT_EQ(sourceLength(movie, {30, 1}), 1);
}

TEST(PlaybackMath, TheShuttleDoublesUpToEightAndTurnsBackAtOne) {
    float rate = 0;
    std::vector<float> forward;
    // From rest, L gives 1, then each press doubles the rate until it holds at 8.
    for (int i = 0; i < 5; ++i) forward.push_back(rate = shuttleRate(rate, U'l'));
    EXPECT_EQ(forward, (std::vector<float>{1, 2, 4, 8, 8}));
    // J while going forward turns straight to -1 rather than slowing down step by step.
    EXPECT_EQ(shuttleRate(8, U'j'), -1);
    EXPECT_EQ(shuttleRate(-1, U'j'), -2);
    EXPECT_EQ(shuttleRate(-8, U'x'), -8);  // any other key is J
    // L while going backward turns straight to +1.
    EXPECT_EQ(shuttleRate(-4, U'l'), 1);
    EXPECT_EQ(shuttleRate(4, U'k'), 0);
}

}  // namespace
