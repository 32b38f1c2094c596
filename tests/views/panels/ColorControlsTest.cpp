// The colour controls: the knob table and texts, the bindings of a clip's
// grade with their undo names and coalescing, the wheel and curve maths, and
// the panel over a live controller.
#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "chromekit/ChromeKnob.h"
#include "chromekit/ChromeSegmented.h"
#include "engine/ColorGrade.h"
#include "views/panels/ColorControls.h"
#include "views/panels/ColorGradeBindings.h"
#include "views/panels/ColorWheel.h"
#include "views/panels/ColorWheelGeometry.h"
#include "views/panels/CurveEditing.h"
#include "views/panels/CurveEditor.h"
#include "views/panels/PanelKit.h"
#include "widgets/SliderRow.h"
#include "widgets/ThemedLabel.h"

#include "tests/views/panels/AudioColorTestSupport.h"

namespace orv {
namespace {

using namespace GradeRules;
using audiocolortest::PanelTest;
using audiocolortest::soundProject;

// The lookup searches the knob table by title and throws if none matches, so a misspelt name fails
// the test rather than reading some other knob.
const KnobSpec& knobNamed(const char* title) {
    for (const KnobSpec& spec : primaryKnobs())
        if (std::string(spec.title) == title) return spec;
    throw std::logic_error("no such knob");
}

// Exposure shows one signed decimal, the other bipolar knobs two. Saturation is the only knob that
// is not bipolar and is shown as a percentage with the fraction dropped, so 0.999 reads 99%.
TEST(GradeRules, primaryKnobs) {
    const std::array<const char*, 5> order{"Exposure", "Contrast", "Saturation", "Temperature", "Tint"};
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_STREQ(primaryKnobs()[i].title, order[i]);
    struct Case {
        const char* knob;
        double value;
        const char* text;
    };
    for (const Case& c : {Case{"Saturation", 1, "100%"}, Case{"Saturation", 0, "0%"}, Case{"Saturation", 2, "200%"},
                          Case{"Saturation", 0.999, "99%"}, Case{"Exposure", 0, "+0.0"}, Case{"Exposure", -3, "-3.0"},
                          Case{"Contrast", 0.5, "+0.50"}, Case{"Tint", 0.25, "+0.25"}, Case{"Tint", -0.25, "-0.25"},
                          Case{"Temperature", 1, "+1.00"}})
        EXPECT_EQ(knobNamed(c.knob).text(c.value), QLatin1String(c.text)) << c.knob << " " << c.value;
    // Every knob's default equals its field in the neutral grade, so a reset and a fresh knob
    // agree.
    const ColorGrade neutral = neutralGrade();
    for (const KnobSpec& spec : primaryKnobs()) {
        EXPECT_DOUBLE_EQ(neutral.*spec.field, spec.defaultValue) << spec.title;
        EXPECT_EQ(spec.bipolar, std::string(spec.title) != "Saturation") << spec.title;
    }
    EXPECT_DOUBLE_EQ(knobNamed("Exposure").lower, -3);
    EXPECT_DOUBLE_EQ(knobNamed("Saturation").upper, 2);
}

// Indexes 0 to 3 pick the master, red, green and blue curves, and a larger index such as 7 still
// gives blue. The LUT name drops the folder and only the last extension, and an empty path gives
// an empty name.
TEST(GradeRules, curveChannelsAndLUTName) {
    EXPECT_EQ(curveField(0), &ColorGrade::master);
    EXPECT_EQ(curveField(1), &ColorGrade::red);
    EXPECT_EQ(curveField(2), &ColorGrade::green);
    EXPECT_EQ(curveField(3), &ColorGrade::blue);
    EXPECT_EQ(curveField(7), &ColorGrade::blue);
    EXPECT_EQ(curveTint(0), QColor(Qt::white));
    EXPECT_GT(curveTint(1).red(), 200);
    EXPECT_GT(curveTint(2).green(), 200);
    EXPECT_GT(curveTint(3).blue(), 200);
    EXPECT_EQ(lutName("/home/a/LUTs/Film Look.cube"), "Film Look");
    EXPECT_EQ(lutName("/x/teal.orange.cube"), "teal.orange");
    EXPECT_EQ(lutName(""), "");
}

// A pointer's offset from the centre is divided by the usable radius, with y pointing up. It is
// shortened to length 1 when it reaches past the rim, then rounded to thousandths. For example,
// (120,64) is 56 points right of the centre, which gives x = 1.
TEST(WheelGeometryTest, positionsFromThePointer) {
    const WheelGeometry wheel;  // 128 points: R 64, usable 56
    EXPECT_EQ(wheel.position({64, 64}), QPointF(0, 0));
    EXPECT_EQ(wheel.position({120, 64}), QPointF(1, 0));
    const double far = 64 + 200 / std::sqrt(2.0);
    // A point 200 points out at 45 degrees is pulled back to the unit circle, which gives 0.707 on
    // both axes.
    EXPECT_EQ(wheel.position({far, 64 - (far - 64)}), QPointF(0.707, 0.707));  // 45 degrees beyond the rim
    EXPECT_EQ(wheel.position({64 + 0.12345 * 56, 64}), QPointF(0.123, 0));
    // With a radius of 100 the usable reach is 92, since (8,100) gives -1. (150,50) is 50 points
    // right and 50 up, and 50/92 gives 0.543. (284,100) is 184 out and is pulled back to 1.
    const WheelGeometry big{100};
    struct Case {
        QPointF pointer;
        QPointF position;
    };
    for (const Case& c : {Case{{192, 100}, {1, 0}}, Case{{100, 8}, {0, 1}}, Case{{284, 100}, {1, 0}},
                          Case{{150, 50}, {0.543, 0.543}}, Case{{8, 100}, {-1, 0}}})
        EXPECT_EQ(big.position(c.pointer), c.position) << c.pointer.x() << "," << c.pointer.y();
    // Halves round away from zero in both directions.
    EXPECT_DOUBLE_EQ(WheelGeometry::thousandths(0.0005), 0.001);
    EXPECT_DOUBLE_EQ(WheelGeometry::thousandths(-0.0005), -0.001);
    // The puck centre is not pulled back to the circle. (1,1) places it 56 points right and 56 up
    // from (64,64).
    EXPECT_EQ(wheel.puckCentre(1, 1), QPointF(120, 8));
    EXPECT_TRUE(wheel.contains({64, 1}));
    // (64,1) is 63 points from the centre, inside the radius of 64. (2,2) is about 88 points away.
    EXPECT_FALSE(wheel.contains({2, 2}));  // the square's corner lies outside the circle
    EXPECT_EQ(WheelGeometry::readout({0.5, -0.25, 0.4}), QStringLiteral("x +0.50  y -0.25  \u263C +0.40"));
}

// Points in the unit square of a 100 x 100 area.
QPointF at(double x, double y) { return {x * 100, (1 - y) * 100}; }
// The area matches the helper above: 100 by 100, with y growing downward.
const QSizeF area{100, 100};

// A move takes the points, the press point and the current pointer. The press either picks a
// nearby point or adds one, and the pointer sets where it goes. Dragged points keep 0.01 inside
// their neighbours in x and stay within 0 to 1 in y.
TEST(CurveEditingTest, pressAddsOrPicksAndDragsStayBetweenNeighbours) {
    const std::vector<CurvePoint> neutral = CurveEditing::neutral().points;
    CurveDrag drag;
    auto points = drag.move(neutral, at(0.5, 0.5), at(0.5, 0.5), area);  // a press on an empty spot
    ASSERT_TRUE(points);
    EXPECT_EQ(*points, (std::vector<CurvePoint>{{0, 0}, {0.5, 0.5}, {1, 1}}));
    EXPECT_EQ(drag.dragIndex(), 1);
    points = drag.move(*points, at(0.5, 0.5), at(-0.4, 1.3), area);  // far left, above the top
    EXPECT_EQ((*points)[1], (CurvePoint{0.01, 1}));
    points = drag.move(*points, at(0.5, 0.5), at(2, -1), area);  // past the right neighbour, below the bottom
    EXPECT_DOUBLE_EQ((*points)[1].x, 0.99);
    EXPECT_DOUBLE_EQ((*points)[1].y, 0);
    drag.end();
    EXPECT_FALSE(drag.dragIndex());

    // Within 0.05 in x and 0.07 in y: that point moves, nothing is added.
    const std::vector<CurvePoint> three{{0, 0}, {0.5, 0.5}, {1, 1}};
    // A picked point goes exactly to the pointer's place, with no offset kept from where the press
    // landed.
    points = drag.move(three, at(0.54, 0.56), at(0.6, 0.7), area);
    ASSERT_EQ(points->size(), 3u);
    EXPECT_NEAR((*points)[1].x, 0.6, 1e-12);
    EXPECT_NEAR((*points)[1].y, 0.7, 1e-12);
    drag.end();
    // Just outside the box (0.06 in x): a new point.
    points = drag.move(three, at(0.56, 0.5), at(0.56, 0.5), area);
    EXPECT_EQ(points->size(), 4u);
    drag.end();
    // Two qualify: the earlier one in the list is taken.
    const std::vector<CurvePoint> close{{0, 0}, {0.5, 0.5}, {0.52, 0.52}, {1, 1}};
    // From (0.51,0.51), both (0.5,0.5) and (0.52,0.52) lie within the pick box, so index 1 is
    // taken.
    drag.move(close, at(0.51, 0.51), at(0.51, 0.51), area);
    EXPECT_EQ(drag.dragIndex(), 1);
    drag.end();
    // The end points move only up and down.
    points = drag.move(neutral, at(0.01, 0.02), at(0.4, 0.3), area);
    EXPECT_EQ((*points)[0].x, 0);
    EXPECT_NEAR((*points)[0].y, 0.3, 1e-12);
    drag.end();
    points = drag.move(neutral, at(0.99, 0.99), at(0.4, 0.8), area);
    EXPECT_EQ((*points)[1].x, 1);
    EXPECT_NEAR((*points)[1].y, 0.8, 1e-12);
}

// Removal is refused when only two points remain or the index is out of range. With three points,
// even an end point can be removed.
TEST(CurveEditingTest, removePointAndTheLine) {
    const std::vector<CurvePoint> two{{0, 0}, {1, 1}};
    EXPECT_FALSE(CurveEditing::removePoint(two, 0));
    EXPECT_FALSE(CurveEditing::removePoint(two, 1));
    const std::vector<CurvePoint> three{{0, 0}, {0.5, 0.7}, {1, 1}};
    EXPECT_EQ(*CurveEditing::removePoint(three, 0), (std::vector<CurvePoint>{{0.5, 0.7}, {1, 1}}));
    EXPECT_EQ(*CurveEditing::removePoint(three, 1), two);
    EXPECT_FALSE(CurveEditing::removePoint(three, 3));
    EXPECT_FALSE(CurveEditing::removePoint(three, -1));
    // The identity curve is drawn as 101 samples across the width, with y flipped. The place of
    // (0.5, 0.25) is 95 across and 140 × 0.75 = 105 down.
    const auto line = CurveEditing::line(ToneCurve{}, {190, 140});
    ASSERT_EQ(line.size(), 101u);
    EXPECT_EQ(line.front(), QPointF(0, 140));
    EXPECT_EQ(line.back(), QPointF(190, 0));
    EXPECT_EQ(CurveEditing::place({0.5, 0.25}, {190, 140}), QPointF(95, 105));
}

using GradeBindingTest = PanelTest;

// Ten writes 0.05 s apart join one "Exposure" step. A 1.5 s pause then ends the window, so the
// next write starts a second step.
TEST_F(GradeBindingTest, knobsCoalescePerName) {
    const auto made = soundProject();
    EditorModel& m = makeBuilt(made.project);
    GradeBinding grade(m, made.picture);
    const Binding<double> exposure = grade.knob(knobNamed("Exposure"));
    for (int i = 1; i <= 10; ++i) {
        exposure.set(i * 0.1);
        scheduler->advance(0.05);
    }
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Exposure"});
    scheduler->advance(1.5);
    exposure.set(2);
    grade.knob(knobNamed("Contrast")).set(0.2);
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"Exposure", "Exposure", "Contrast"}));
    EXPECT_DOUBLE_EQ(exposure.get(), 2);

    grade.wheel(&ColorGrade::gamma).set(ColorWheel{0.1, 0.2, 0.3});
    grade.curve(1).set(ToneCurve{{{0, 0.1}, {1, 1}}});
    grade.lutAmount().set(0.4);
    EXPECT_EQ(undoNames().back(), "LUT Amount");
    const ColorGrade g = grade.grade();
    EXPECT_EQ(g.gamma, (ColorWheel{0.1, 0.2, 0.3}));
    EXPECT_EQ(g.red.points.front(), (CurvePoint{0, 0.1}));
    EXPECT_EQ(g.master, ToneCurve{});
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"Exposure", "Exposure", "Contrast", "Color Wheel", "Curve",
                                                      "LUT Amount"}));
}

