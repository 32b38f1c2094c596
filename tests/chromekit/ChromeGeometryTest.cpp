// The controls' maths without widgets: the write rule, knob angles, arcs and
// drags, fader pointer mapping and rectangles, spectrum LEDs and bars,
// scrubber positions, meter segments, swatch and button metrics.
#include "chromekit/ChromeButtonStyle.h"
#include "chromekit/ChromeFaderGeometry.h"
#include "chromekit/ChromeKnobGeometry.h"
#include "chromekit/ChromeMeterGeometry.h"
#include "chromekit/ChromeRange.h"
#include "chromekit/ChromeScrubberGeometry.h"
#include "chromekit/ChromeSpectrumGeometry.h"
#include "chromekit/ChromeSwatchGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orv {
namespace {

// Non-finite inputs used to check that each piece of geometry stays finite and within its range.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// write(current, proposed) clamps the proposal into the range. It returns the new value only when
// that differs from the current one.
TEST(ChromeRangeTest, writeClampsAndWritesOnlyChanges) {
    const ChromeRange r(-1, 1);
    EXPECT_EQ(r.write(0, 0.5), 0.5);
    EXPECT_EQ(r.write(0, 7), 1.0);
    EXPECT_EQ(r.write(1, 7), std::nullopt);  // clamped to the current value: nothing written
    EXPECT_EQ(r.write(0, kInf), 1.0);
    EXPECT_EQ(r.write(0, -kInf), -1.0);
    // A NaN proposal writes nothing.
    EXPECT_EQ(r.write(0, kNaN), std::nullopt);
    // A NaN current value never equals the proposal, so the clamped proposal is written.
    EXPECT_EQ(r.write(kNaN, 0.25), 0.25);
}

TEST(ChromeRangeTest, degenerateBoundsStaySafe) {
    // Reversed bounds are put in order.
    EXPECT_EQ(ChromeRange(3, -3), ChromeRange(-3, 3));
    const ChromeRange zero(2, 2);
    EXPECT_EQ(zero.span(), 0);
    // A zero-span range gives fraction 0 instead of dividing by zero.
    EXPECT_EQ(zero.fraction(5), 0);
    EXPECT_EQ(zero.zeroFraction(), 0);
    EXPECT_EQ(zero.clamp(9), 2.0);
    const ChromeRange wild(kNaN, kInf);
    // Non-finite bounds collapse to the range (0, 0).
    EXPECT_EQ(wild, ChromeRange(0, 0));
    // The span of this range overflows a double, yet fraction and zeroFraction must stay finite.
    const ChromeRange huge(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    EXPECT_TRUE(std::isfinite(huge.fraction(1)));
    EXPECT_TRUE(std::isfinite(huge.zeroFraction()));
}

// A drag adds (dx − dy) / 160 × span, and a fine drag adds a fifth of that. In −1..1, dx 80 gives
// 80 / 160 × 2 = 1.0, and fine gives 0.2. Down-and-right drags cancel out.
TEST(ChromeKnobGeometryTest, dragsCoverTheSpanInOneHundredSixtyPoints) {
    const ChromeKnobGeometry g{ChromeRange(-1, 1), false};
    struct Case {
        double dx, dy;
        bool fine;
        double delta;
    };
    for (const Case c : {Case{80, 0, false, 1.0}, Case{80, 0, true, 0.2}, Case{0, -80, false, 1.0},
                         Case{80, 80, false, 0.0}, Case{-40, 0, false, -0.5}, Case{0, 80, true, -0.2}})
        EXPECT_DOUBLE_EQ(g.dragValue(0, c.dx, c.dy, c.fine), c.delta) << c.dx << "," << c.dy << "," << c.fine;
    // The whole translation counts from the start value; the write clamps.
    EXPECT_DOUBLE_EQ(g.dragValue(0.5, 160, 0, false), 2.5);
    // The write clamps 2.5 to 1, which equals the current value 1, so nothing is written.
    EXPECT_EQ(g.range.write(1.0, g.dragValue(0.5, 160, 0, false)), std::nullopt);
}

// The pointer sweeps 270 degrees, from −135 at the minimum to +135 at the maximum. In 0..2, the
// value 1 points straight up.
TEST(ChromeKnobGeometryTest, pointerAnglesAndSteps) {
    const ChromeKnobGeometry g{ChromeRange(0, 2), false};
    EXPECT_DOUBLE_EQ(g.pointerDegrees(0), -135);
    EXPECT_DOUBLE_EQ(g.pointerDegrees(1), 0);
    EXPECT_DOUBLE_EQ(g.pointerDegrees(2), 135);
    EXPECT_DOUBLE_EQ(g.pointerDegrees(9), 135);   // drawn at the nearer end
    EXPECT_DOUBLE_EQ(g.pointerDegrees(kNaN), -135);
    // The key step is span / 50 and the accessibility step is span / 20. In 0..2 these are 0.04
    // and 0.1.
    EXPECT_DOUBLE_EQ(g.keyStep(), 2.0 / 50);
    EXPECT_DOUBLE_EQ(g.accessibilityStep(), 2.0 / 20);
    // With a zero span there is no step and no arc to draw.
    const ChromeKnobGeometry zero{ChromeRange(1, 1), true};
    EXPECT_EQ(zero.keyStep(), 0);
    EXPECT_TRUE(zero.arcTrim(1).empty());
}

// The arc trims are fractions of the full path, on which the whole scale covers 0.75. A unipolar
// arc runs from the start of the scale to the value: 1 in 0..2 is halfway, giving 0.5 × 0.75 =
// 0.375.
TEST(ChromeKnobGeometryTest, valueArcTrims) {
    using Trim = ChromeKnobGeometry::Trim;
    const ChromeKnobGeometry unipolar{ChromeRange(0, 2), false};
    EXPECT_EQ(unipolar.arcTrim(1), (Trim{0, 0.375}));
    EXPECT_TRUE(unipolar.arcTrim(0).empty());
    // A bipolar arc runs between the zero point (halfway, 0.375) and the value. In −1..1, −0.5 is
    // a quarter of the way, giving 0.1875.
    const ChromeKnobGeometry bipolar{ChromeRange(-1, 1), true};
    EXPECT_TRUE(bipolar.arcTrim(0).empty());
    EXPECT_EQ(bipolar.arcTrim(-1), (Trim{0, 0.375}));      // from the top of the scale to the lower left
    EXPECT_EQ(bipolar.arcTrim(1), (Trim{0.375, 0.75}));
    EXPECT_EQ(bipolar.arcTrim(-0.5), (Trim{0.1875, 0.375}));
    // A zero point outside the range is held at the nearer end.
    const ChromeKnobGeometry above{ChromeRange(1, 3), true};
    // Here the zero point is held at the minimum 1, at fraction 0. The value 2 is halfway, giving
    // 0.375.
    EXPECT_EQ(above.arcTrim(2), (Trim{0, 0.375}));
    const ChromeKnobGeometry below{ChromeRange(-3, -1), true};
    // Here the zero point is held at the maximum −1, at 0.75. The value −2 is halfway, giving
    // 0.375.
    EXPECT_EQ(below.arcTrim(-2), (Trim{0.375, 0.75}));
}

TEST(ChromeKnobGeometryTest, partsLayoutAndToolTip) {
    // On a 50-point knob, the cap is inset 4 and the inner cap 8.5, and the focus ring reaches 3
    // beyond the knob.
    EXPECT_EQ(ChromeKnobGeometry::capRect(50), QRectF(4, 4, 42, 42));
    EXPECT_EQ(ChromeKnobGeometry::innerCapRect(50), QRectF(8.5, 8.5, 33, 33));
    EXPECT_EQ(ChromeKnobGeometry::glossRect(50), QRectF(12, 16.5 - 6, 26, 17));
    EXPECT_DOUBLE_EQ(ChromeKnobGeometry::pointerRect(50).width(), 2.5);
    EXPECT_DOUBLE_EQ(ChromeKnobGeometry::pointerRect(10).width(), 2.5);   // never narrower than 2.5
    // The pointer is 5% of the knob's size, with a floor of 2.5: 100 gives 5, and 50 gives 2.5
    // from the floor.
    EXPECT_DOUBLE_EQ(ChromeKnobGeometry::pointerRect(100).width(), 5);
    EXPECT_EQ(ChromeKnobGeometry::focusRingRect(50), QRectF(-3, -3, 56, 56));
    // layout(size, caption size, readout text size) places the knob at (6, 6). The caption top is
    // 6 + 50 + 3 = 59. The readout is 30 + 12 by 13 + 2, with its top at 59 + 11 + 3 = 73.
    const auto l = ChromeKnobGeometry::layout(50, QSizeF(40, 11), QSizeF(30, 13));
    EXPECT_EQ(l.knob, QRectF(6, 6, 50, 50));
    EXPECT_DOUBLE_EQ(l.caption.top(), 59);
    EXPECT_EQ(l.readout.size(), QSizeF(42, 15));
    EXPECT_DOUBLE_EQ(l.readout.top(), 73);
    EXPECT_EQ(ChromeKnobGeometry::toolTip(QStringLiteral("Tint")),
              QStringLiteral("Tint: drag up or right to turn up (Shift = fine). Double-click to reset."));
}

// A vertical fader over −60..12 with a 22-point cap in 34 by 200 points, the same figures as the
// gallery's mixer faders.
ChromeFaderGeometry mixerFader() {
    ChromeFaderGeometry g;
    g.range = ChromeRange(-60, 12);
    g.capLength = 22;
    g.size = QSizeF(34, 200);
    return g;
}

TEST(ChromeFaderGeometryTest, pressesMapTheCapCentreToThePointer) {
    const ChromeFaderGeometry g = mixerFader();
    // The travel is the length minus the cap: 200 − 22 = 178.
    EXPECT_DOUBLE_EQ(g.travel(), 178);
    struct Case {
        double y, value;
    };
    // The cap centre runs from y 189 (minimum) to y 11 (maximum). y 100 is (189 − 100) / 178 = 0.5
    // of the way up, giving −60 + 0.5 × 72 = −24. Points outside the travel clamp.
    for (const Case c : {Case{200 - 11, -60}, Case{11, 12}, Case{100, -24}, Case{250, -60}, Case{-40, 12}})
        EXPECT_DOUBLE_EQ(g.valueAt(QPointF(17, c.y)), c.value) << c.y;
    ChromeFaderGeometry flat = g;
    // Lying flat, the minimum is at the left: x 11 is the minimum and x 189 the maximum.
    flat.vertical = false;
    flat.size = QSizeF(200, 34);
    EXPECT_DOUBLE_EQ(flat.valueAt(QPointF(11, 5)), -60);
    EXPECT_DOUBLE_EQ(flat.valueAt(QPointF(189, 5)), 12);
    // Not longer than its cap: every press sets the minimum.
    ChromeFaderGeometry stub = g;
    stub.size = QSizeF(34, 20);
    EXPECT_LE(stub.travel(), 0);
    for (double y : {0.0, 10.0, 20.0}) EXPECT_DOUBLE_EQ(stub.valueAt(QPointF(17, y)), -60);
}

TEST(ChromeFaderGeometryTest, stepsWalkTheRangeExactly) {
    const ChromeFaderGeometry g = mixerFader();
    double v = -60;
    // Steps the value by keyStep and clamps it: 48 steps from −60 must land exactly on 12, with no
    // floating-point shortfall.
    for (int i = 0; i < 48; ++i) v = *g.range.clamp(v + g.keyStep());
    EXPECT_DOUBLE_EQ(v, 12);
    v = -60;
    // The accessibility step needs 24 steps to reach the top.
    for (int i = 0; i < 24; ++i) v = *g.range.clamp(v + g.accessibilityStep());
    EXPECT_DOUBLE_EQ(v, 12);
}

TEST(ChromeFaderGeometryTest, bipolarFillRunsFromTheMiddleMark) {
    ChromeFaderGeometry g;
    g.range = ChromeRange(-12, 12);
    g.bipolar = true;
    g.capLength = 14;
    g.size = QSizeF(24, 200);  // t = 186, zero at 93
    EXPECT_DOUBLE_EQ(g.fillRect(0).height(), 0);
    const QRectF up = g.fillRect(6);   // from the middle (y = 200 - 100) up to the cap centre at 139.5 + 7
    EXPECT_DOUBLE_EQ(up.bottom(), 200 - (93 + 7));
    EXPECT_DOUBLE_EQ(up.height(), 139.5 - 93);
    const QRectF down = g.fillRect(-6);
    EXPECT_DOUBLE_EQ(down.top(), 200 - (93 + 7));
    EXPECT_DOUBLE_EQ(down.height(), 93 - 46.5);
    // Mark 5 is the middle mark, drawn at 0.9 opacity only on a bipolar fader. All other marks use
    // 0.35.
    EXPECT_DOUBLE_EQ(g.markOpacity(5), 0.9);
    EXPECT_DOUBLE_EQ(g.markOpacity(4), 0.35);
    g.bipolar = false;
    EXPECT_DOUBLE_EQ(g.markOpacity(5), 0.35);
    // A unipolar fill starts at the minimum's cap centre, 7 points above the bottom.
    EXPECT_DOUBLE_EQ(g.fillRect(6).bottom(), 200 - 7);  // from the minimum
}

TEST(ChromeFaderGeometryTest, marksSlotCapAndToolTip) {
    const ChromeFaderGeometry g = mixerFader();
    // Mark 0 is a 1-point line at 200 − 11 − 1 = 188, 0.9 of the width wide and centred on 17.
    // Mark 1 is 0.6 wide. Mark 10 sits at 200 − 190 = 10, so the marks are 17.8 points apart.
    EXPECT_EQ(g.markRect(0), QRectF(17 - 0.45 * 34, 200 - 12, 0.9 * 34, 1));
    EXPECT_EQ(g.markRect(1).width(), 0.6 * 34);
    EXPECT_EQ(g.markRect(10), QRectF(17 - 0.45 * 34, 200 - (11 + 178 + 1), 0.9 * 34, 1));
    // The slot is 6 wide, centred on 17, and runs the 178-point travel from y 11.
    EXPECT_EQ(g.slotRect(), QRectF(14, 11, 6, 178));
    // The cap is at the top for the maximum and at y 178 for the minimum.
    EXPECT_EQ(g.capRect(12), QRectF(0, 0, 34, 22));
    EXPECT_EQ(g.capRect(-60), QRectF(0, 178, 34, 22));
    // The cap line is 2 thick, centred on the minimum cap's centre at y 189.
    EXPECT_EQ(g.capLineRect(-60), QRectF(17 - 0.3 * 34, 188, 0.6 * 34, 2));
    ChromeFaderGeometry wide = g;
    wide.size = QSizeF(80, 200);
    // The cap stays 34 wide even in an 80-wide fader.
    EXPECT_DOUBLE_EQ(wide.capRect(0).width(), 34);
    EXPECT_EQ(ChromeFaderGeometry::toolTip(QStringLiteral("dB"), QStringLiteral("-6.0 dB")),
              QStringLiteral("dB: -6.0 dB. Drag to change, double-click to reset."));
}

TEST(ChromeSpectrumGeometryTest, ledBoundaries) {
    using G = ChromeSpectrumGeometry;
    EXPECT_EQ(G::ledLit(G::level(0.625F, 0)), 10);   // segments 0...9, all accent
    EXPECT_EQ(G::ledColor(9), G::LedColor::accent);
    EXPECT_EQ(G::ledLit(G::level(0.6875F, 0)), 11);  // up to 10, the first yellow
    EXPECT_EQ(G::ledColor(10), G::LedColor::yellow);
    EXPECT_EQ(G::ledColor(13), G::LedColor::yellow);
    EXPECT_EQ(G::ledLit(G::level(0.9375F, 0)), 15);  // up to 14, the first red
    EXPECT_EQ(G::ledColor(14), G::LedColor::red);
    // A beat of 1 swells 0.95 past 1, and the level is held at 1, so all 16 LEDs are lit.
    EXPECT_EQ(G::ledLit(G::level(0.95F, 1)), 16);    // swollen past 1, held at 1
    EXPECT_EQ(G::ledLit(G::level(0, 1)), 0);
    // Negative, NaN and infinite levels clamp to 0 or 16 lit.
    EXPECT_EQ(G::ledLit(G::level(-3, 0)), 0);
    EXPECT_EQ(G::ledLit(G::level(std::numeric_limits<float>::quiet_NaN(), 0)), 0);
    EXPECT_EQ(G::ledLit(G::level(std::numeric_limits<float>::infinity(), 0)), 16);
    EXPECT_EQ(G::ledLit(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(ChromeSpectrumGeometryTest, beatGlowAndSwell) {
    using G = ChromeSpectrumGeometry;
    // The beat must reach a threshold between 0.02 and 0.03 before the glow shows.
    EXPECT_FALSE(G::glows(0.02F));
    EXPECT_TRUE(G::glows(0.03F));
    // The swell factor is 1 + 0.12 × beat: 0.02 gives 1.0024. The beat is clamped to 0..1, so 2
    // acts like 1 and −1 acts like 0.
    EXPECT_FLOAT_EQ(G::level(0.5F, 0.02F), 0.5F * 1.0024F);  // swollen though not glowing
    EXPECT_FLOAT_EQ(G::level(0.5F, 2.0F), G::level(0.5F, 1.0F));
    EXPECT_FLOAT_EQ(G::level(0.5F, -1.0F), 0.5F);
    EXPECT_FLOAT_EQ(G::peak(1.5F), 1.0F);
    G g;
    g.size = QSizeF(300, 100);
    // The mirror style glows from the centre, the bars style from the bottom middle. The radius
    // here is 0.75 × 300 = 225.
    EXPECT_EQ(g.glowCentre(ChromeSpectrumStyle::mirror), QPointF(150, 50));
    EXPECT_EQ(g.glowCentre(ChromeSpectrumStyle::bars), QPointF(150, 100));
    EXPECT_DOUBLE_EQ(g.glowRadius(), 225);
}

TEST(ChromeSpectrumGeometryTest, barsGapsAndMinimumWidth) {
    ChromeSpectrumGeometry g;
    g.size = QSizeF(300, 100);
    g.bands = 48;
    // The gap is 3 up to 48 bands and 1.5 from 49 bands.
    EXPECT_DOUBLE_EQ(g.gap(), 3);
    g.bands = 49;
    EXPECT_DOUBLE_EQ(g.gap(), 1.5);
    g.bands = 1000;  // too many for the width: every bar is still 1 point
    EXPECT_DOUBLE_EQ(g.barWidth(), 1);
    // A 1-point bar plus a 1.5-point gap is a pitch of 2.5.
    EXPECT_DOUBLE_EQ(g.barX(999), 2.5 * 999);
    g.bands = 10;
    // With 10 bands: (300 − 9 × 3) / 10 = 27.3.
    EXPECT_DOUBLE_EQ(g.barWidth(), 27.3);
    EXPECT_EQ(g.barRect(0, 0), QRectF(0, 100, 27.3, 1));  // a silent bar is still 1 point
    EXPECT_EQ(g.mirrorRect(0, 0).height(), 1);
    // A full bar stops 3 points below the top, leaving room for the peak, which starts at 0.
    EXPECT_DOUBLE_EQ(g.barRect(1, 1).top(), 3);
    EXPECT_DOUBLE_EQ(g.peakRect(1, 1).top(), 0);
    // Each LED is 100 / 16 = 6.25 tall less 2. The top LED, number 15, starts at y 1.
    EXPECT_DOUBLE_EQ(g.ledRect(0, 15).top(), 1);
    EXPECT_DOUBLE_EQ(g.ledRect(0, 0).height(), 100.0 / 16 - 2);
    // x 15 is the middle of the first 30-point tenth of the width. y 5 is the height at full
    // level.
    EXPECT_EQ(g.linePoint(0, 1), QPointF(15, 5));
}

TEST(ChromeSpectrumGeometryTest, stylesById) {
    QStringList ids, titles;
    for (ChromeSpectrumStyle s : ChromeSpectrumStyles::all()) {
        ids << ChromeSpectrumStyles::id(s);
        titles << ChromeSpectrumStyles::title(s);
        // Every style survives the round trip through its id.
        EXPECT_EQ(ChromeSpectrumStyles::fromId(ChromeSpectrumStyles::id(s)), s);
    }
    EXPECT_EQ(ids, (QStringList{"bars", "mirror", "peaks", "led", "line"}));
    EXPECT_EQ(titles, (QStringList{"Bars", "Mirror", "Bars + Peaks", "LED Blocks", "Wave Line"}));
    // Ids match exactly: a title-cased id is not found.
    EXPECT_EQ(ChromeSpectrumStyles::fromId(QStringLiteral("Bars")), std::nullopt);
}

TEST(ChromeScrubberGeometryTest, pointerAndShownPositions) {
    // The track is the width less an inset at each side: 400.
    const ChromeScrubberGeometry g{400 + 2 * ChromeScrubberGeometry::inset};
    const double w = g.trackWidth();
    EXPECT_DOUBLE_EQ(w, 400);
    EXPECT_DOUBLE_EQ(g.valueAt(ChromeScrubberGeometry::inset + w / 4), 0.25);
    EXPECT_DOUBLE_EQ(g.valueAt(-50), 0);
    EXPECT_DOUBLE_EQ(g.valueAt(9000), 1);
    EXPECT_DOUBLE_EQ(ChromeScrubberGeometry::shown(1.5, std::nullopt), 1);
    EXPECT_DOUBLE_EQ(ChromeScrubberGeometry::shown(-0.2, std::nullopt), 0);
    // When the second argument is given, it is shown in place of the first.
    EXPECT_DOUBLE_EQ(ChromeScrubberGeometry::shown(0.9, 0.3), 0.3);
    EXPECT_DOUBLE_EQ(ChromeScrubberGeometry::shown(kNaN, std::nullopt), 0);
    // Narrower than a point: the raw track x, clamped.
    const ChromeScrubberGeometry narrow{2 * ChromeScrubberGeometry::inset + 0.5};
    EXPECT_NEAR(narrow.valueAt(ChromeScrubberGeometry::inset + 0.4), 0.4, 1e-12);
    EXPECT_DOUBLE_EQ(narrow.valueAt(ChromeScrubberGeometry::inset + 3), 1);
    EXPECT_EQ(g.capRect(0).center().x(), ChromeScrubberGeometry::inset);
    // A cap for 1.5 is drawn at the track's end.
    EXPECT_EQ(g.capRect(1.5).center().x(), ChromeScrubberGeometry::inset + w);
    // The played part never goes below zero width.
    EXPECT_DOUBLE_EQ(g.playedRect(-0.2).width(), 0);
}

TEST(ChromeScrubberGeometryTest, marksAndRegion) {
    const ChromeScrubberGeometry g{100 + 2 * ChromeScrubberGeometry::inset};
    const double x0 = ChromeScrubberGeometry::inset;
    // regionRect(in, out, playhead): with no out point, the region runs from in (20) to the
    // playhead (50).
    EXPECT_EQ(g.regionRect(0.2, std::nullopt, 0.5), QRectF(x0 + 20, 4, 30, 14));
    // A playhead before the in point still gives a region 2 wide.
    EXPECT_EQ(g.regionRect(0.6, std::nullopt, 0.5), QRectF(x0 + 60, 4, 2, 14));
    // With no in point there is no region.
    EXPECT_EQ(g.regionRect(std::nullopt, 0.7, 0.5), std::nullopt);
    // With both points set, the region is in to out, and the playhead is ignored.
    EXPECT_EQ(g.regionRect(0.2, 0.4, 0.9), QRectF(x0 + 20, 4, 20, 14));
    // A tick is 2 wide, centred on its position, from y 2 with a height of 18.
    EXPECT_EQ(g.tickRect(0.2), QRectF(x0 + 19, 2, 2, 18));
    EXPECT_EQ(g.tickRect(1.3).left(), x0 + 129);  // marks are not clamped
}

TEST(ChromeScrubberGeometryTest, accessibilityValueAndSteps) {
    using G = ChromeScrubberGeometry;
    // Percentages are truncated toward zero: 25.6 gives 25, 98.5 gives 98 and −1.9 gives −1. NaN
    // gives 0, and infinity saturates at the largest int.
    EXPECT_EQ(G::accessibleValue(0.256), QStringLiteral("25 percent"));
    EXPECT_EQ(G::accessibleValue(0.985), QStringLiteral("98 percent"));
    EXPECT_EQ(G::accessibleValue(-0.019), QStringLiteral("-1 percent"));
    EXPECT_EQ(G::accessibleValue(kNaN), QStringLiteral("0 percent"));
    EXPECT_EQ(G::accessibleValue(kInf), QStringLiteral("2147483647 percent"));
    // Steps of 0.05 are clamped to 0..1.
    EXPECT_DOUBLE_EQ(G::increment(0.98), 1.0);
    EXPECT_DOUBLE_EQ(G::decrement(0.03), 0.0);
    EXPECT_DOUBLE_EQ(G::increment(0.5), 0.55);
}

// Colour is chosen from the fraction f = i / n: red when f > 0.85, yellow when f > 0.65. With 24
// segments, 21/24 = 0.875 is red, 20/24 ≈ 0.833 is yellow, 16/24 ≈ 0.667 is yellow and 15/24 =
// 0.625 is accent.
TEST(ChromeMeterGeometryTest, segmentColours) {
    using G = ChromeMeterGeometry;
    using C = G::SegmentColor;
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(G::color(i, 24), i >= 21 ? C::red : i >= 16 ? C::yellow : C::accent) << i;
    // Equal to 0.85 is not red, and equal to 0.65 is not yellow.
    EXPECT_EQ(G::color(17, 20), C::yellow);  // f = 0.85 exactly
    EXPECT_EQ(G::color(13, 20), C::accent);  // f = 0.65 exactly
    EXPECT_EQ(G::color(18, 20), C::red);
    EXPECT_EQ(G::color(19, 20), C::red);
    EXPECT_EQ(G::color(9, 10), C::red);
    EXPECT_EQ(G::color(8, 10), C::yellow);
    EXPECT_EQ(G::color(7, 10), C::yellow);
    EXPECT_EQ(G::color(6, 10), C::accent);
}

TEST(ChromeMeterGeometryTest, litSegments) {
    using G = ChromeMeterGeometry;
    // The lit count is the level × n rounded up: 0.9 × 24 = 21.6 gives 22, and 0.1 × 24 = 2.4
    // gives 3.
    EXPECT_EQ(G::litCount(24, 0), 0);
    EXPECT_EQ(G::litCount(24, 1), 24);
    EXPECT_EQ(G::litCount(24, 0.5F), 12);
    EXPECT_EQ(G::litCount(24, 0.9F), 22);   // up to the first red one
    EXPECT_EQ(G::litCount(24, 0.1F), 3);
    // A segment is lit only when level > i / n.
    EXPECT_FALSE(G::lit(6, 24, 0.25F));     // a level of exactly i / n leaves segment i dark
    EXPECT_TRUE(G::lit(5, 24, 0.25F));
    // NaN lights nothing, levels above 1 light every segment, and counts of zero or less have
    // none. segmentCount clamps into 0..maxSegments.
    EXPECT_EQ(G::litCount(24, std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(G::litCount(24, 7), 24);
    EXPECT_EQ(G::litCount(0, 1), 0);
    EXPECT_EQ(G::litCount(-5, 1), 0);
    EXPECT_EQ(G::segmentCount(-5), 0);
    EXPECT_EQ(G::segmentCount(std::numeric_limits<int>::max()), G::maxSegments);
}

TEST(ChromeMeterGeometryTest, laddersShareTheHeight) {
    ChromeMeterGeometry g;
    g.size = QSizeF(23, 142);
    g.segments = 24;  // (142 - 46) / 24 = 4 points a segment
    // There are two 8-wide ladders, at x 2 and x 13. The 23 gaps of 2 points take 46 points,
    // leaving 96 for 24 segments of 4 points each.
    EXPECT_EQ(g.ladderRect(0), QRectF(2, 0, 8, 142));
    EXPECT_EQ(g.ladderRect(1), QRectF(13, 0, 8, 142));
    EXPECT_EQ(g.segmentRect(0, 0), QRectF(2, 138, 8, 4));
    // The pitch is 6, so the top segment, 23, starts at 138 − 23 × 6 = 0.
    EXPECT_EQ(g.segmentRect(1, 23), QRectF(13, 0, 8, 4));
    g.segments = 0;
    // With no segments, the rectangle is null.
    EXPECT_TRUE(g.segmentRect(0, 0).isNull());
}

TEST(ChromeSwatchGeometryTest, fortyPointSwatch) {
    const ChromeSwatchGeometry g{40};
    // The cap is inset 4, giving 32 points. The gloss is 0.75 × 32 by 0.45 × 32, centred 6 above
    // the middle. The dot is 0.2 × 32, centred 8 below it. The ring reaches 4 beyond the swatch.
    EXPECT_EQ(g.cap(), QRectF(4, 4, 32, 32));
    EXPECT_EQ(g.gloss().size(), QSizeF(24, 14.4));
    EXPECT_DOUBLE_EQ(g.gloss().center().y(), 20 - 6);
    EXPECT_DOUBLE_EQ(g.dot().width(), 6.4);
    EXPECT_DOUBLE_EQ(g.dot().center().y(), 20 + 8);
    EXPECT_EQ(g.ring(), QRectF(-4, -4, 48, 48));
}

TEST(ChromeButtonStyleTest, paddingAndFont) {
    using S = ChromeButtonStyle::Shape;
    // Compact padding is 11 by 5 with an 11-point font. A (rounded, true, false) style gets 16 by
    // 8. A round shape has no padding.
    EXPECT_EQ(ChromeButtonStyle(S::pill, false, true).padding(), QMarginsF(11, 5, 11, 5));
    EXPECT_EQ(ChromeButtonStyle(S::rounded, true, false).padding(), QMarginsF(16, 8, 16, 8));
    EXPECT_EQ(ChromeButtonStyle(S::round, false, false).padding(), QMarginsF());
    EXPECT_DOUBLE_EQ(ChromeButtonStyle(S::pill, false, true).fontSize(), 11);
    EXPECT_DOUBLE_EQ(ChromeButtonStyle(S::pill, false, false).fontSize(), 12.5);
}

TEST(ChromeButtonStyleTest, insettingTwiceEqualsInsettingOnceBySum) {
    using S = ChromeButtonStyle::Shape;
    const QRectF frame(0, 0, 120, 36);
    for (S shape : {S::pill, S::round, S::rounded}) {
        // Insetting by 1 and then 2 must give the same path as insetting by 3. That leaves a 114
        // by 30 body for pill and rounded shapes, and for a round shape a 30-point circle centred
        // at x 60, so its left edge is at 45.
        const AnyInsettableShape outline = ChromeButtonStyle(shape, false, false).outline();
        const QPainterPath twice = outline.inset(1).inset(2).path(frame);
        const QPainterPath once = outline.inset(3).path(frame);
        EXPECT_EQ(twice, once) << static_cast<int>(shape);
        EXPECT_EQ(twice.boundingRect(), shape == S::round ? QRectF(45, 3, 30, 30) : QRectF(3, 3, 114, 30));
    }
    // A round outline is the circle inscribed in the frame's shorter side.
    EXPECT_EQ(CircleShape{}.path(frame).boundingRect(), QRectF(42, 0, 36, 36));
}

}  // namespace
}  // namespace orv
