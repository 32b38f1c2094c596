// The kit's controls under the interface zoom: size hints in points times the
// factor, pointer travel measured in points, the same picture at twice the
// size, a repaint and a new layout on a change, and painted layers kept apart
// per device scale.
#include "chromekit/ChromeButton.h"
#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeFader.h"
#include "chromekit/ChromeKnob.h"
#include "chromekit/ChromeLevelMeter.h"
#include "chromekit/ChromePaint.h"
#include "chromekit/ChromePanel.h"
#include "chromekit/ChromeScrubber.h"
#include "chromekit/ChromeSegmented.h"
#include "chromekit/ChromeSpectrumView.h"
#include "chromekit/ChromeSwatch.h"
#include "chromekit/ChromeZoom.h"

#include <gtest/gtest.h>

#include "chromekit/ChromeTestSupport.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace orv {
namespace {

const ChromeTheme& cobalt() { return ChromeThemes::named(QStringLiteral("cobalt")); }

QString two(double v) { return QString::number(v, 'f', 2); }

void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, modifiers);
    QCoreApplication::sendEvent(w, &event);
}

void drag(QWidget* w, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i)
        mouse(w, QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton, modifiers);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

// A container at a zoom factor and in the cobalt theme holding one control,
// sized to its hint unless the control was given a fixed size.
struct Zoomed {
    std::unique_ptr<QWidget> container = std::make_unique<QWidget>();
    QWidget* control = nullptr;

    Zoomed(double zoom, QWidget* w) : control(w) {
        setChromeTheme(container.get(), cobalt());
        setChromeZoom(container.get(), zoom);
        w->setParent(container.get());
        w->resize(w->sizeHint());
        container->resize(w->size());
        if (QLayout* layout = w->layout()) layout->activate();
    }
    template <typename T>
    T* as() const { return static_cast<T*>(control); }
    QImage grab() const { return chrometest::grabImage(*control); }
};

// A plain widget of a size in points, for the containers' content.
QWidget* content(double wPt, double hPt) {
    auto* w = new QWidget;
    setFixedPoints(w, wPt, hPt);
    return w;
}

std::vector<float> bands() { return {0.2F, 0.5F, 0.9F, 0.7F, 0.4F, 0.1F, 0.6F, 0.8F}; }

struct Control {
    const char* name;
    std::function<QWidget*()> make;
    bool laidOut = false;  // sized by a layout, which rounds margins and content one by one
};

// Every control of the kit once.
std::vector<Control> controls() {
    using S = ChromeButtonStyle::Shape;
    return {
        {"knob", [] { return new ChromeKnob(0.3, {-1, 1}, 0, 50, QStringLiteral("Pan"), true, two); }},
        {"fader",
         [] {
             auto* f = new ChromeFader(-6, {-60, 12}, 0, true, false, QStringLiteral("dB"), 22, two);
             setFixedPoints(f, 34, 200);
             return f;
         }},
        {"horizontal-fader", [] { return new ChromeFader(0.5, {0, 1}, 0, false, true, QStringLiteral("Mix"), 18, two); }},
        {"scrubber", [] { return new ChromeScrubber(0.4, 0.1, 0.7); }},
        {"meter", [] { return new ChromeLevelMeter(0.9F, 0.4F, 24); }},
        {"button", [] { return new ChromeButton(QStringLiteral("Render"), {S::pill, true, false}); }},
        {"rounded-button", [] { return new ChromeButton(QStringLiteral("Export"), {S::rounded, false, true}); }},
        {"icon-button",
         [] { return new ChromeIconButton(QStringLiteral("mic.fill"), 30, false, true, QStringLiteral("Record")); }},
        {"lcd", [] { return new ChromeLCD(QStringLiteral("00:01:23:12"), 16, true); }},
        {"swatch", [] { return new ChromeSwatch(cobalt(), true, 30); }},
        {"segmented",
         [] { return new ChromeSegmented<int>(1, {{0, QStringLiteral("One")}, {1, QStringLiteral("Two")}}); }},
        {"spectrum",
         [] {
             auto* v = new ChromeSpectrumView(bands(), bands(), 0.5F, ChromeSpectrumStyle::peaks);
             setFixedPoints(v, 120, 60);
             return v;
         }},
        {"panel", [] { return new ChromePanel(14, 12, content(100, 40)); }, true},
        {"well", [] { return new ChromeWell(10, new ChromeLCD(QStringLiteral("-12.5 dB"), 14, true)); }},
    };
}