TEST_F(GradeBindingTest, resetOnAndRemove) {
    const auto made = soundProject();
    Project project = made.project;
    // The first video clip's grade is moved away from neutral and disabled, with a LUT, before the
    // model is built.
    ColorGrade& graded = project.active().video[0].clips.mut(0).grade.edit();
    graded.exposure = 1;
    graded.lutPath = "/tmp/look.cube";
    graded.lutAmount = 0.4;
    graded.enabled = false;
    EditorModel& m = makeBuilt(project);
    GradeBinding grade(m, made.picture);

    grade.setEnabled(true);
    EXPECT_TRUE(grade.grade().enabled);
    // Turning the grade on changes only the switch. Removing the LUT clears its path but keeps its
    // amount.
    EXPECT_DOUBLE_EQ(grade.grade().exposure, 1);  // switching keeps the values
    grade.removeLUT();
    EXPECT_FALSE(grade.grade().lutPath);
    EXPECT_DOUBLE_EQ(grade.grade().lutAmount, 0.4);
    // The two undos empty the history, so the reset is the only step.
    m.undo();
    m.undo();
    grade.reset();
    EXPECT_EQ(grade.grade(), neutralGrade());
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Reset Grade"});
    grade.reset();  // already neutral: nothing
    EXPECT_EQ(undoNames().size(), 1u);
    m.undo();
    // One undo of the reset restores every field of the earlier grade.
    EXPECT_EQ(grade.grade(), graded);  // the whole grade back, LUT path and amount included
}

