// The controls as widgets, offscreen: each renders at its sizes in two
// themes, answers QTest mouse and key events through its maths, and exposes
// its accessible name, value and steps.
#include "chromekit/ChromeButton.h"
#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeFader.h"
#include "chromekit/ChromeKnob.h"
#include "chromekit/ChromeLevelMeter.h"
#include "chromekit/ChromeScrubber.h"
#include "chromekit/ChromeSegmented.h"
#include "chromekit/ChromeSpectrumView.h"
#include "chromekit/ChromeSwatch.h"

#include <gtest/gtest.h>

#include "chromekit/ChromeTestSupport.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace orv {
namespace {

// Looks up a theme by its id. Every caller in this file passes a plain ASCII literal, which the
// Latin-1 conversion turns into the QString that ChromeThemes::named expects.
const ChromeTheme& theme(const char* id) { return ChromeThemes::named(QString::fromLatin1(id)); }

// Formats a value with two decimals, for example 2.5 as "2.50". The knobs and faders take it as
// their value formatter, so accessible values and tooltips compare against strings of this form.
QString two(double v) { return QString::number(v, 'f', 2); }

// Sends one mouse event with explicit buttons and modifiers (QTest's moves carry no modifiers).
void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The global position is mapped from the widget-local point so that the event carries a
    // consistent pair of coordinates. The event lives on the stack because sendEvent delivers it
    // synchronously.
    QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, modifiers);
    // sendEvent runs the widget's handler before it returns, so a caller can read the control's
    // value on the very next line without processing events.
    QCoreApplication::sendEvent(w, &event);
}