class ChromeKitZoomTest : public ::testing::Test {
protected:
    void SetUp() override { chrometest::ensureApplication(); }
};

TEST_F(ChromeKitZoomTest, sizeHintsArePointsTimesTheFactor) {
    for (const Control& c : controls()) {
        SCOPED_TRACE(c.name);
        const Zoomed one(1.0, c.make()), doubled(2.0, c.make()), small(0.85, c.make());
        // Every control keeps its lengths in whole points: exactly twice, and 0.85 rounded up.
        const QSize pt = one.control->size();
        EXPECT_EQ(doubled.control->size(), pt * 2);
        const QSize expected(static_cast<int>(std::ceil(pt.width() * 0.85 - 1e-6)),
                             static_cast<int>(std::ceil(pt.height() * 0.85 - 1e-6)));
        if (c.laidOut) {
            EXPECT_NEAR(small.control->width(), expected.width(), 1);
            EXPECT_NEAR(small.control->height(), expected.height(), 1);
        } else {
            EXPECT_EQ(small.control->size(), expected);
        }
    }
    // The panel lays its content out inside the shadow room and padding, both in points.
    const Zoomed panel(2.0, new ChromePanel(14, 12, content(100, 40)));
    EXPECT_EQ(panel.as<ChromePanel>()->content()->geometry(), QRect(44, 34, 200, 80));
    EXPECT_EQ(panel.as<ChromePanel>()->plateRect(), QRect(20, 10, 248, 128));
}

// The control at 2.0 paints the 1.0 picture at twice the size: averaged back
// down 2 x 2, it matches the 1.0 grab but for antialiasing and text hinting.
TEST_F(ChromeKitZoomTest, thePictureAtTwiceTheSizeIsTheSamePicture) {
    for (const Control& c : controls()) {
        SCOPED_TRACE(c.name);
        const Zoomed one(1.0, c.make()), doubled(2.0, c.make());
        const QImage small = one.grab().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage large = doubled.grab().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        chrometest::keepForViewing(large, QStringLiteral("zoom200-") + QLatin1String(c.name));
        ASSERT_EQ(large.size(), small.size() * 2);
        const QImage reduced = large.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double total = 0;
        int far = 0;
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x) {
                const QRgb a = small.pixel(x, y), b = reduced.pixel(x, y);
                const int d[4] = {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))};
                total += (d[0] + d[1] + d[2] + d[3]) / 4.0;
                if (*std::max_element(d, d + 4) > 64) ++far;
            }
        const int pixels = small.width() * small.height();
        // Measured: means below 4 and at most 7 % far off (meter segments snap to
        // other pixel rows, glyphs are hinted apart); a picture painted unscaled
        // gives means above 20 and 30 % far off.
        EXPECT_LT(total / pixels, 6.0);  // mean difference per channel, of 255
        EXPECT_LT(far, pixels / 10);     // pixels far off
        // Not blank: the comparison means something.
        EXPECT_GT(chrometest::distinctColours(small), 4);
    }
}

