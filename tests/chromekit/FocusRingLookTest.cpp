// The look of the focus ring: its edge is the tone that stands out most from
// the surfaces it lies on, in every kit theme; on screen the ring is the
// accent edged by that tone; and a control in a dimmed group (a graphics
// effect at half opacity) keeps its ring at full strength.
#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QTest>

#include "chromekit/ChromeButton.h"
#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeKnob.h"
#include "chromekit/ChromeThemeStore.h"
#include "tests/FocusRingPixels.h"
#include "tests/chromekit/ChromeTestSupport.h"

namespace orv {
namespace {

constexpr RGB white = RGB::white();

int distance(QRgb a, const QColor& b) {
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

// Near `accent` whatever lay there.
auto inAccent(const QColor& accent) {
    return [accent](QRgb c, QRgb) { return testing::nearColour(c, accent, 12); };
}

TEST(FocusRingLook, TheEdgeIsTheToneWhoseWorstContrastIsBest) {
    struct Case {
        const char* what;
        std::vector<RGB> surfaces;
        bool light;
    };
    for (const Case& c : {
             Case{"dark panels", {RGB::hex(0x14181F), RGB::hex(0x353C48)}, true},
             Case{"light panels", {RGB::hex(0xE8E8EC), RGB::hex(0xC8CAD0)}, false},
             // Near-black reads 1.75:1 on the darker grey, white at worst 5.1:1: white.
             Case{"mid-grey panels", {RGB::hex(0x3A3D42), RGB::hex(0x6A6E75)}, true},
             // White reads 2.1:1 on the light grey, near-black at worst 4.2:1: dark.
             Case{"a light and a mid grey", {RGB::hex(0xB4B4B4), RGB::hex(0x767676)}, false},
         }) {
        EXPECT_EQ(ChromeFocus::ringEdge(c.surfaces) == white, c.light) << c.what;
    }
}

TEST(FocusRingLook, TheEdgeStandsOutAtThreeToOneInEveryKitTheme) {
    for (const ChromeTheme& theme : ChromeThemes::all()) {
        const std::vector<RGB> surfaces = ChromeFocus::ringSurfaces(theme);
        const RGB edge = ChromeFocus::ringEdge(surfaces);
        for (const RGB& s : surfaces) EXPECT_GE(RGB::contrast(edge, s), 3.0) << theme.id().toStdString();
    }
}

// A window in `themeID` holding a button and a knob inside a group, with room for their rings.
class RingWindow {
public:
    explicit RingWindow(const QString& themeID) {
        host.setAutoFillBackground(true);
        setChromeTheme(&host, ChromeThemes::named(themeID));
        auto* outer = new QHBoxLayout(&host);
        outer->setContentsMargins(12, 12, 12, 12);
        group = new QWidget;
        outer->addWidget(group);
        auto* row = new QHBoxLayout(group);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(16);
        button = new ChromeButton(QStringLiteral("Render"), ChromeButtonStyle(ChromeButtonStyle::Shape::pill, true, false));
        knob = new ChromeKnob(0.2, {-1, 1}, 0, 50, QStringLiteral("Pan"), true, {});
        row->addWidget(button);
        row->addWidget(knob);
    }
    bool show() {
        host.show();
        host.activateWindow();
        if (!QTest::qWaitForWindowActive(&host)) return false;
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        QApplication::processEvents();
        return true;
    }
    // Pixels gained near `control` when it takes the focus from the keyboard
    // that `wanted(after, before)` accepts.
    template <class Wanted>
    int gained(QWidget* control, Wanted wanted) {
        const QImage before = chrometest::grabImage(host);
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage after = chrometest::grabImage(host);
        control->clearFocus();
        QApplication::processEvents();
        const QRect area = QRect(control->mapTo(&host, QPoint(0, 0)), control->size()).adjusted(-7, -7, 7, 7);
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y) && wanted(after.pixel(x, y), before.pixel(x, y))) ++count;
        return count;
    }

    bool ready = (chrometest::ensureApplication(), true);  // before the first widget
    QWidget host;
    QWidget* group = nullptr;
    ChromeButton* button = nullptr;
    ChromeKnob* knob = nullptr;
};

TEST(FocusRingLook, TheRingIsTheAccentEdgedByTheContrastingTone) {
    for (const char* id : {"cobalt", "midnight"}) {
        SCOPED_TRACE(id);
        RingWindow window{QString::fromLatin1(id)};
        ASSERT_TRUE(window.show());
        const ChromeTheme theme = ChromeThemes::named(QString::fromLatin1(id));
        const QColor accent = theme.accent().color();
        const QColor edge = ChromeFocus::ringEdge(ChromeFocus::ringSurfaces(theme)).color();
        for (QWidget* control : std::initializer_list<QWidget*>{window.button, window.knob}) {
            SCOPED_TRACE(control->metaObject()->className());
            EXPECT_GT(window.gained(control, inAccent(accent)), 40);
            // Nearer the edge's tone than the accent and what lay there (a soft edge's pixels count for one of the two).
            EXPECT_GT(window.gained(control,
                                    [&](QRgb c, QRgb was) {
                                        return distance(c, edge) < std::min(distance(c, accent), distance(c, QColor(was)));
                                    }),
                      60);
        }
    }
}

TEST(FocusRingLook, AControlInADimmedGroupKeepsAFullStrengthRing) {
    RingWindow window{QStringLiteral("cobalt")};
    auto* dim = new QGraphicsOpacityEffect(window.group);
    dim->setOpacity(0.5);
    window.group->setGraphicsEffect(dim);
    ASSERT_TRUE(window.show());
    const QColor accent = ChromeThemes::named(QStringLiteral("cobalt")).accent().color();
    for (QWidget* control : std::initializer_list<QWidget*>{window.button, window.knob}) {
        SCOPED_TRACE(control->metaObject()->className());
        EXPECT_GT(window.gained(control, inAccent(accent)), 40);
    }
    // The knob dimmed by an effect of its own, as a switched-off gate's is.
    window.group->setGraphicsEffect(nullptr);
    auto* own = new QGraphicsOpacityEffect(window.knob);
    own->setOpacity(0.5);
    window.knob->setGraphicsEffect(own);
    QApplication::processEvents();
    EXPECT_GT(window.gained(window.knob, inAccent(accent)), 40);
}

}  // namespace
}  // namespace orv