// For a missing clip, knobs read their spec defaults, such as saturation 1 shown as 100%, and
// writes of every kind record nothing.
TEST_F(GradeBindingTest, aClipThatIsGoneShowsDefaults) {
    const auto made = soundProject();
    EditorModel& m = makeBuilt(made.project);
    GradeBinding gone(m, Uuid::make());
    EXPECT_DOUBLE_EQ(gone.knob(knobNamed("Saturation")).get(), 1);
    EXPECT_EQ(knobNamed("Saturation").text(gone.knob(knobNamed("Saturation")).get()), "100%");
    gone.knob(knobNamed("Exposure")).set(1);
    gone.reset();
    gone.setEnabled(false);
    gone.wheel(&ColorGrade::lift).set(ColorWheel{1, 0, 0});
    EXPECT_TRUE(m.history().undo.empty());
}

using ColorWidgetTest = PanelTest;

TEST_F(ColorWidgetTest, wheelClicksDragsAndDoubleClicks) {
    auto value = Binding<ColorWheel>::holding(ColorWheel{0, 0, 0.4});
    int writes = 0;
    // The binding reads from value and counts each write before passing it on, so a click that
    // changes nothing can be detected.
    Binding<ColorWheel> counted{value.get, [&](const ColorWheel& w) {
                                    ++writes;
                                    value.set(w);
                                }};
    WheelControl control(QStringLiteral("Lift (shadows)"), counted);
    control.resize(control.sizeHint());
    WheelDisc* disc = control.disc();
    ASSERT_EQ(disc->size(), QSize(128, 128));
    // (120,64) is the right rim, giving x 1. The drag 28 points up from the centre gives y 28/56 =
    // 0.5.
    QTest::mouseClick(disc, Qt::LeftButton, Qt::NoModifier, QPoint(120, 64));
    EXPECT_EQ(value.get(), (ColorWheel{1, 0, 0.4}));
    audiocolortest::drag(disc, QPointF(64, 64), QPointF(64, 64 - 28));
    EXPECT_EQ(value.get(), (ColorWheel{0, 0.5, 0.4}));
    // A double click recentres x and y but keeps the brightness of 0.4.
    QTest::mouseDClick(disc, Qt::LeftButton, Qt::NoModifier, QPoint(100, 40));
    EXPECT_EQ(value.get(), (ColorWheel{0, 0, 0.4}));  // recentred, brightness kept
    const int before = writes;
    QTest::mouseClick(disc, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));  // outside the circle
    EXPECT_EQ(writes, before);
    // The readout is refreshed from the binding's current value before it is checked.
    control.refresh();
    EXPECT_EQ(control.readout()->text(), QStringLiteral("x +0.00  y +0.00  \u263C +0.40"));
    EXPECT_EQ(control.slider()->toolTip(), WheelControl::sliderHelp);
}