TEST_F(ChromeKitZoomTest, knobDragsTravelInPoints) {
    for (const double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        const Zoomed z(zoom, new ChromeKnob(0, {-1, 1}, 0.5, 50, QStringLiteral("Pan"), true, two));
        auto* knob = z.as<ChromeKnob>();
        const QPointF centre = knob->layout().knob.center() * zoom;
        // 160 points per span: 40 points right turn a span of 2 by 0.5.
        drag(knob, centre, centre + QPointF(40, 0) * zoom);
        EXPECT_DOUBLE_EQ(knob->value(), 0.5);
        drag(knob, centre, centre + QPointF(0, 40) * zoom, Qt::ShiftModifier);  // down, fine: a fifth as far
        EXPECT_DOUBLE_EQ(knob->value(), 0.4);
        // A drag begins after one point of travel, not one pixel.
        mouse(knob, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        mouse(knob, QEvent::MouseMove, centre + QPointF(0.9 * zoom, 0), Qt::NoButton, Qt::LeftButton);
        EXPECT_DOUBLE_EQ(knob->value(), 0.4);
        mouse(knob, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
        // The circle takes presses, not the square's corner.
        const QPointF corner = (knob->layout().knob.topLeft() + QPointF(2, 2)) * zoom;
        drag(knob, corner, corner + QPointF(80, 0) * zoom);
        EXPECT_DOUBLE_EQ(knob->value(), 0.4);
    }
}

TEST_F(ChromeKitZoomTest, faderAndScrubberMapPointerPositionsInPoints) {
    for (const double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        auto* made = new ChromeFader(0, {-60, 12}, 0, true, false, QStringLiteral("dB"), 22, two);
        setFixedPoints(made, 34, 200);
        const Zoomed z(zoom, made);
        auto* fader = z.as<ChromeFader>();
        ASSERT_EQ(fader->size(), QSize(34, 200) * zoom);
        // The cap's centre follows the pointer: 11 points from either end is an end.
        QTest::mouseClick(fader, Qt::LeftButton, Qt::NoModifier, (QPointF(17, 200 - 11) * zoom).toPoint());
        EXPECT_DOUBLE_EQ(fader->value(), -60);
        QTest::mouseClick(fader, Qt::LeftButton, Qt::NoModifier, (QPointF(17, 11) * zoom).toPoint());
        EXPECT_DOUBLE_EQ(fader->value(), 12);
        drag(fader, QPointF(17, 11) * zoom, QPointF(17, 100) * zoom);
        EXPECT_DOUBLE_EQ(fader->value(), -24);

        const Zoomed s(zoom, new ChromeScrubber(0.5));
        auto* scrubber = s.as<ChromeScrubber>();
        scrubber->resize(QSize(400 + 2 * static_cast<int>(ChromeScrubberGeometry::inset), 22) * zoom);
        ASSERT_EQ(scrubber->height(), 22 * zoom);
        QSignalSpy scrubbed(scrubber, &ChromeScrubber::scrubbed);
        const QPointF quarter = QPointF(ChromeScrubberGeometry::inset + 100, 11) * zoom;
        drag(scrubber, quarter, quarter + QPointF(200, 0) * zoom);
        ASSERT_GE(scrubbed.count(), 2);
        EXPECT_EQ(scrubbed.first(), (QList<QVariant>{0.25, false}));
        EXPECT_EQ(scrubbed.last(), (QList<QVariant>{0.75, true}));
    }
}

TEST_F(ChromeKitZoomTest, buttonsHitInPoints) {
    const Zoomed z(2.0, new ChromeButton(QStringLiteral("Export"), {ChromeButtonStyle::Shape::pill, true, false}));
    auto* button = z.as<ChromeButton>();
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    EXPECT_EQ(button->bodyRect(), QRect(QPoint(8, 6), button->size() - QSize(16, 18)));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));  // 3 points in: shadow room
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(9, button->height() / 2));
    EXPECT_EQ(clicked.count(), 1);

    const Zoomed round(2.0, new ChromeIconButton(QStringLiteral("mic.fill"), 30, false, false, QStringLiteral("Record")));
    auto* icon = round.as<ChromeIconButton>();
    QSignalSpy iconClicked(icon, &QAbstractButton::clicked);
    EXPECT_EQ(icon->bodyRect(), QRect(8, 6, 60, 60));
    QTest::mouseClick(icon, Qt::LeftButton, Qt::NoModifier, QPoint(66, 64));  // the square's far corner
    QTest::mouseClick(icon, Qt::LeftButton, Qt::NoModifier, QPoint(69, 64));  // past it
    EXPECT_EQ(iconClicked.count(), 1);

    auto* made = new ChromeSegmented<int>(0, {{0, QStringLiteral("One")}, {1, QStringLiteral("Two")}});
    const Zoomed seg(2.0, made);
    QTest::mouseClick(made->segment(1), Qt::LeftButton, Qt::NoModifier, made->segment(1)->rect().center());
    EXPECT_EQ(made->selection(), 1);
    EXPECT_EQ(made->segment(0)->geometry().topLeft(), QPoint(6, 6));  // the row's 3-point padding
}

// Counts its paints.
template <typename Base>
class Counted : public Base {
public:
    using Base::Base;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        Base::paintEvent(event);
    }
};

