// A dimmed control keeps a full-strength ring: the gate's Threshold knob,
// dimmed while the gate is off, shows its ring in the full accent when Tab
// reaches it, as it does with the gate on.
#include <gtest/gtest.h>

#include <QTest>

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeKnob.h"
#include "tests/FocusRingPixels.h"
#include "tests/views/panels/AudioColorTestSupport.h"
#include "views/panels/ClipSoundPanel.h"
#include "views/panels/PanelKit.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOThemeRoot.h"

using namespace orv;
using namespace orv::audiocolortest;

namespace {

QImage grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

TEST_F(PanelTest, TheDimmedGateKnobShowsItsRingAtFullStrength) {
    TAVOSettings::shared().setThemeID(QStringLiteral("brushed-gray"));
    const auto made = soundProject();
    EditorModel& m = makeBuilt(made.project);
    m.setPlayheadValue(10);
    m.setSelection({made.sound});
    auto* panel = new ClipAudioPanel(m);
    TAVOThemeRoot window(panel);
    window.resize(900, 620);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(panel->shownClip(), made.sound);
    ChromeKnob* knob = panel->gateKnob();
    ASSERT_NE(knob, nullptr);
    ASSERT_FALSE(panel->gateSwitch()->isChecked());  // the gate is off: its knob is dimmed
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    QApplication::processEvents();
    const QImage before = grab(window);
    knob->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(ChromeFocus::showsRing(knob));
    QApplication::processEvents();
    const QImage after = grab(window);
    const QRect around = QRect(knob->mapTo(&window, QPoint(0, 0)), knob->size()).adjusted(-7, -7, 7, 7);
    // Half-dimmed, the accent would lie halfway to the panel: far outside this tolerance.
    const QColor accent = TAVOKitHost::theme().accent;
    int full = 0;
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y) && orv::testing::nearColour(after.pixel(x, y), accent, 10)) ++full;
    EXPECT_GT(full, 60);
}

}  // namespace
