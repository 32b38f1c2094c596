// The viewers' rules without widgets: readout and label texts, shuttle
// badges, scrub-bar geometry and frame rounding, the transport table, the
// waveform strip's columns and the scopes' geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "views/viewers/Viewers.h"

using namespace orv;

namespace {

// The arguments after the widths are 8 points of spacing and 120 points the name keeps before the
// size text shrinks. With room 300: name = 300 − 8 − 90 = 202. With room 200: the name holds at
// 120 and size = 200 − 120 − 8 = 72. With room 110 the name cannot even keep 120, so it takes all
// of the room and the size gets 0.
TEST(ViewerHeading, TheNameGivesWayFirstThenTheSizeText) {
    struct Case {
        const char* why;
        double room, name, size;
        HeadingWidths expected;
    };
    // 8 between the two; the name keeps 120.
    const Case cases[] = {
        {"both fit", 400, 100, 90, {100, 90}},
        {"a long name gives way, the size stays whole", 300, 900, 90, {202, 90}},
        {"just room for what the name keeps and the size", 218, 900, 90, {120, 90}},
        {"then the size text gives way", 200, 900, 90, {120, 72}},
        {"a short name stays whole while the size gives way", 100, 60, 90, {60, 32}},
        {"no room for the size at all", 110, 900, 90, {110, 0}},
        {"no size text, no spacing", 50, 900, 0, {50, 0}},
        {"no room", -5, 900, 90, {0, 0}},
        {"a room that is not a number", std::nan(""), 900, 90, {0, 0}},
    };
    // On failure, the result is computed again to print its name and size fields.
    for (const Case& c : cases)
        EXPECT_EQ(headingWidths(c.room, c.name, c.size, 8, 120), c.expected)
            << c.why << ": " << headingWidths(c.room, c.name, c.size, 8, 120).name << " / "
            << headingWidths(c.room, c.name, c.size, 8, 120).size;
}

// A missing In counts as 0 and a missing Out as the limit, and the length is Out − In, floored at
// 0. For example, In 50 with limit 250 gives 200 frames, which is 8 s at 25 fps.
TEST(ViewerTexts, ReadoutShowsMarksDashesAndTheLength) {
    struct Case {
        std::optional<std::int64_t> in, out;
        std::int64_t limit;
        FrameRate rate;
        const char* expected;
    };
    const FrameRate fps25{25, 1};
    const std::vector<Case> cases = {
        // Only In on a 10-second item at 25 fps.
        {50, std::nullopt, 250, fps25, "In 00:00:02:00   Out —   Length 00:00:08:00"},
        // Only Out at frame 50.
        {std::nullopt, 50, 250, fps25, "In —   Out 00:00:02:00   Length 00:00:02:00"},
        // Out is exclusive: one second marked reads one second long.
        {25, 50, 250, fps25, "In 00:00:01:00   Out 00:00:02:00   Length 00:00:01:00"},
        // Out before In: a negative length reads zero.
        {100, 50, 250, fps25, "In 00:00:04:00   Out 00:00:02:00   Length 00:00:00:00"},
        // Without an item the end is 0.
        {30, std::nullopt, 0, {30, 1}, "In 00:00:01:00   Out —   Length 00:00:00:00"},
        // NTSC counts 30 frames a second.
        {std::nullopt, 3600 * 30 + 15, 1'000'000, {30000, 1001}, "In —   Out 01:00:00:15   Length 01:00:00:15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ViewerTexts::readout(c.in, c.out, c.limit, c.rate), QString::fromUtf8(c.expected));
        EXPECT_EQ(ViewerTexts::readoutRow(c.in, c.out, c.limit, c.rate), QString::fromUtf8(c.expected));
    }
    // The row form differs from readout only when neither mark is set; then it gives no row at
    // all.
    EXPECT_EQ(ViewerTexts::readoutRow(std::nullopt, std::nullopt, 250, fps25), std::nullopt);
    // Marks far out never overflow.
    const auto huge = std::numeric_limits<std::int64_t>::max();
    // −max to max would overflow a plain Out − In subtraction; only a non-empty text is required
    // here.
    EXPECT_FALSE(ViewerTexts::readout(-huge, huge, 0, fps25).isEmpty());
}

TEST(ViewerTexts, SizeAndRateLabel) {
    // The fractional rates read 29.97, 23.976 and 59.94.
    EXPECT_EQ(ViewerTexts::sizeAndRate(1280, 720, {30000, 1001}), QString::fromUtf8("1280×720 · 29.97 fps"));
    EXPECT_EQ(ViewerTexts::sizeAndRate(1280, 720, {25, 1}), QString::fromUtf8("1280×720 · 25 fps"));
    EXPECT_EQ(ViewerTexts::sizeAndRate(1920, 1080, {24000, 1001}), QString::fromUtf8("1920×1080 · 23.976 fps"));
    EXPECT_EQ(ViewerTexts::sizeAndRate(3840, 2160, {60000, 1001}), QString::fromUtf8("3840×2160 · 59.94 fps"));
}

// No badge for speeds whose magnitude is below 2. Backward speeds get the ◀ prefix, and 2.5 shows
// its whole part, 2×.
TEST(ViewerTexts, ShuttleBadgeOnlyAtMultiplesOfNormalSpeed) {
    const std::vector<std::pair<float, std::optional<const char*>>> cases = {
        {0, std::nullopt}, {1, std::nullopt}, {-1, std::nullopt},
        {2, "2×"},         {4, "4×"},         {8, "8×"},
        {-2, "◀ 2×"},      {-4, "◀ 4×"},      {-8, "◀ 8×"},
        {2.5f, "2×"},  // the whole part of the magnitude
    };
    for (const auto& [rate, expected] : cases) {
        SCOPED_TRACE(rate);
        const auto badge = ViewerTexts::shuttleBadge(rate);
        ASSERT_EQ(badge.has_value(), expected.has_value());
        if (expected) {
            EXPECT_EQ(*badge, QString::fromUtf8(*expected));
        }
    }
}

TEST(ScrubGeometry, PlacesFramesAndRoundsPointsHalfAwayFromZero) {
    const ScrubGeometry g{100, 10};
    EXPECT_DOUBLE_EQ(g.x(0), 0);
    EXPECT_DOUBLE_EQ(g.x(5), 50);
    EXPECT_DOUBLE_EQ(g.x(-2), -20);  // nothing is clamped
    EXPECT_DOUBLE_EQ(g.x(12), 120);
    const std::vector<std::pair<double, std::int64_t>> presses = {
        {0, 0}, {24.9, 2}, {25, 3}, {35, 4}, {100, 10},
        {-25, -3},  // past the left end, halves away from zero
        {150, 15},  // past the right end
    };
    for (const auto& [x, frame] : presses) {
        SCOPED_TRACE(x);
        EXPECT_EQ(g.frameAt(x), frame);
    }
}

// With length 0, the divisor becomes 1: x(1) = 100 and frameAt(50) = 0.5 → 1. With width 0, a
// press is divided by 1: 0.5 × 10 = 5 frames.
TEST(ScrubGeometry, LengthZeroCountsAsOneAndWidthZeroDividesByOne) {
    const ScrubGeometry g{100, 0};
    EXPECT_DOUBLE_EQ(g.x(0), 0);
    EXPECT_DOUBLE_EQ(g.x(1), 100);
    EXPECT_EQ(g.knob(0).center().x(), 0);
    EXPECT_EQ(g.knob(1).center().x(), 100);
    EXPECT_EQ(g.frameAt(10), 0);
    EXPECT_EQ(g.frameAt(49.9), 0);
    EXPECT_EQ(g.frameAt(50), 1);
    EXPECT_EQ(g.frameAt(90), 1);

    const ScrubGeometry narrow{0, 10};
    EXPECT_EQ(narrow.frameAt(0.5), 5);
    EXPECT_EQ(narrow.frameAt(2), 20);
}

// 200 points over 100 frames gives 2 points a frame, and the bar is 8 high. A band from 25 to the
// end spans 50 … 200. Equal or reversed marks give no band. The marker is 2 wide, centred at 100.
// The knob is 6 × 14, centred on the frame and standing 3 points above and below the bar.
TEST(ScrubGeometry, BandMarkersAndKnob) {
    const ScrubGeometry g{200, 100};
    EXPECT_EQ(g.band(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(g.band(25, std::nullopt), QRectF(50, 0, 150, 8));  // to the right end
    EXPECT_EQ(g.band(std::nullopt, 50), QRectF(0, 0, 100, 8));   // from the left end
    EXPECT_EQ(g.band(40, 40), std::nullopt);
    EXPECT_EQ(g.band(60, 40), std::nullopt);
    EXPECT_EQ(g.band(10, 11), QRectF(20, 0, 2, 8));
    // 0.01 points a frame would make the band 0.01 wide, so it is raised to the 2-point minimum.
    EXPECT_EQ(ScrubGeometry({1000, 100'000}).band(10, 11)->width(), 2);  // narrower than 2 pt: still 2
    EXPECT_EQ(g.marker(50), QRectF(99, 0, 2, 8));
    EXPECT_EQ(g.knob(50), QRectF(97, -3, 6, 14));
    EXPECT_EQ(g.knob(150).left(), 297);  // beyond the end, drawn beyond the bar
}

// Play/Stop is 32 and Clear 20; every other button is 24. Only the last three, from Mark In
// onwards, sit after the spacer.
TEST(Transport, TenButtonsInOrder) {
    const auto& b = Transport::buttons();
    const std::vector<std::tuple<TransportAction, const char*, double, const char*>> expected = {
        {TransportAction::goToStart, "backward.end.fill", 24, "Go to start (Home)"},
        {TransportAction::frameBack, "chevron.left", 24, "Back one frame (←)"},
        {TransportAction::playBackward, "backward.fill", 24, "Play backward (J) — press again for faster"},
        {TransportAction::playStop, "play.fill", 32, "Play / Stop (Space or K)"},
        {TransportAction::playForward, "forward.fill", 24, "Play forward (L) — press again for 2×, 4×, 8×"},
        {TransportAction::frameForward, "chevron.right", 24, "Forward one frame (→)"},
        {TransportAction::goToEnd, "forward.end.fill", 24, "Go to end (End)"},
        {TransportAction::markIn, "arrow.down.to.line", 24, "Mark In (I)"},
        {TransportAction::markOut, "arrow.up.to.line", 24, "Mark Out (O)"},
        {TransportAction::clearMarks, "xmark", 20, "Clear In and Out (Alt+X)"},
    };
    ASSERT_EQ(b.size(), expected.size());
    for (std::size_t i = 0; i < b.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b[i].action, std::get<0>(expected[i]));
        EXPECT_EQ(b[i].symbol, QString::fromUtf8(std::get<1>(expected[i])));
        EXPECT_EQ(b[i].size, std::get<2>(expected[i]));
        EXPECT_EQ(b[i].help, QString::fromUtf8(std::get<3>(expected[i])));
        EXPECT_EQ(b[i].afterSpacer, i >= 7);
    }
    EXPECT_EQ(Transport::playStopSymbol(true), "pause.fill");
    EXPECT_EQ(Transport::playStopSymbol(false), "play.fill");
    // Beyond any source, and room to spare for frame arithmetic.
    EXPECT_EQ(Transport::sourceEndFrame, (std::int64_t{1} << 61) - 1);
    EXPECT_LT(Transport::sourceEndFrame, std::numeric_limits<std::int64_t>::max() / 4 + 1);
}

// 300 columns over 1000 peaks: each column takes 3 or 4 peaks, the ranges join end to end, and
// they finish at 1000.
TEST(WaveformColumns, ThreeHundredColumnsOverAThousandPeaks) {
    std::vector<float> peaks(1000);
    for (std::size_t i = 0; i < peaks.size(); ++i) peaks[i] = static_cast<float>(i % 7) / 7;
    std::size_t next = 0;
    for (std::size_t x = 0; x < 300; ++x) {
        const auto [a, b] = WaveformColumns::range(x, 300, 1000);
        EXPECT_EQ(a, next);  // contiguous, nothing skipped or repeated
        EXPECT_TRUE(b - a == 3 || b - a == 4) << x;
        next = b;
    }
    EXPECT_EQ(next, 1000u);
    // A width of 300.7 is cut to 300 columns. Each value is the largest peak in its column's
    // range.
    const std::vector<float> values = WaveformColumns::values(peaks, 300.7);  // whole points only
    ASSERT_EQ(values.size(), 300u);
    for (std::size_t x = 0; x < 300; ++x) {
        const auto [a, b] = WaveformColumns::range(x, 300, 1000);
        EXPECT_EQ(values[x], *std::max_element(peaks.begin() + a, peaks.begin() + b));
    }
}

// With 100 peaks over 300 columns, each peak fills 3 columns (x / 3). No peaks, or a width below
// one column, gives no values.
TEST(WaveformColumns, MoreColumnsThanPeaksRepeatNeighbours) {
    std::vector<float> peaks(100);
    for (std::size_t i = 0; i < peaks.size(); ++i) peaks[i] = static_cast<float>(i) / 100;
    const std::vector<float> values = WaveformColumns::values(peaks, 300);
    ASSERT_EQ(values.size(), 300u);
    for (std::size_t x = 0; x < 300; ++x) EXPECT_EQ(values[x], peaks[x / 3]) << x;
    EXPECT_TRUE(WaveformColumns::values({}, 300).empty());
    EXPECT_TRUE(WaveformColumns::values(peaks, 0.5).empty());
}

TEST(WaveformColumns, BarsAreCentredAndAtLeastOnePointHigh) {
    const std::vector<float> silent(50, 0.0f);
    const QPainterPath line = WaveformColumns::path(silent, 300, 40);
    EXPECT_EQ(line.boundingRect(), QRectF(0, 20, 300, 1));
    const std::vector<float> loud{0.5f, 1.0f};
    const QPainterPath bars = WaveformColumns::path(loud, 2, 40);
    EXPECT_TRUE(bars.contains(QPointF(0.5, 10.5)));
    EXPECT_FALSE(bars.contains(QPointF(0.5, 9.5)));
    EXPECT_TRUE(bars.contains(QPointF(1.5, 0.5)));
    EXPECT_EQ(bars.boundingRect(), QRectF(0, 0, 2, 40));
}

TEST(Scopes, KindsInPickerOrderWithTheirTexts) {
    std::vector<QString> texts;
    for (ScopeKind kind : scopeKinds) texts.push_back(scopeKindText(kind));
    EXPECT_EQ(texts, (std::vector<QString>{"Waveform", "Vectorscope", "Histogram"}));
}

// side = 190 for a 300 × 200 area, centred at origin (55, 5). The outer radius is side / 2 and the
// inner radius half that, and the cell splits the side into 128. Label centres sit at 85.5, which
// is 0.9 of the outer radius.
TEST(Scopes, VectorscopeGeometryOnThreeHundredByTwoHundred) {
    const VectorscopeGeometry g = VectorscopeGeometry::of(300, 200);
    EXPECT_DOUBLE_EQ(g.side, 190);
    EXPECT_EQ(g.origin, QPointF(55, 5));
    EXPECT_EQ(g.centre, QPointF(150, 100));
    EXPECT_DOUBLE_EQ(g.outerRadius(), 95);
    EXPECT_DOUBLE_EQ(g.innerRadius(), 47.5);
    EXPECT_DOUBLE_EQ(g.cell, 190.0 / 128);
    for (const auto& [label, degrees] : VectorscopeGeometry::targets()) {
        const QPointF d = g.labelCentre(degrees) - g.centre;
        EXPECT_NEAR(std::hypot(d.x(), d.y()), 85.5, 1e-9) << label.toStdString();
        // Counterclockwise on screen: y grows downwards.
        EXPECT_NEAR(std::atan2(-d.y(), d.x()) * 180 / std::numbers::pi, degrees > 180 ? degrees - 360 : degrees, 1e-9);
    }
    std::vector<QString> labels;
    for (const auto& target : VectorscopeGeometry::targets()) labels.push_back(target.first);
    EXPECT_EQ(labels, (std::vector<QString>{"R", "YL", "G", "CY", "B", "MG"}));
    // The skin-tone line points at about 122.3° and is about 0.449 of the side long.
    const QPointF skin = g.skinToneEnd() - g.centre;
    EXPECT_NEAR(std::atan2(-skin.y(), skin.x()) * 180 / std::numbers::pi, 122.3, 0.05);
    EXPECT_NEAR(std::hypot(skin.x(), skin.y()) / g.side, 0.449, 0.0005);
}

// The arguments are row then column, with the centre at (64, 64). The hue is the counterclockwise
// angle divided by 360, so straight up, (0, 64), gives 0.25.
TEST(Scopes, VectorscopeHueIsTheDirectionFromTheCentre) {
    EXPECT_DOUBLE_EQ(VectorscopeGeometry::hue(64, 64), 0);   // the centre: direction 0
    EXPECT_DOUBLE_EQ(VectorscopeGeometry::hue(64, 100), 0);  // right
    EXPECT_DOUBLE_EQ(VectorscopeGeometry::hue(0, 64), 0.25); // up
    EXPECT_DOUBLE_EQ(VectorscopeGeometry::hue(64, 0), 0.5);  // left
    EXPECT_DOUBLE_EQ(VectorscopeGeometry::hue(127, 64), 0.75);
}

// A 16 × 8 image of one grey value. The last argument, 8, gives the 8 waveform columns counted
// below.
ScopeData grey(int value) {
    std::vector<std::uint8_t> rgba(16 * 8 * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = static_cast<std::uint8_t>(value), rgba[i + 3] = 255;
    return ScopeData::measure(rgba, 16, 8, 8);
}

TEST(Scopes, SolidGreyLightsOneBinPairPerColumnAndTheCentreCell) {
    const ScopeData data = grey(128);
    const std::vector<ScopeCell> cells = WaveformScope::cells(data, 240, 100);
    ASSERT_EQ(cells.size(), 8u);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        EXPECT_DOUBLE_EQ(cells[c].rect.left(), c * 30.0);
        EXPECT_DOUBLE_EQ(cells[c].rect.width(), 30.3);
        EXPECT_DOUBLE_EQ(cells[c].rect.height(), 2.2);
        EXPECT_DOUBLE_EQ(cells[c].opacity, 1);
        EXPECT_DOUBLE_EQ(cells[c].rect.top(), (1 - 128.0 / 255) * 100);
    }
    const VectorscopeGeometry g = VectorscopeGeometry::of(300, 200);
    const std::vector<ScopeCell> dots = g.cells(data);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_DOUBLE_EQ(dots[0].opacity, 1);
    EXPECT_DOUBLE_EQ(dots[0].hue, 0);
    EXPECT_EQ(dots[0].rect.topLeft(), g.origin + QPointF(64 * g.cell, 64 * g.cell));

    // With no waveform columns, there are no cells even though the other data is unchanged.
    ScopeData empty = data;
    empty.waveCols = 0;
    EXPECT_TRUE(WaveformScope::cells(empty, 240, 100).empty());
}

// Each column holds 256 bins. Opacity is the summed pair divided by m, plus 0.15, and it reads 1
// for column 0. Column 1's pair sums to 3, giving 3/25 + 0.15. At height 255 a bin is one point,
// so bin 10 sits at 255 − 10.
TEST(Scopes, WaveformOpacityFollowsTheLargestBin) {
    ScopeData data;
    data.waveCols = 2;
    data.waveform.assign(2 * 256, 0);
    data.waveform[10] = 100;        // column 0, the largest bin: m = 25
    data.waveform[256 + 20] = 2;    // column 1, bins 20 and 21 summed
    data.waveform[256 + 21] = 1;
    const std::vector<ScopeCell> cells = WaveformScope::cells(data, 100, 255);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_DOUBLE_EQ(cells[0].opacity, 1);
    EXPECT_DOUBLE_EQ(cells[0].rect.top(), 255 - 10);
    EXPECT_DOUBLE_EQ(cells[1].opacity, 3.0 / 25 + 0.15);
    EXPECT_DOUBLE_EQ(cells[1].rect.left(), 50);
    // The scale for height 200 has five labels, from 100 at y 6 down to 0 at y 194. They are 47
    // apart, so 50 sits at 100.
    const auto scale = WaveformScope::scale(200);
    ASSERT_EQ(scale.size(), 5u);
    EXPECT_EQ(scale.front(), std::make_pair(QString("100"), 6.0));
    EXPECT_EQ(scale[2], std::make_pair(QString("50"), 100.0));
    EXPECT_EQ(scale.back(), std::make_pair(QString("0"), 194.0));
}

// The tallest bin, 40, reaches 95 % of the height, so its top is at 5. Bin 0 with 10 reaches (1 −
// 0.95 × 10/40) × 100 = 76.25. The path starts at (0, bottom) and then has one point per bin, so
// element 129 is bin 128 at x 128 when the width is 255.
TEST(Scopes, HistogramTallestBinReachesNinetyFivePercent) {
    std::vector<std::uint32_t> counts(256, 0);
    counts[128] = 40;
    counts[0] = 10;
    const QPainterPath path = HistogramScope::path(counts, 255, 100);
    EXPECT_NEAR(path.boundingRect().top(), 5, 1e-9);
    EXPECT_EQ(path.elementAt(0).x, 0);
    EXPECT_EQ(path.elementAt(0).y, 100);
    EXPECT_DOUBLE_EQ(path.elementAt(1).y, (1 - 0.95 * 10 / 40) * 100);
    EXPECT_DOUBLE_EQ(path.elementAt(129).x, 128);
    // All zero: d becomes 1 and the outline lies on the bottom edge.
    const QPainterPath flat = HistogramScope::path(std::vector<std::uint32_t>(256, 0), 255, 100);
    EXPECT_DOUBLE_EQ(flat.boundingRect().height(), 0);
    EXPECT_DOUBLE_EQ(flat.boundingRect().top(), 100);
}

}  // namespace
