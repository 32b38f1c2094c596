// Ruler ticks, scrub snapping, In/Out band, scroll-bar thumb and drag; the
// toolbar's zoom slider, fit and help texts.
#include <gtest/gtest.h>

#include <cmath>

#include "views/timeline/RulerModel.h"
#include "views/timeline/TimelineTools.h"

namespace orv {
namespace {

TEST(Ruler, TickSteps) {
    struct Case {
        double ppf;
        FrameRate rate;
        std::int64_t step;
    };
    const Case cases[] = {
        {3, {30, 1}, 30},         // 90 points: one label a second
        {40, {30, 1}, 2},         // 80 points
        {0.05, {30, 1}, 1800},    // one label a minute, 90 points apart
        {0.05, {1, 1}, 600},      // nothing reaches 80 points: 600 x fps
        {3, {24000, 1001}, 48},   // fps 24: 24 x 3 = 72 < 80, so 2 x fps
        {27, {30, 1}, 5},         // 2 x 27 = 54, 5 x 27 = 135
        {1, {25, 1}, 125},        // 25 and 50 points are too close: 5 x fps
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ruler::tickStep(c.ppf, c.rate), c.step) << c.ppf << " " << c.rate.num;
    }
    EXPECT_EQ(ruler::wholeFPS({30000, 1001}), 30);
    EXPECT_EQ(ruler::wholeFPS({24000, 1001}), 24);
}

TEST(Ruler, TicksStartAtOrBeforeTheLeftEdge) {
    // Scroll 47 with a step of 30: the first tick is frame 30, drawn left of the strip.
    const auto ticks = ruler::ticks(3, 47, {30, 1}, 300);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks[0].frame, 30);
    EXPECT_DOUBLE_EQ(ticks[0].x, -51);
    EXPECT_EQ(ticks[1].frame, 60);
    EXPECT_EQ(ticks.back().frame, 120);  // x 219; frame 150 would be at 309
    // Minor ticks every 6 frames.
    EXPECT_DOUBLE_EQ(ticks[1].minorX[0], 3 * (66 - 47));
    EXPECT_DOUBLE_EQ(ticks[1].minorX[3], 3 * (84 - 47));
    // At 40 points per frame the minor ticks are 0.4 frame apart.
    const auto fine = ruler::ticks(40, 0, {30, 1}, 100);
    EXPECT_DOUBLE_EQ(fine[0].minorX[0], 16);
}

TEST(Ruler, ScrubSnapsWithinItsTolerance) {
    EXPECT_EQ(ruler::scrubTolerance(3), 3);
    EXPECT_EQ(ruler::scrubTolerance(40), 1);
    EXPECT_EQ(ruler::scrubTolerance(0.05), 161);
    OrvSequence seq;
    Clip c;
    c.start = 35;
    c.duration = 30;
    seq.video[0].clips.push_back(c);
    EXPECT_EQ(ruler::scrubFrame(seq, 100, 3, 0, false), 33);
    EXPECT_EQ(ruler::scrubFrame(seq, 100, 3, 0, true), 35);
    EXPECT_EQ(ruler::scrubFrame(seq, 70, 3, 0, true), 23);  // 12 frames from 35: too far
    Marker m;
    m.frame = 21;
    seq.markers.push_back(m);
    EXPECT_EQ(ruler::scrubFrame(seq, 70, 3, 0, true), 21);
}

TEST(Ruler, InOutBand) {
    using ruler::Band;
    EXPECT_FALSE(ruler::inOutBand(std::nullopt, std::nullopt, 400, 1, 0));
    EXPECT_EQ(ruler::inOutBand(100, std::nullopt, 400, 1, 0), (Band{100, 300}));  // In to the end
    EXPECT_EQ(ruler::inOutBand(std::nullopt, 50, 400, 1, 0), (Band{0, 50}));     // start to Out
    EXPECT_EQ(ruler::inOutBand(70, 70, 400, 1, 0), (Band{70, 1}));               // 1 point wide
    EXPECT_EQ(ruler::inOutBand(80, 60, 400, 2, 10), (Band{140, 1}));             // In after Out
}

TEST(Ruler, Shapes) {
    const QPolygonF flag = ruler::markerFlag(50);
    ASSERT_EQ(flag.size(), 5);
    EXPECT_EQ(flag[0], QPointF(45, 12));
    EXPECT_EQ(flag[3], QPointF(50, 24));
    EXPECT_EQ(ruler::playheadLine(10, 26), QRectF(9.25, 0, 1.5, 26));
    EXPECT_EQ(ruler::playheadHead(10)[2], QPointF(10, 12));
}