// The ring shows, under the puck, the colour the grade moves toward: at each
// compass point the ring's hue and the hue of a mid-grey patch graded by
// that wheel agree within 30 degrees, for all three wheels.
TEST_F(ColorWidgetTest, ringHueUnderThePuckIsTheHueTheGradeGives) {
    // The ring is painted on black at the panel's size of 128, so its pixels can be sampled at
    // each puck position.
    QImage ring(128, 128, QImage::Format_ARGB32_Premultiplied);
    ring.fill(Qt::black);
    {
        QPainter p(&ring);
        p.setRenderHint(QPainter::Antialiasing);
        WheelDisc::paint(p, 128, ColorWheel{});  // puck in the middle, out of the way
    }
    // Hue distance is taken around the circle, so 350 and 10 are 20 degrees apart.
    const auto hueDistance = [](double a, double b) {
        const double d = std::fmod(std::fabs(a - b), 360.0);
        return std::min(d, 360 - d);
    };
    struct Compass {
        const char* name;
        double x, y;
    };
    for (const Compass& c : {Compass{"right", 1, 0}, Compass{"up", 0, 1}, Compass{"left", -1, 0}, Compass{"down", 0, -1}}) {
        // Each compass position is sampled where the puck would sit at full offset, 56 points from
        // the centre.
        const QPointF under = WheelGeometry{64}.puckCentre(c.x, c.y);
        const double ringHue = ring.pixelColor(under.toPoint()).hsvHueF() * 360;
        for (ColorWheel ColorGrade::*wheel : {&ColorGrade::lift, &ColorGrade::gamma, &ColorGrade::gain}) {
            ColorGrade grade = neutralGrade();
            grade.*wheel = ColorWheel{c.x, c.y, 0};
            const Color patch = apply(grade, Color{0.5, 0.5, 0.5});
            // The graded patch is clamped to 0 to 1 because QColor::fromRgbF expects channels in
            // that range.
            const QColor graded = QColor::fromRgbF(static_cast<float>(std::clamp(patch[0], 0.0, 1.0)),
                                                   static_cast<float>(std::clamp(patch[1], 0.0, 1.0)),
                                                   static_cast<float>(std::clamp(patch[2], 0.0, 1.0)));
            // Qt gives a hue of -1 for a grey, so this catches a wheel whose grade left the patch
            // without colour.
            ASSERT_GE(graded.hsvHueF(), 0) << c.name << ": the graded patch stayed grey";
            EXPECT_LE(hueDistance(ringHue, graded.hsvHueF() * 360), 30)
                << c.name << ": ring " << ringHue << ", graded " << graded.hsvHueF() * 360;
        }
    }
}

