// Keyboard focus on the panels' own controls (a preset card, the two
// checkboxes, a colour well, a pop-up picker in each look, a link, a
// stepper): Tab rings each in the theme's accent round the part it follows
// and changes nothing else; focus from a click or from the program rings
// none; Return acts as a click does.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "chromekit/ChromeFocus.h"
#include "engine/delivery/ExportPreset.h"
#include "tests/FocusRingWindow.h"
#include "tests/views/panels/PanelTestFixture.h"
#include "views/panels/InspectorControls.h"
#include "views/panels/PanelControls.h"
#include "views/panels/PanelKit.h"
#include "views/panels/PresetCard.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOThemeRoot.h"

namespace orv {
namespace {

const tapaint::TextStyle style{11, QFont::Normal, tapaint::TextStyle::Design::rounded, 0};

// Builds one of each focusable panel control and shows them with the stepper in a focus-ring
// window. It keeps that window and its accent colour for the pixel checks. The order controls()
// returns is the Tab order the tests walk.
class PanelFocusTest : public panelstest::SettingsPanelTest {
protected:
    void SetUp() override {
        SettingsPanelTest::SetUp();
        card = new PresetCard(ExportPreset::all().at(1));
        card->setFixedWidth(260);
        check = new CheckToggle(QStringLiteral("Flip"), style);
        panelCheck = new PanelCheckBox(QStringLiteral("Bypass"), style, QString());
        well = new ColorWell(QStringLiteral("Color"), style, false);
        well->setColor(Qt::darkGray);
        picker = new PopUpPicker(QStringLiteral("Style"), style, {{"a", "First"}, {"b", "Second"}});
        picker->setValue(QStringLiteral("a"));
        choice = new PopUpPicker(QStringLiteral("Reframe"), style, {{"fit", "Fit"}, {"fill", "Fill"}}, PopUpPicker::Look::bezel);
        choice->setValue(QStringLiteral("fit"));
        link = new LinkButton(QStringLiteral("Reveal"), style);
        stepper = new LabelledStepper(QStringLiteral("Size 46"), style);
        const std::vector<QAbstractButton*> buttons = controls();
        std::vector<QWidget*> shown(buttons.begin(), buttons.end());
        shown.push_back(stepper);
        // Every check below grabs this window, so the test stops here if it could not be shown.
        ASSERT_TRUE(ring.show(shown));
        window = ring.window.get();
        accent = ring.accent;
    }
    // Closes any colour dialog that a Return on the well left open, before the window and fixture
    // go away.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QColorDialog*>(w)) w->close();
        ring.close();
        SettingsPanelTest::TearDown();
    }

    std::vector<QAbstractButton*> controls() const { return {card, check, panelCheck, well, picker, choice, link}; }
    QImage grab() { return ring.grab(); }
    QRect area(QWidget* w) const { return ring.area(w); }

    testing::FocusRingWindow ring;
    TAVOThemeRoot* window = nullptr;
    PresetCard* card = nullptr;
    CheckToggle* check = nullptr;
    PanelCheckBox* panelCheck = nullptr;
    ColorWell* well = nullptr;
    PopUpPicker* picker = nullptr;
    PopUpPicker* choice = nullptr;  // in the bezel look
    LinkButton* link = nullptr;
    LabelledStepper* stepper = nullptr;
    QColor accent;
};

// Tab, sent from the focused widget or from the window at first, must land on each control in turn
// and mark it as ringed. Each ring must add over 40 accent pixels inside the control's area and
// change nothing elsewhere. Focus from a mouse click or from the program must show no ring, and
// the grab must match the unfocused one, with an empty area so nothing is exempt.
TEST_F(PanelFocusTest, TabRingsEachControlAndAClickRingsNone) {
    const QImage before = grab();
    for (QAbstractButton* control : controls()) {
        SCOPED_TRACE(control->metaObject()->className());
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), control);
        EXPECT_TRUE(ChromeFocus::showsRing(control));
        const QImage ringed = grab();
        EXPECT_GT(testing::accentPixelsGained(before, ringed, accent, area(control)), 40);
        EXPECT_EQ(testing::changedOutside(before, ringed, area(control)), 0);
    }
    for (QAbstractButton* control : controls()) {
        for (const Qt::FocusReason reason : {Qt::MouseFocusReason, Qt::OtherFocusReason}) {
            SCOPED_TRACE(control->metaObject()->className());
            control->setFocus(reason);
            ASSERT_TRUE(control->hasFocus());
            EXPECT_FALSE(ChromeFocus::showsRing(control));
            EXPECT_EQ(testing::changedOutside(before, grab(), QRect()), 0) << reason;
        }
    }
}