TEST(ScrollBar, Thumb) {
    // An empty sequence at 3 points per frame, 800 points visible.
    const scrollbar::Thumb t = scrollbar::thumb(1000, 0, 800, 3, 0);
    EXPECT_EQ(t.total, 300);
    EXPECT_NEAR(t.visible, 266.67, 0.01);
    EXPECT_NEAR(t.width / 1000, 0.889, 0.001);
    EXPECT_EQ(t.offset, 0);
    // Never narrower than 30 points.
    EXPECT_EQ(scrollbar::thumb(1000, 10'000'000, 800, 0.05, 0).width, 30);
    // Everything visible: the whole bar.
    EXPECT_EQ(scrollbar::thumb(500, 100, 800, 1, 0).width, 500);
    // Half way.
    const scrollbar::Thumb half = scrollbar::thumb(1000, 1700, 1000, 1, 500);
    EXPECT_EQ(half.width, 500);
    EXPECT_EQ(half.offset, 250);
    // Scrolled past the end: the thumb stays at the end.
    EXPECT_EQ(scrollbar::thumb(1000, 1700, 1000, 1, 5000).offset, 500);
}

TEST(ScrollBar, Drag) {
    const scrollbar::Thumb t = scrollbar::thumb(1000, 1700, 1000, 1, 0);  // total 2000, visible 1000, width 500
    EXPECT_EQ(scrollbar::scrollForDrag(1000, 1000, t), 1000);  // right end: total - visible
    EXPECT_EQ(scrollbar::scrollForDrag(0, 1000, t), 0);        // left end
    EXPECT_EQ(scrollbar::scrollForDrag(500, 1000, t), 500);
    EXPECT_EQ(scrollbar::scrollForDrag(-50, 1000, t), 0);
    // Everything visible: always 0.
    const scrollbar::Thumb all = scrollbar::thumb(500, 100, 800, 1, 0);
    EXPECT_EQ(scrollbar::scrollForDrag(400, 500, all), 0);
    // A bar no wider than its thumb: the raw offset, limited to 0 ... 1.
    const scrollbar::Thumb tight = scrollbar::thumb(20, 1700, 1000, 1, 0);
    EXPECT_EQ(tight.width, 30);
    EXPECT_EQ(scrollbar::scrollForDrag(20, 20, tight), 1000);
}

TEST(Toolbar, ZoomSliderIsLogarithmic) {
    EXPECT_NEAR(timelinetools::sliderMinimum(), -2.99573, 1e-5);
    EXPECT_NEAR(timelinetools::sliderMaximum(), 3.68888, 1e-5);
    EXPECT_DOUBLE_EQ(timelinetools::zoomForSlider(timelinetools::sliderMinimum()), 0.05);
    EXPECT_DOUBLE_EQ(timelinetools::zoomForSlider(timelinetools::sliderMaximum()), 40);
    EXPECT_NEAR(timelinetools::sliderValue(3), 1.0986, 1e-4);
    EXPECT_EQ(timelinetools::zoomForSlider(10), 40);
}

TEST(Toolbar, FitValues) {
    EXPECT_NEAR(timelinetools::fitZoom(0, 800), 25.333, 0.001);
    EXPECT_EQ(timelinetools::fitZoom(100'000, 800), 0.05);
    EXPECT_EQ(timelinetools::fitZoom(30, 100), 2);
    EXPECT_EQ(timelinetools::fitZoom(1, 2000), 40);
    EXPECT_EQ(timelinetools::fitZoom(760, 800), 1);
}

TEST(Toolbar, ToolsInOrderWithTheirKeys) {
    const auto tools = timelinetools::toolButtons();
    const char* names[] = {"Select", "Blade", "Ripple", "Roll", "Slip", "Slide", "Trim"};
    for (std::size_t i = 0; i < tools.size(); ++i) {
        EXPECT_EQ(text(tools[i].tool), names[i]);
        EXPECT_TRUE(tools[i].help.startsWith(QString::fromLatin1(names[i]) + QStringLiteral(" (") +
                                             QChar::fromLatin1(shortcutKey(tools[i].tool)) + QStringLiteral("): ")))
            << tools[i].help.toStdString();
    }
    EXPECT_EQ(tools[0].help, QStringLiteral("Select (A): click to select, drag to move, drag an edge to trim"));
    EXPECT_EQ(tools[5].symbol, QStringLiteral("rectangle.portrait.arrowtriangle.2.outward"));
    EXPECT_EQ(timelinetools::bladeAllHelp(), QStringLiteral("Blade all tracks at the playhead (Ctrl+K)"));
    EXPECT_EQ(timelinetools::fitHelp(), QStringLiteral("Show the whole sequence (Shift+Z)"));
    EXPECT_EQ(timelinetools::zoomSliderHelp(),
              QStringLiteral("Timeline zoom (= and −, Shift+Z fits the whole sequence; pinch or Alt+scroll on the timeline)"));
    EXPECT_EQ(timelinetools::addMarkerAtPlayheadTitle(), QStringLiteral("Add Marker at Playhead (M)"));
    EXPECT_FALSE(fromText<Tool>("select"));  // raw values are case-sensitive
    EXPECT_EQ(fromText<Tool>("Slide"), Tool::slide);
}

}  // namespace
}  // namespace orv