TEST_F(ChromeKitZoomTest, aZoomChangeRelaysOutAndRepaints) {
    QWidget window;
    setChromeTheme(&window, cobalt());
    auto* row = new QHBoxLayout(&window);
    auto* knob = new Counted<ChromeKnob>(0.3, ChromeRange(-1, 1), 0.0, 42.0, QStringLiteral("Pan"), true, two);
    auto* meter = new Counted<ChromeLevelMeter>(0.7F, 0.5F, 24);
    row->addWidget(knob);
    row->addWidget(meter);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize knobAt1 = knob->size();
    const QImage before = chrometest::grabImage(*knob);
    QCoreApplication::processEvents();
    knob->paints = 0;
    meter->paints = 0;

    setChromeZoom(&window, 2.0);
    QTRY_VERIFY(knob->paints > 0 && meter->paints > 0);
    EXPECT_EQ(knob->size(), knobAt1 * 2);
    EXPECT_EQ(meter->width(), 2 * (19 + 2 * ChromeLevelMeter::glowMargin));
    EXPECT_NE(chrometest::grabImage(*knob).size(), before.size());
}

// Painted layers are cached per device scale: a paint after another zoom's
// paint (cache warm) is the same as one from an empty cache, even for scales
// a hundredth apart.
TEST_F(ChromeKitZoomTest, paintedLayersAreKeptPerScale) {
    const auto strip = [] {
        auto* inner = new QWidget;
        auto* row = new QHBoxLayout(inner);
        followLayoutPoints(inner, row, 6, {0, 0, 0, 0});
        row->addWidget(new ChromeKnob(0.3, {-1, 1}, 0, 42, QStringLiteral("Pan"), true, two));
        auto* fader = new ChromeFader(-6, {-60, 12}, 0, true, false, QStringLiteral("dB"), 22, two);
        setFixedPoints(fader, 34, 120);
        row->addWidget(fader);
        auto* meter = new ChromeLevelMeter(0.8F, 0.6F, 20);
        setFixedPoints(meter, -1, 120);
        row->addWidget(meter);
        row->addWidget(new ChromeSwatch(cobalt(), true, 24));
        row->addWidget(new ChromeWell(6, new ChromeLCD(QStringLiteral("00:00:10:00"), 12, true)));
        return new ChromePanel(12, 8, inner);
    };
    const auto grabAt = [&](double zoom) {
        const Zoomed z(zoom, strip());
        return z.grab();
    };
    for (const auto& [first, second] : {std::pair{1.0, 2.0}, std::pair{2.0, 1.0}, std::pair{1.15, 1.16}}) {
        SCOPED_TRACE(second);
        chromepaint::clearCache();
        grabAt(first);
        const QImage warm = grabAt(second);
        chromepaint::clearCache();
        const QImage cold = grabAt(second);
        ASSERT_EQ(warm.size(), cold.size());
        EXPECT_EQ(chrometest::differingPixels(warm, cold), 0);
    }
}

// A sprite painted for scale 2 lands one to one on device pixels whether the
// painter is scaled (the zoom) or the device is (a high-density screen), and
// both equal a plain copy of its pixels.
TEST_F(ChromeKitZoomTest, spritesLandOneToOneUnderAScaledPainter) {
    const chromepaint::Sprite sprite = chromepaint::layer(QRectF(0, 0, 20, 12), 2.0, [](QPainter& p) {
        p.setPen(QPen(QColor(0, 200, 255), 1.5));
        p.setBrush(QColor(255, 80, 0, 160));
        p.drawEllipse(QRectF(1.3, 1.1, 17, 9.5));
    });
    ASSERT_EQ(sprite.image.size(), QSize(40, 24));
    const auto blank = [] {
        QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(20, 20, 30));
        return image;
    };
    QImage zoomed = blank();
    {
        QPainter p(&zoomed);
        p.translate(1, 3);  // a widget's place in its window
        p.scale(2, 2);
        chromepaint::drawSprite(p, sprite, {3.5, 2});
        p.fillRect(QRectF(0, 0, 1, 1), Qt::white);  // the painter's transform is back
    }
    QImage dense = blank();
    dense.setDevicePixelRatio(2);
    {
        QPainter p(&dense);
        p.translate(0.5, 1.5);
        chromepaint::drawSprite(p, sprite, {3.5, 2});
        p.fillRect(QRectF(0, 0, 1, 1), Qt::white);
    }
    dense.setDevicePixelRatio(1);
    QImage copied = blank();
    {
        QPainter p(&copied);
        p.drawImage(QPoint(8, 7), sprite.image);
        p.fillRect(QRect(1, 3, 2, 2), Qt::white);
    }
    EXPECT_EQ(chrometest::differingPixels(zoomed, copied), 0);
    EXPECT_EQ(chrometest::differingPixels(dense, copied), 0);
}

}  // namespace
}  // namespace orv
