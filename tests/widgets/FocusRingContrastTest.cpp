// The focus ring is seen in every theme: its edge stands out at 3:1 or more
// (WCAG contrast) from the window and the panels, and on screen a good part
// of the ring's pixels differ that much from what they cover, on the window
// background and on a glass panel alike.
#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "chromekit/ChromeFocus.h"
#include "tests/widgets/WidgetsTestSupport.h"
#include "widgets/GlassPanel.h"
#include "widgets/PillButton.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOThemeRoot.h"

namespace orv {
namespace {

// The opaque colours a ring may lie on in `theme`: the window, the panel's
// two ends, and the glass panel's body over the window.
std::vector<RGB> surfaces(const TAVOTheme& theme) {
    return {theme.bg, theme.panelTop, theme.panelBottom, theme.bg.mix(theme.panelTop, GlassPanel::topOpacity),
            theme.bg.mix(theme.panelBottom, GlassPanel::bottomOpacity)};
}

RGB rgbOf(QRgb c) { return {qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0}; }

TEST(FocusRingContrast, TheRingsEdgeStandsOutFromEverySurfaceOfEachTheme) {
    ASSERT_EQ(TAVOThemes::builtIn().size(), 6U);
    for (const TAVOTheme& theme : TAVOThemes::builtIn()) {
        const RGB edge = ChromeFocus::ringEdge(ChromeFocus::ringSurfaces(OV::chromeOf(theme)));
        for (const RGB& surface : surfaces(theme))
            EXPECT_GE(RGB::contrast(edge, surface), 3.0)
                << theme.id.toStdString() << " on " << surface.color().name().toStdString();
    }
}

class FocusRingOnScreen : public widgetstest::SettingsTest, public ::testing::WithParamInterface<QString> {};

TEST_P(FocusRingOnScreen, ManyOfTheRingsPixelsStandOutFromWhatTheyCover) {
    settings().setThemeID(GetParam());
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);
    auto* onWindow = new PillButton(QStringLiteral("Import"), QStringLiteral("plus"), false, QString(), {});
    auto* inside = new QWidget;
    auto* insideColumn = new QVBoxLayout(inside);
    insideColumn->setContentsMargins(0, 0, 0, 0);
    auto* onGlass = new PillButton(QStringLiteral("Export"), QStringLiteral("plus"), false, QString(), {});
    insideColumn->addWidget(onGlass);
    column->addWidget(onWindow, 0, Qt::AlignLeft);
    column->addWidget(new GlassPanel(12, 16, inside), 0, Qt::AlignLeft);
    TAVOThemeRoot window(content);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    QApplication::processEvents();
    const QImage before = widgetstest::grabImage(window);
    for (PillButton* control : {onWindow, onGlass}) {
        SCOPED_TRACE(control->accessibleName().toStdString());
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(ChromeFocus::showsRing(control));
        QApplication::processEvents();
        const QImage after = widgetstest::grabImage(window);
        widgetstest::keepForViewing(after, QStringLiteral("ring-") + GetParam() + (control == onWindow ? "-window" : "-glass"));
        const QRect area = QRect(control->mapTo(&window, QPoint(0, 0)), control->size()).adjusted(-7, -7, 7, 7);
        int changed = 0;
        int standingOut = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                if (before.pixel(x, y) == after.pixel(x, y)) continue;
                ++changed;
                if (RGB::contrast(rgbOf(before.pixel(x, y)), rgbOf(after.pixel(x, y))) >= 3.0) ++standingOut;
            }
        // The edge runs along both sides of the accent: about half of the ring
        // or more (Brushed Gray: 46 % to 49 %; the accent alone, 0 %).
        EXPECT_GT(changed, 100);
        EXPECT_GT(standingOut * 5, changed * 2) << standingOut << " of " << changed;
    }
}

INSTANTIATE_TEST_SUITE_P(SixThemes, FocusRingOnScreen, ::testing::ValuesIn([] {
                             std::vector<QString> ids;
                             for (const TAVOTheme& t : TAVOThemes::builtIn()) ids.push_back(t.id);
                             return ids;
                         }()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             return QString(info.param).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });

}  // namespace
}  // namespace orv
