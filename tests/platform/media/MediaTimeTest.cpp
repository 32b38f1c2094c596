/*
 * Checks MediaTime and MediaTimeRange against values worked out by hand: equality by value across
 * timescales versus identical representation, the order of the special times, the rounding used by
 * fromSeconds, convertScale and multipliedByRatio, and arithmetic on a common timescale that
 * rounds or saturates when the numbers no longer fit. Each test builds its times directly, with no
 * file involved.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/media/MediaTime.h"
#include "tests/platform/media/MediaTestSupport.h"

using namespace orv::media;
using Rounding = MediaTime::Rounding;

TEST(MediaTime, ComparesExactlyAcrossTimescales) {
    EXPECT_EQ(MediaTime(1, 2), MediaTime(2, 4));
    EXPECT_FALSE(MediaTime(1, 2).identical(MediaTime(2, 4)));
    // 1001/30000 s is 0.03337 s, which lies between 1/30 = 0.03333 s and 1/29 = 0.03448 s.
    EXPECT_LT(MediaTime(1001, 30000), MediaTime(1, 29));
    EXPECT_GT(MediaTime(1001, 30000), MediaTime(1, 30));
    // Values whose cross products leave 64 bits still compare exactly.
    EXPECT_LT(MediaTime(INT64_MAX - 1, 1'000'000'000), MediaTime(INT64_MAX, 1'000'000'000));
    EXPECT_EQ(MediaTime(INT64_MAX / 3 * 3, 3), MediaTime(INT64_MAX / 3, 1));
}

TEST(MediaTime, SpecialTimesOrderAroundNumbers) {
    const MediaTime number(5, 1);
    EXPECT_LT(MediaTime::negativeInfinity(), number);
    EXPECT_LT(number, MediaTime::positiveInfinity());
    // The full order asserted: negative infinity, then numbers, then positive infinity, then
    // indefinite, then invalid.
    EXPECT_LT(MediaTime::positiveInfinity(), MediaTime::indefinite());
    EXPECT_LT(MediaTime::indefinite(), MediaTime::invalid());
    EXPECT_EQ(MediaTime::invalid(), MediaTime(3, 0));  // a timescale of 0 is invalid
    EXPECT_TRUE(std::isnan(MediaTime::invalid().seconds()));
    EXPECT_EQ(MediaTime::positiveInfinity().seconds(), INFINITY);
}

TEST(MediaTime, FromSecondsRoundsHalfAwayFromZero) {
    struct Case {
        double seconds;
        std::int32_t timescale;
        std::int64_t value;
    };
    // Examples: 0.5/30 s at timescale 30 is half a tick and rounds to 1 (−1 when negative),
    // 0.49/30 s rounds to 0, and 1.25 s at 600 is exactly 750.
    for (const Case& c : {Case{0.5 / 30, 30, 1}, Case{-0.5 / 30, 30, -1}, Case{0.49 / 30, 30, 0}, Case{1.25, 600, 750},
                          Case{10.0 / 30, 3000, 1000}}) {
        const MediaTime t = MediaTime::fromSeconds(c.seconds, c.timescale);
        EXPECT_EQ(t.value, c.value) << c.seconds;
        EXPECT_EQ(t.timescale, c.timescale);
    }
    // Frame 1001 at 30000/1001 placed with the preferred timescale 100 × num is exactly frame 1001.
    EXPECT_EQ(MediaTime::fromSeconds(1001.0 * 1001 / 30000, 3'000'000), MediaTime(1001 * 1001, 30000));
    EXPECT_FALSE(MediaTime::fromSeconds(NAN, 600).isValid());
    EXPECT_EQ(MediaTime::fromSeconds(INFINITY, 600), MediaTime::positiveInfinity());
    // Too large for the timescale: the timescale gives way, the value still fits.
    const MediaTime huge = MediaTime::fromSeconds(1e13, 1'000'000'000);
    EXPECT_TRUE(huge.isNumeric());
    // The tolerance is a relative error of 1e-12.
    EXPECT_NEAR(huge.seconds(), 1e13, 1e13 * 1e-12);
}

TEST(MediaTime, ArithmeticUsesTheCommonTimescale) {
    const MediaTime sum = MediaTime(1, 30) + MediaTime(1, 25);
    EXPECT_EQ(sum.timescale, 150);
    // The common timescale is lcm(30, 25) = 150; 1/30 is 5/150 and 1/25 is 6/150, so the sum is
    // 11/150.
    EXPECT_EQ(sum.value, 11);
    EXPECT_TRUE((MediaTime(1001, 30000) + MediaTime(1001, 30000)).identical(MediaTime(2002, 30000)));
    EXPECT_EQ(MediaTime(1, 2) - MediaTime(3, 4), MediaTime(-1, 4));
    // Two coprime timescales whose product exceeds the largest timescale: rounded into it.
    const MediaTime rounded = MediaTime(1, 999'999'937) + MediaTime(1, 999'999'929);
    EXPECT_EQ(rounded.timescale, MediaTime::maxTimescale);
    // Each term is about 1e-9 s, so the sum of just over 2e-9 s is expected as 2 ticks of
    // maxTimescale.
    EXPECT_EQ(rounded.value, 2);
    EXPECT_EQ(MediaTime::positiveInfinity() + MediaTime(1, 1), MediaTime::positiveInfinity());
    EXPECT_FALSE((MediaTime::positiveInfinity() + MediaTime::negativeInfinity()).isValid());
    EXPECT_FALSE((MediaTime::invalid() + MediaTime(1, 1)).isValid());
    // Going past INT64_MAX saturates to positive infinity instead of wrapping to a negative value.
    EXPECT_EQ(MediaTime(INT64_MAX, 1) + MediaTime(1, 1), MediaTime::positiveInfinity());
}

TEST(MediaTime, ConvertScaleHonoursTheRoundingAsked) {
    struct Case {
        MediaTime time;
        Rounding rounding;
        std::int64_t value;
    };
    // At timescale 2: 1/3 s is 0.667 ticks, giving 1 when rounded half away from zero and 0 toward
    // zero; 1/4 s is exactly 0.5 ticks and rounds away from zero, to 1 or −1.
    for (const Case& c : {Case{MediaTime(1, 3), Rounding::halfAwayFromZero, 1}, Case{MediaTime(1, 4), Rounding::halfAwayFromZero, 1},
                          Case{MediaTime(-1, 4), Rounding::halfAwayFromZero, -1}, Case{MediaTime(1, 3), Rounding::towardZero, 0},
                          Case{MediaTime(-1, 3), Rounding::towardNegativeInfinity, -1},
                          Case{MediaTime(1, 3), Rounding::towardPositiveInfinity, 1},
                          Case{MediaTime(-1, 3), Rounding::awayFromZero, -1}}) {
        EXPECT_EQ(c.time.convertScale(2, c.rounding).value, c.value) << c.time.description();
    }
    EXPECT_TRUE(MediaTime(7, 30).convertScale(30).identical(MediaTime(7, 30)));
    // A target timescale of 0 gives an invalid time, matching how a timescale of 0 is treated in
    // construction.
    EXPECT_FALSE(MediaTime(7, 30).convertScale(0).isValid());
    // 10/30 × 3/2 is 15/30, which needs no rounding.
    EXPECT_EQ(MediaTime(10, 30).multipliedByRatio(3, 2), MediaTime(15, 30));
    EXPECT_EQ(MediaTime(1, 30).multipliedByRatio(1, 2).value, 1);  // 0.5 rounds away from zero
}

TEST(MediaTimeRange, IsHalfOpenAndIntersects) {
    const MediaTimeRange range{MediaTime(10, 30), MediaTime(20, 30)};
    // Half-open: the start 10/30 and 29/30 lie inside, while the end 10/30 + 20/30 = 30/30 lies
    // outside.
    EXPECT_TRUE(range.containsTime(MediaTime(10, 30)));
    EXPECT_TRUE(range.containsTime(MediaTime(29, 30)));
    EXPECT_FALSE(range.containsTime(MediaTime(30, 30)));
    EXPECT_EQ(range.end(), MediaTime(1, 1));
    // [10/30, 30/30) meets [25/30, 55/30) in [25/30, 30/30), which is start 25/30 and duration
    // 5/30.
    EXPECT_EQ(range.intersection({MediaTime(25, 30), MediaTime(1, 1)}),
              (MediaTimeRange{MediaTime(25, 30), MediaTime(5, 30)}));
    EXPECT_TRUE(range.intersection({MediaTime(2, 1), MediaTime(1, 1)}).isEmpty());
    // A negative duration makes the range invalid.
    EXPECT_FALSE((MediaTimeRange{MediaTime(0, 1), MediaTime(-1, 1)}).isValid());
}