// For each control, Return and keypad Enter are each sent while it shows a Tab ring, and both must
// emit clicked. A picker's click opens a menu and the well's click opens a colour dialog; no other
// control opens either. Whatever opened is closed before the next key.
TEST_F(PanelFocusTest, ReturnActsAsAClickOnTheControlShowingItsRing) {
    QSignalSpy checks(check, &CheckToggle::edited);
    for (QAbstractButton* control : controls()) {
        SCOPED_TRACE(control->metaObject()->className());
        QSignalSpy clicks(control, &QAbstractButton::clicked);
        for (const auto& [key, mods] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
                                        std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(ChromeFocus::showsRing(control));
            QTest::keyClick(control, key, mods);
            // What the click opens: a picker's menu, the well's colour picker.
            QWidget* menu = QApplication::activePopupWidget();
            EXPECT_EQ(qobject_cast<QMenu*>(menu) != nullptr, control == picker || control == choice);
            if (menu) menu->close();
            QWidget* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QColorDialog*>(w) && w->isVisible()) dialog = w;
            EXPECT_EQ(dialog != nullptr, control == well);
            if (dialog) {
                dialog->close();
                // The colour dialog took activation, so the window is made active again and
                // awaited before the next key is sent.
                window->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            }
        }
        EXPECT_EQ(clicks.count(), 2);
    }
    // The owner sets what the checkbox shows: each click asked for "on".
    EXPECT_EQ(checks.count(), 2);
    EXPECT_EQ(checks.value(0).value(0).toBool(), true);
}

// The caption size's stepper is a Tab stop after the buttons: ringed round
// its stepper, Up and Right step up, Down and Left down, at an end nothing.
TEST_F(PanelFocusTest, TheStepperIsATabStopThatStepsOnTheArrows) {
    // Focus is put on the link with a Tab reason so that one ring.tab moves it on to the stepper,
    // the next stop.
    const QImage before = grab();
    link->setFocus(Qt::TabFocusReason);
    ring.tab();
    ASSERT_EQ(QApplication::focusWidget(), stepper);
    EXPECT_TRUE(ChromeFocus::showsRing(stepper));
    EXPECT_GT(testing::accentPixelsGained(before, grab(), accent, area(stepper)), 40);
    EXPECT_TRUE(ChromeFocus::takesKey(stepper, Qt::Key_Up, Qt::NoModifier));
    QSignalSpy steps(stepper, &LabelledStepper::stepped);
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left}) QTest::keyClick(stepper, key);
    // Stepping up is turned off, so the last Up emits nothing and the count stays at four: +1 each
    // for Up and Right, −1 each for Down and Left.
    stepper->setCanStep(false, true);
    QTest::keyClick(stepper, Qt::Key_Up);
    ASSERT_EQ(steps.count(), 4);
    EXPECT_EQ(steps.value(0).value(0).toInt(), 1);
    EXPECT_EQ(steps.value(1).value(0).toInt(), 1);
    EXPECT_EQ(steps.value(2).value(0).toInt(), -1);
    EXPECT_EQ(steps.value(3).value(0).toInt(), -1);
}

}  // namespace
}  // namespace orv