TEST_F(ColorWidgetTest, curveEditorGestures) {
    auto curve = Binding<ToneCurve>::holding(ToneCurve{});
    CurveEditor editor(curve, Qt::white);
    editor.resize(200, 150);  // 190 x 140 and a margin of 5 for the handles on the edge
    // (100,75), less the margin, is (95,70) in the plot, which maps to (0.5,0.5). The click adds
    // the point there and ends the drag.
    QTest::mouseClick(&editor, Qt::LeftButton, Qt::NoModifier, QPoint(100, 75));  // a click adds a point and leaves it
    EXPECT_EQ(curve.get().points, (std::vector<CurvePoint>{{0, 0}, {0.5, 0.5}, {1, 1}}));
    EXPECT_FALSE(editor.drag().dragIndex());
    // The handle lookup is given the new point's place in the 190 × 140 plot.
    ASSERT_EQ(editor.handleAt({95, 70}), 1);
    // The menu is owned here and deleted when the test ends. Its one action removes point 2, the
    // end point (1,1).
    std::unique_ptr<QMenu> menu(editor.handleMenu(2, nullptr));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Remove Point");
    menu->actions()[0]->trigger();
    EXPECT_EQ(curve.get().points, (std::vector<CurvePoint>{{0, 0}, {0.5, 0.5}}));
    editor.removePoint(0);  // two points: nothing
    EXPECT_EQ(curve.get().points.size(), 2u);
    // A double click away from any handle returns the curve to its default.
    QTest::mouseDClick(&editor, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_EQ(curve.get(), ToneCurve{});
}

// The panel shows the video clip under the playhead: none at 400, the picture at 10.
TEST_F(ColorWidgetTest, panelFollowsTheFocusVideoClip) {
    const auto made = soundProject();
    EditorModel& m = makeBuilt(made.project);
    m.setPlayheadValue(400);
    ColorControls panel(m);
    panel.resize(1100, 290);
    EXPECT_FALSE(panel.shownClip());
    EXPECT_EQ(panel.emptyLabel()->text(), ColorControls::emptyText);
    m.setPlayheadValue(10);
    ASSERT_EQ(panel.shownClip(), made.picture);
    EXPECT_EQ(panel.knob(2)->formattedValue(), "100%");
    // isVisibleTo is used because the panel is never shown. The LUT rows are hidden while the
    // grade has no LUT path.
    EXPECT_FALSE(panel.lutAmountRow()->isVisibleTo(&panel));
    EXPECT_FALSE(panel.lutName()->isVisibleTo(&panel));

    // Turning a knob is one edit of the clip; the panel shows what it holds.
    panel.knob(0)->set(1.5);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Exposure"});
    EXPECT_EQ(panel.knob(0)->formattedValue(), "+1.5");
    // The on switch writes the grade's enabled flag on the clip and then reflects it.
    panel.onSwitch()->click();
    EXPECT_FALSE(m.seq().clip(made.picture)->grade->enabled);
    EXPECT_FALSE(panel.onSwitch()->isChecked());

    // The channel picker changes only the curve shown.
    const std::size_t steps = undoNames().size();
    // Picking the red channel changes only which curve the editor shows and edits, and adds no
    // step.
    panel.channelPicker()->segment(1)->click();
    EXPECT_EQ(panel.curveChannel(), 1);
    EXPECT_EQ(panel.curveEditor()->tint(), curveTint(1));
    EXPECT_EQ(undoNames().size(), steps);
    // The click adds a point to the red curve only, leaving the master curve untouched.
    QTest::mouseClick(panel.curveEditor(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 75));
    EXPECT_EQ(m.seq().clip(made.picture)->grade->red.points.size(), 3u);
    EXPECT_EQ(m.seq().clip(made.picture)->grade->master, ToneCurve{});
    EXPECT_EQ(undoNames().back(), "Curve");

    // An empty LUT path shows the amount but neither the name nor the remove button.
    m.updateClip(made.picture, "Setup", false, true, [](Clip& c) { c.grade.edit().lutPath = ""; });
    // An empty path still shows the amount row, but neither the name nor the remove button.
    EXPECT_TRUE(panel.lutAmountRow()->isVisibleTo(&panel));
    EXPECT_FALSE(panel.lutName()->isVisibleTo(&panel));
    EXPECT_FALSE(panel.lutRemoveButton()->isVisibleTo(&panel));
    m.updateClip(made.picture, "Setup", false, true, [](Clip& c) {
        c.grade.edit().lutPath = "/somewhere/A Very Long Look Name For Testing.cube";
        c.grade.edit().lutAmount = 0.999;
    });
    EXPECT_TRUE(panel.lutName()->isVisibleTo(&panel));
    // A long LUT name is cut to fit and ends in an ellipsis. An amount of 0.999 reads 99%.
    EXPECT_TRUE(panel.lutName()->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(panel.lutAmountRow()->readout()->text(), "99%");
    // Removing the LUT hides both its name and its amount row.
    panel.lutRemoveButton()->click();
    EXPECT_EQ(undoNames().back(), "Remove LUT");
    EXPECT_FALSE(panel.lutName()->isVisibleTo(&panel));
    EXPECT_TRUE(panel.lutAmountRow()->isVisibleTo(&panel) == false);

    // Reselecting keeps the channel; a new panel starts at Y.
    m.setSelection({made.picture});
    EXPECT_EQ(panel.curveChannel(), 1);
    ColorControls fresh(m);
    EXPECT_EQ(fresh.curveChannel(), 0);
}

}  // namespace
}  // namespace orv