// Presses the left button at `from` and makes eight evenly spaced moves with that button held. It
// then releases at `to`, and the same modifiers ride on every event so that Shift applies
// throughout the gesture.
void drag(QWidget* w, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
    // The eighth move lands exactly on `to`, because (to - from) * 8 / 8 equals the full offset.
    // The control therefore sees the final point both as a move and as the release.
    const int steps = 8;
    for (int i = 1; i <= steps; ++i)
        mouse(w, QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton, modifiers);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

// Returns the accessibility interface that Qt builds for the widget. The tests check for null
// before they use it where the control is expected to supply one.
QAccessibleInterface* accessible(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

// Renders `make()` inside a container of each theme; the grabs are not blank and differ.
void expectThemedRendering(const std::function<QWidget*()>& make, const QString& name) {
    // Holds the first theme's grab, so that the second theme's grab can be compared with it.
    QImage first;
    for (const char* id : {"midnight", "canary"}) {
        // The container lives on the stack and owns the new widget after setParent. Both are
        // destroyed at the end of each pass, so no widget leaks between themes.
        QWidget container;
        QWidget* w = make();
        w->setParent(&container);
        // The theme is set on the parent container rather than on the control, so the control must
        // resolve it from an ancestor.
        setChromeTheme(&container, theme(id));
        // Some controls may report an empty size hint. Expanding the hint to at least 1×1 keeps
        // the grab from being a null image.
        w->resize(w->sizeHint().expandedTo(QSize(1, 1)));
        container.resize(w->size());
        // The widget is grabbed offscreen, because the container is never shown.
        const QImage image = chrometest::grabImage(*w);
        chrometest::keepForViewing(image, name + QLatin1Char('-') + QLatin1String(id));
        // A grab with more than four distinct colours counts as having drawn something, rather
        // than as a flat fill.
        EXPECT_GT(chrometest::distinctColours(image), 4) << name.toStdString() << " " << id;
        // Only the second theme is compared. It must differ from the first in more than a
        // twentieth of the pixels; for a 100×50 grab that means more than 250 pixels.
        if (first.isNull()) first = image;
        else EXPECT_GT(chrometest::differingPixels(first, image), image.width() * image.height() / 20) << name.toStdString();
    }
}

// Every test needs a QApplication before any widget can be built, and SetUp makes sure one exists.
class ChromeControlsTest : public ::testing::Test {
protected:
    void SetUp() override { chrometest::ensureApplication(); }
};

TEST_F(ChromeControlsTest, everyControlRendersInTwoThemes) {
    // Three knob diameters are rendered. Each image is named with its size so the saved grabs do
    // not overwrite each other.
    for (double size : {50.0, 42.0, 40.0})
        expectThemedRendering([size] { return new ChromeKnob(0.3, {-1, 1}, 0, size, QStringLiteral("Pan"), true, two); },
                              QStringLiteral("knob-%1").arg(size));
    expectThemedRendering([] {
        auto* f = new ChromeFader(-6, {-60, 12}, 0, true, false, QStringLiteral("dB"), 22, two);
        f->setFixedSize(34, 200);
        return f;
    }, QStringLiteral("fader-mixer"));
    expectThemedRendering([] {
        auto* f = new ChromeFader(6, {-12, 12}, 0, true, true, QString(), 14, two);
        f->setFixedSize(22, 140);
        return f;
    }, QStringLiteral("fader-eq"));
    expectThemedRendering([] {
        auto* f = new ChromeFader(0.5, {0, 1}, 0, false, false, QStringLiteral("Mix"), 18, two);
        f->setFixedSize(160, 28);
        return f;
    }, QStringLiteral("fader-horizontal"));
    expectThemedRendering([] { return new ChromeLevelMeter(0.9F, 0.4F, 24); }, QStringLiteral("meter"));
    // One rendering is made per spectrum style that ChromeSpectrumStyles lists, each saved under
    // that style's id.
    for (ChromeSpectrumStyle style : ChromeSpectrumStyles::all())
        expectThemedRendering([style] {
            return new ChromeSpectrumView({0.2F, 0.5F, 0.9F, 0.7F, 0.4F, 0.1F}, {0.3F, 0.6F, 1.0F}, 0.5F, style);
        }, QStringLiteral("spectrum-") + ChromeSpectrumStyles::id(style));
    expectThemedRendering([] { return new ChromeScrubber(0.4, 0.1, 0.7); }, QStringLiteral("scrubber"));
    expectThemedRendering([] {
        return new ChromeSegmented<int>(1, {{0, QStringLiteral("One")}, {1, QStringLiteral("Two")}});
    }, QStringLiteral("segmented"));
    using S = ChromeButtonStyle::Shape;
    // Covers the three shapes, each plain and prominent: six buttons, named by the shape's integer
    // value and by 0 or 1.
    for (S shape : {S::pill, S::round, S::rounded})
        for (bool prominent : {false, true})
            expectThemedRendering([=] { return new ChromeButton(QStringLiteral("Render"), {shape, prominent, false}); },
                                  QStringLiteral("button-%1-%2").arg(static_cast<int>(shape)).arg(prominent));
    // Covers the icon button's three LED states: unset, off and on. They are named -1, 0 and 1
    // respectively.
    for (std::optional<bool> on : {std::optional<bool>(), std::optional<bool>(false), std::optional<bool>(true)})
        expectThemedRendering([=] { return new ChromeIconButton(QStringLiteral("mic.fill"), 30, false, on, QStringLiteral("Record")); },
                              QStringLiteral("icon-%1").arg(on ? (*on ? 1 : 0) : -1));
}

TEST_F(ChromeControlsTest, knobDragsDoubleClicksAndSteps) {
    // The knob spans -1 to 1 with a default of 0.5, so a reset is distinguishable from the
    // starting value of 0.
    ChromeKnob knob(0, {-1, 1}, 0.5, 50, QStringLiteral("Pan"), true, two);
    knob.resize(knob.sizeHint());
    QSignalSpy edited(&knob, &ChromeValueControl::valueEdited);
    // All presses start at the knob's centre, which keeps them inside its circle.
    const QPointF centre = knob.layout().knob.center();

    // The expected values fit 80 pixels of travel per unit from the press. A move of 80 pixels
    // right from 0 reaches 1.0.
    drag(&knob, centre, centre + QPointF(80, 0));
    EXPECT_DOUBLE_EQ(knob.value(), 1.0);
    knob.setValue(0);
    // With Shift held, the same 80 pixels yield only 0.2.
    drag(&knob, centre, centre + QPointF(80, 0), Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(knob.value(), 0.2);
    knob.setValue(0);
    // Dragging upward raises the value just as dragging right does.
    drag(&knob, centre, centre + QPointF(0, -80));
    EXPECT_DOUBLE_EQ(knob.value(), 1.0);

    // Past the end the value holds; it moves again only once the pointer comes back past that point.
    knob.setValue(0);
    // This gesture is built from single events, so the value can be read between moves.
    mouse(&knob, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(&knob, QEvent::MouseMove, centre + QPointF(200, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(knob.value(), 1.0);
    edited.clear();
    // At +120 pixels the mapping gives 0 + 120/80 = 1.5, which clamps to the current 1.0. No edit
    // is reported.
    mouse(&knob, QEvent::MouseMove, centre + QPointF(120, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(knob.value(), 1.0);
    EXPECT_EQ(edited.count(), 0);  // the clamped result equals the value: nothing written
    // At +40 pixels the mapping gives 0 + 40/80 = 0.5, so the value moves as soon as the pointer
    // is back inside the range.
    mouse(&knob, QEvent::MouseMove, centre + QPointF(40, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(knob.value(), 0.5);
    mouse(&knob, QEvent::MouseButtonRelease, centre + QPointF(40, 0), Qt::LeftButton, Qt::NoButton);

    // A double-click restores the constructor's default of 0.5.
    QTest::mouseDClick(&knob, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    EXPECT_DOUBLE_EQ(knob.value(), 0.5);

    knob.setValue(1);
    edited.clear();
    QTest::keyClick(&knob, Qt::Key_Up);  // at the end: nothing written
    EXPECT_EQ(edited.count(), 0);
    // One arrow key step is a fiftieth of the span: 1 - 2/50 = 0.96.
    QTest::keyClick(&knob, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(knob.value(), 1 - 2.0 / 50);
    QTest::keyClick(&knob, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(knob.value(), 1.0);
    // Only the two arrow keys that changed the value were reported. The last report carries 1.0.
    ASSERT_EQ(edited.count(), 2);
    EXPECT_DOUBLE_EQ(edited.last().at(0).toDouble(), 1.0);

    // A press outside the knob's circle (its square's corner, the caption) does nothing.
    knob.setValue(0);
    const QRectF square = knob.layout().knob;
    // Starts one pixel inside the corner of the knob's bounding square, which lies outside the
    // inscribed circle.
    drag(&knob, square.topLeft() + QPointF(1, 1), square.topLeft() + QPointF(81, 1));
    drag(&knob, knob.layout().caption.center(), knob.layout().caption.center() + QPointF(80, 0));
    EXPECT_DOUBLE_EQ(knob.value(), 0);
}

TEST_F(ChromeControlsTest, knobShowsTheUnclampedValueAndIsAccessible) {
    // Built with 2.5, outside the range 0 to 2, to show that the stored value is not clamped until
    // an edit.
    ChromeKnob knob(2.5, {0, 2}, 1, 50, QStringLiteral("Saturation"), false, two);
    knob.resize(knob.sizeHint());
    QAccessibleInterface* a = accessible(&knob);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Dial);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Saturation"));
    // The value is reported through the formatter, unclamped.
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("2.50"));
    // The tooltip follows the name that was passed in, while the caption is its upper-case form.
    EXPECT_EQ(knob.toolTip(), QStringLiteral("Saturation: drag up or right to turn up (Shift = fine). Double-click to reset."));
    EXPECT_EQ(knob.caption(), QStringLiteral("SATURATION"));
    ASSERT_NE(a->actionInterface(), nullptr);
    a->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(knob.value(), 2.0);  // 2.5 - span / 20 = 2.4, clamped into the range
    a->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    // Once inside the range, a step is the full span/20 = 0.1: 2.0 - 0.1 = 1.9.
    EXPECT_DOUBLE_EQ(knob.value(), 1.9);
    a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(knob.value(), 2.0);
    ASSERT_NE(a->valueInterface(), nullptr);
    // The minimum step size matches the action step: a span of 2 divided by 20 gives 0.1.
    EXPECT_DOUBLE_EQ(a->valueInterface()->minimumStepSize().toDouble(), 0.1);

    // A value outside the range draws like the nearer end.
    ChromeKnob over(5, {0, 2}, 1, 50, QStringLiteral("S"), false, [](double) { return QStringLiteral("x"); });
    ChromeKnob atEnd(2, {0, 2}, 1, 50, QStringLiteral("S"), false, [](double) { return QStringLiteral("x"); });
    over.resize(over.sizeHint());
    atEnd.resize(atEnd.sizeHint());
    EXPECT_EQ(chrometest::differingPixels(chrometest::grabImage(over), chrometest::grabImage(atEnd)), 0);
}

TEST_F(ChromeControlsTest, faderPressesMapAbsolutely) {
    // This fader spans -60 to 12, with a default of 0 and a 22-pixel argument. It is fixed at
    // 34×200.
    ChromeFader fader(0, {-60, 12}, 0, true, false, QStringLiteral("dB"), 22, two);
    fader.setFixedSize(34, 200);
    QSignalSpy edited(&fader, &ChromeValueControl::valueEdited);
    // With this setup, points 11 pixels from the bottom and top edges map to the two ends of the
    // range.
    QTest::mouseClick(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(17, 200 - 11));
    EXPECT_DOUBLE_EQ(fader.value(), -60);
    QTest::mouseClick(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(17, 11));
    EXPECT_DOUBLE_EQ(fader.value(), 12);
    // The midpoint maps to (-60 + 12) / 2 = -24, which shows that a press sets the value
    // absolutely instead of nudging it.
    QTest::mouseClick(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(17, 100));
    EXPECT_DOUBLE_EQ(fader.value(), -24);
    edited.clear();
    QTest::mouseClick(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(17, 100));
    EXPECT_EQ(edited.count(), 0);  // maps to the current value: nothing written
    // A drag that leaves the fader sets the nearer end.
    drag(&fader, QPointF(17, 100), QPointF(60, -300));
    EXPECT_DOUBLE_EQ(fader.value(), 12);
    // A double-click ends at the default, though its presses move the value first.
    QTest::mouseDClick(&fader, Qt::LeftButton, Qt::NoModifier, QPoint(17, 30));
    EXPECT_DOUBLE_EQ(fader.value(), 0);
    // The tooltip shows the current value through the formatter.
    EXPECT_EQ(fader.toolTip(), QStringLiteral("dB: 0.00. Drag to change, double-click to reset."));
    fader.setValue(-60);
    // Forty-eight Up presses from -60 are enough to reach 12. Any surplus steps clamp at the top.
    for (int i = 0; i < 48; ++i) QTest::keyClick(&fader, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(fader.value(), 12);
    EXPECT_EQ(fader.toolTip(), QStringLiteral("dB: 12.00. Drag to change, double-click to reset."));
}

TEST_F(ChromeControlsTest, faderAccessibility) {
    // Starting at the bottom end, the 24 increase actions must carry the fader to its top end.
    ChromeFader fader(-60, {-60, 12}, 0, true, false, QStringLiteral("dB"), 22, two);
    fader.setFixedSize(34, 200);
    QAccessibleInterface* a = accessible(&fader);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Slider);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("dB"));
    for (int i = 0; i < 24; ++i) a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(fader.value(), 12);
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("12.00"));
}

TEST_F(ChromeControlsTest, scrubberReportsDragsAndSteps) {
    ChromeScrubber scrubber(0.5);
    // The track is exactly 400 pixels wide between the insets, so a position 100 pixels in from
    // the inset is a quarter.
    scrubber.resize(400 + 2 * static_cast<int>(ChromeScrubberGeometry::inset), 22);
    QSignalSpy scrubbed(&scrubber, &ChromeScrubber::scrubbed);
    const QPoint quarter(static_cast<int>(ChromeScrubberGeometry::inset) + 100, 11);
    QTest::mousePress(&scrubber, Qt::LeftButton, Qt::NoModifier, quarter);
    ASSERT_EQ(scrubbed.count(), 1);
    // The arguments are the fraction and a flag. A press reports the fraction with the flag false;
    // the release, on the following lines, reports it with the flag true.
    EXPECT_EQ(scrubbed.at(0), (QList<QVariant>{0.25, false}));
    EXPECT_EQ(scrubber.dragging(), 0.25);
    QTest::mouseRelease(&scrubber, Qt::LeftButton, Qt::NoModifier, quarter);
    ASSERT_EQ(scrubbed.count(), 2);
    EXPECT_EQ(scrubbed.at(1), (QList<QVariant>{0.25, true}));
    EXPECT_EQ(scrubber.dragging(), std::nullopt);
    // The scrubber only reports positions. Its own position stays at 0.5 until setPosition is
    // called.
    EXPECT_DOUBLE_EQ(scrubber.position(), 0.5);  // the owner keeps the position

    scrubbed.clear();
    drag(&scrubber, QPointF(quarter), QPointF(-100, 11));
    // The drag goes past the left edge, and the final report clamps to 0.0.
    EXPECT_EQ(scrubbed.last(), (QList<QVariant>{0.0, true}));

    scrubber.setPosition(0.98);
    QAccessibleInterface* a = accessible(&scrubber);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Position"));
    // The accessible value is a whole percentage: 0.98 gives "98 percent".
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("98 percent"));
    scrubbed.clear();
    a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    // An increase from 0.98 is clamped and reported as 1.0, finished.
    EXPECT_EQ(scrubbed.last(), (QList<QVariant>{1.0, true}));
}

TEST_F(ChromeControlsTest, meterAndSpectrumAreLabelled) {
    ChromeLevelMeter meter(0.5F, 0.5F, 24);
    // Same-size grabs are required, because differingPixels compares two images pixel by pixel.
    meter.resize(23, 150);
    EXPECT_EQ(accessible(&meter)->text(QAccessible::Name), QStringLiteral("Output level"));
    EXPECT_TRUE(accessible(&meter)->text(QAccessible::Value).isEmpty());
    const QImage half = chrometest::grabImage(meter);
    meter.setLevels(0.9F, 0.1F);
    EXPECT_GT(chrometest::differingPixels(half, chrometest::grabImage(meter)), 100);
    // With zero segments, the meter draws nothing, leaving a single colour.
    meter.setSegments(0);
    EXPECT_EQ(chrometest::distinctColours(chrometest::grabImage(meter)), 1);

    // No levels and no peaks, with a beat of 1.0. The expected single colour shows that the beat
    // alone draws nothing.
    ChromeSpectrumView spectrum({}, {}, 1.0F, ChromeSpectrumStyle::bars);
    spectrum.resize(120, 60);
    EXPECT_EQ(accessible(&spectrum)->text(QAccessible::Name), QStringLiteral("Spectrum analyzer"));
    // No levels: nothing at all, even with a strong beat.
    const QImage empty = chrometest::grabImage(spectrum);
    EXPECT_EQ(chrometest::distinctColours(empty), 1);
    // Two levels with the beat at zero are enough to draw more than two colours.
    spectrum.setData({0.5F, 0.5F}, {}, 0.0F);
    EXPECT_GT(chrometest::distinctColours(chrometest::grabImage(spectrum)), 2);
}

TEST_F(ChromeControlsTest, segmentedSelectsByValue) {
    // The value "a" appears twice, and the initial "none" matches no segment.
    ChromeSegmented<QString> control(QStringLiteral("none"), {{QStringLiteral("a"), QStringLiteral("A")},
                                                              {QStringLiteral("b"), QStringLiteral("B")},
                                                              {QStringLiteral("a"), QStringLiteral("A again")}});
    control.resize(control.sizeHint());
    QStringList reported;
    control.onSelect = [&](const QString& v) { reported << v; };
    // Because no segment carries "none", none of them starts out highlighted.
    for (int i = 0; i < control.count(); ++i) EXPECT_FALSE(control.segment(i)->isSelected());
    QTest::mouseClick(control.segment(0), Qt::LeftButton, Qt::NoModifier, control.segment(0)->rect().center());
    EXPECT_EQ(control.selection(), QStringLiteral("a"));
    EXPECT_TRUE(control.segment(0)->isSelected());
    EXPECT_TRUE(control.segment(2)->isSelected());  // a repeated value highlights both
    EXPECT_FALSE(control.segment(1)->isSelected());
    QTest::mouseClick(control.segment(0), Qt::LeftButton, Qt::NoModifier, control.segment(0)->rect().center());
    // onSelect fires on every click, even when the value does not change.
    EXPECT_EQ(reported, (QStringList{"a", "a"}));  // written also when already selected
    QAccessibleInterface* a = accessible(control.segment(2));
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("A again"));
    // Segments expose selection through their own accessible state, named by their label.
    EXPECT_TRUE(a->state().selected);
    EXPECT_FALSE(accessible(control.segment(1))->state().selected);

    ChromeSegmented<int> empty(0, {});
    // An empty control still reports a 6×6 size hint.
    EXPECT_EQ(empty.sizeHint(), QSize(6, 6));
}

TEST_F(ChromeControlsTest, iconButtonStateAndHitArea) {
    // Built with the LED state unset (nullopt), which gives no accessible value and no LED.
    ChromeIconButton button(QStringLiteral("mic.fill"), 30, false, std::nullopt, QStringLiteral("Record"));
    button.resize(button.sizeHint());
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    EXPECT_EQ(button.toolTip(), QStringLiteral("Record"));
    QAccessibleInterface* a = accessible(&button);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Record"));
    EXPECT_TRUE(a->text(QAccessible::Value).isEmpty());
    const QImage plain = chrometest::grabImage(button);
    button.setOn(false);
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("off"));
    const QImage off = chrometest::grabImage(button);
    button.setOn(true);
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("on"));
    // Switching from unset to off draws a dark LED, so the grabs differ. Switching on changes the
    // drawing again.
    EXPECT_GT(chrometest::differingPixels(plain, off), 0);   // the dark LED
    EXPECT_GT(chrometest::differingPixels(off, chrometest::grabImage(button)), 0);
    // A click in the corner outside the circle but inside the square still presses.
    const QRect body = button.bodyRect();
    // The click lands one pixel inside the corner of bodyRect.
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, body.topLeft() + QPoint(1, 1));
    EXPECT_EQ(clicked.count(), 1);
    // Clicking does not change the on state, which stays true as set before the click.
    EXPECT_EQ(*button.isOn(), true);  // the owner flips it, never the button
}

TEST_F(ChromeControlsTest, buttonPressedAndDisabledLooks) {
    ChromeButton button(QStringLiteral("Export"), {ChromeButtonStyle::Shape::pill, true, false});
    button.resize(button.sizeHint());
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    const QImage up = chrometest::grabImage(button);
    // setDown forces the pressed look without any mouse events.
    button.setDown(true);
    const QImage down = chrometest::grabImage(button);
    button.setDown(false);
    EXPECT_GT(chrometest::differingPixels(up, down), up.width() * up.height() / 4);
    // Releasing restores exactly the original pixels.
    EXPECT_EQ(chrometest::differingPixels(up, chrometest::grabImage(button)), 0);
    button.setEnabled(false);
    // The disabled look changes more than a quarter of the pixels, and a click in the centre emits
    // nothing.
    EXPECT_GT(chrometest::differingPixels(up, chrometest::grabImage(button)), up.width() * up.height() / 4);
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, button.bodyRect().center());
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(ChromeControlsTest, swatchSelectionOnlyAddsTheRing) {
    // Same theme and size, differing only in selection, so the size hints must match.
    ChromeSwatch a(theme("gold"), false, 40);
    ChromeSwatch b(theme("gold"), true, 40);
    EXPECT_EQ(a.sizeHint(), b.sizeHint());
    a.resize(a.sizeHint());
    b.resize(b.sizeHint());
    const QImage plain = chrometest::grabImage(a), ringed = chrometest::grabImage(b);
    EXPECT_GT(chrometest::differingPixels(plain, ringed), 100);
    // The centre (cap and dot) is the same.
    EXPECT_EQ(plain.copy(18, 18, 20, 20), ringed.copy(18, 18, 20, 20));
    // The accessible name comes from the theme, shown here as "Gold".
    EXPECT_EQ(accessible(&a)->text(QAccessible::Name), QStringLiteral("Gold"));
}

}  // namespace
}  // namespace orv
