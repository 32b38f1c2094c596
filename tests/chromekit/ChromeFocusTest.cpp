// Keyboard focus on the kit's controls: Tab moves through them, the focused
// one draws a ring in the accent (and only it), focus from a click or from
// the program draws none, an inactive window hides the ring, and the keys a
// focused control acts on reach it (Space and Return on buttons, arrows on
// knobs and faders). The focus goes back home (the window's named resting
// place) without a ring, or nowhere when the home is not shown.
#include <gtest/gtest.h>

#include <functional>

#include <QHBoxLayout>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

#include "chromekit/ChromeButton.h"
#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeFader.h"
#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeKnob.h"
#include "chromekit/ChromeSegmented.h"
#include "chromekit/ChromeThemeStore.h"
#include "tests/FocusRingPixels.h"
#include "tests/chromekit/ChromeTestSupport.h"

namespace orv {
namespace {

using chrometest::grabImage;

class ChromeFocusTest : public ::testing::Test {
protected:
    // Builds the row, shows the host and waits for it to become active. It then clears any focus
    // so that every test starts with no focused control and a grab that has no ring. If the ASSERT
    // fails inside SetUp, gtest skips the test body.
    void SetUp() override {
        chrometest::ensureApplication();
        // The host is owned by the fixture and destroyed in TearDown, which also destroys every
        // control parented to it through the layout.
        host = std::make_unique<QWidget>();
        host->setAutoFillBackground(true);
        setChromeTheme(host.get(), ChromeThemes::named(QStringLiteral("cobalt")));
        auto* row = new QHBoxLayout(host.get());
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        button = new ChromeButton(QStringLiteral("Render"), ChromeButtonStyle(ChromeButtonStyle::Shape::pill, true, false));
        icon = new ChromeIconButton(QStringLiteral("play.fill"), 30, false, std::nullopt, QStringLiteral("Play"));
        segmented = new ChromeSegmented<int>(0, {{0, QStringLiteral("One")}, {1, QStringLiteral("Two")}});
        knob = new ChromeKnob(0.2, {-1, 1}, 0, 50, QStringLiteral("Pan"), true, {});
        fader = new ChromeFader(-6, {-60, 12}, 0, true, false, QStringLiteral("Gain"), 22, {});
        fader->setFixedSize(34, 160);
        // The first test expects Tab to visit the controls in this order, with the segmented
        // control's two segments between the icon button and the knob.
        for (QWidget* w : std::initializer_list<QWidget*>{button, icon, segmented, knob, fader}) row->addWidget(w);
        host->show();
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        // Activation hands the first control the focus, silently: start from none.
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        // The accent is read from the same named theme that was set on the host, so the pixel
        // checks look for the colour the ring is drawn in.
        accent = ChromeThemes::named(QStringLiteral("cobalt")).accent().color();
    }
    void TearDown() override { host.reset(); }

    // Tab is sent to the focused widget so that Qt moves focus on from it. With nothing focused,
    // the host receives the key and focus goes to the first control in the chain, which the first
    // test expects to be the button.
    void tab() {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : host.get(), Qt::Key_Tab);
    }
    // Where the ring of `w` may draw, in the host's pixels.
    QRect ringArea(QWidget* w) const {
        const QRect r(w->mapTo(host.get(), QPoint(0, 0)), w->size());
        return r.adjusted(-6, -6, 6, 6);
    }

    std::unique_ptr<QWidget> host;
    ChromeButton* button = nullptr;
    ChromeIconButton* icon = nullptr;
    ChromeSegmented<int>* segmented = nullptr;
    ChromeKnob* knob = nullptr;
    ChromeFader* fader = nullptr;
    QColor accent;
};

// Walks the whole Tab chain once and checks the grab after each step against the baseline taken
// with nothing focused.
TEST_F(ChromeFocusTest, TabDrawsTheRingAroundTheFocusedControlOnly) {
    // Lets pending paints finish, so the baseline grab is of the settled, ringless row.
    QApplication::processEvents();
    const QImage before = grabImage(*host);
    // Each segment of the segmented control is its own focus stop, so the chain holds six widgets
    // for five controls.
    const std::vector<QWidget*> chain = {button, icon, segmented->segment(0), segmented->segment(1), knob, fader};
    for (QWidget* control : chain) {
        // Names the control's class in any failure inside this iteration.
        SCOPED_TRACE(control->metaObject()->className());
        tab();
        ASSERT_EQ(QApplication::focusWidget(), control);
        EXPECT_TRUE(ChromeFocus::showsRing(control));
        QApplication::processEvents();
        const QImage after = grabImage(*host);
        chrometest::keepForViewing(after, QStringLiteral("focus-") + control->metaObject()->className());
        // A ring: a good many new pixels in the accent round the control, nothing changed elsewhere.
        EXPECT_GT(testing::accentPixelsGained(before, after, accent, ringArea(control)), 40);
        // Zero changes outside the current ring area also proves that the previous control's ring
        // was taken away when focus moved on.
        EXPECT_EQ(testing::changedOutside(before, after, ringArea(control)), 0);
    }
}

// A ring is shown only for keyboard focus in the active window. Mouse and program focus leave the
// grab identical to the unfocused baseline.
TEST_F(ChromeFocusTest, FocusFromAClickOrTheProgramDrawsNoRingAndAnInactiveWindowHidesIt) {
    QApplication::processEvents();
    const QImage before = grabImage(*host);
    for (const Qt::FocusReason reason : {Qt::MouseFocusReason, Qt::OtherFocusReason}) {
        knob->setFocus(reason);
        ASSERT_TRUE(knob->hasFocus());
        EXPECT_FALSE(ChromeFocus::showsRing(knob));
        QApplication::processEvents();
        // The reason is streamed so a failure shows which of the two reasons drew something.
        EXPECT_EQ(chrometest::differingPixels(before, grabImage(*host)), 0) << reason;
        // Clearing focus makes the next reason a fresh focus change on a widget that does not
        // already have focus.
        knob->clearFocus();
    }
    // A Tab-reason focus gives the button a ring that the window switch below must hide.
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(ChromeFocus::showsRing(button));

    // Another window takes the keys: no ring; back again, the ring returns with the focus.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(ChromeFocus::showsRing(button));
    QApplication::processEvents();
    // Compared with the ringless baseline: while the host is inactive, the ring leaves no trace in
    // the host's grab.
    EXPECT_EQ(chrometest::differingPixels(before, grabImage(*host)), 0);
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    EXPECT_TRUE(ChromeFocus::showsRing(button));
    QApplication::processEvents();
    // The same accent threshold as the Tab test confirms that the ring is painted again, not just
    // reported.
    EXPECT_GT(testing::accentPixelsGained(before, grabImage(*host), accent, ringArea(button)), 40);

    // A click elsewhere moves the focus by mouse: no ring.
    QTest::mouseClick(knob, Qt::LeftButton, {}, knob->layout().knob.center().toPoint());
    EXPECT_TRUE(knob->hasFocus());
    EXPECT_FALSE(ChromeFocus::showsRing(knob));
    // The button has lost focus, so its ring is gone as well.
    EXPECT_FALSE(ChromeFocus::showsRing(button));
}

// Each case focuses a control for a given reason and asks whether that control would take the key.
// Only keyboard focus reasons make keys count.
TEST_F(ChromeFocusTest, WhichKeysAFocusedControlTakes) {
    struct Case {
        const char* what;
        QWidget* control;
        Qt::FocusReason reason;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool takes;
    };
    // Backtab and Shortcut focus count as keyboard focus just like Tab. Mouse focus turns away
    // even the keys the control would otherwise take.
    for (const Case& c : {
             Case{"Space on a button", button, Qt::TabFocusReason, Qt::Key_Space, {}, true},
             Case{"Return on a button", button, Qt::BacktabFocusReason, Qt::Key_Return, {}, true},
             Case{"keypad Enter on a button", icon, Qt::TabFocusReason, Qt::Key_Enter, Qt::KeypadModifier, true},
             Case{"an arrow on a button", button, Qt::TabFocusReason, Qt::Key_Left, {}, false},
             Case{"Ctrl+Space on a button", button, Qt::TabFocusReason, Qt::Key_Space, Qt::ControlModifier, false},
             Case{"a letter on a button", button, Qt::TabFocusReason, Qt::Key_J, {}, false},
             Case{"Space on a button focused by a click", button, Qt::MouseFocusReason, Qt::Key_Space, {}, false},
             Case{"Left on a knob", knob, Qt::TabFocusReason, Qt::Key_Left, {}, true},
             Case{"Shift+Up on a fader", fader, Qt::ShortcutFocusReason, Qt::Key_Up, Qt::ShiftModifier, true},
             Case{"Space on a knob", knob, Qt::TabFocusReason, Qt::Key_Space, {}, false},
             Case{"Home on a fader", fader, Qt::TabFocusReason, Qt::Key_Home, {}, false},
             Case{"Left on a knob focused by a click", knob, Qt::MouseFocusReason, Qt::Key_Left, {}, false},
         }) {
        SCOPED_TRACE(c.what);
        c.control->setFocus(c.reason);
        ASSERT_TRUE(c.control->hasFocus());
        // takesKey is asked about the control that has just been focused, with the given
        // modifiers.
        EXPECT_EQ(ChromeFocus::takesKey(c.control, c.key, c.modifiers), c.takes);
        // Clearing focus keeps one case's focus reason from leaking into the next.
        c.control->clearFocus();
    }
    // A null widget and the plain host take no key at all.
    EXPECT_FALSE(ChromeFocus::takesKey(nullptr, Qt::Key_Space, {}));
    EXPECT_FALSE(ChromeFocus::takesKey(host.get(), Qt::Key_Space, {}));
}

// Return goes to a focused button only when it shows a ring. Otherwise Return falls through to a
// window-level shortcut.
TEST_F(ChromeFocusTest, ReturnClicksAButtonShowingItsRingElseTheWindowHasIt) {
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    int windowReturns = 0;
    // Parented to the host, so it is destroyed with it. The lambda counts every Return that the
    // button did not take.
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Return), host.get());
    QObject::connect(shortcut, &QShortcut::activated, host.get(), [&] { ++windowReturns; });

    // Program focus draws no ring, so this Return reaches the window shortcut and leaves the
    // button unclicked.
    button->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(windowReturns, 1);

    // Clearing focus first makes the Tab-reason focus a new focus change rather than a call on the
    // widget that already has focus.
    button->clearFocus();
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(button, Qt::Key_Space);
    // Return, keypad Enter and Space each click once, and none of them reaches the window
    // shortcut, whose count stays at 1.
    EXPECT_EQ(clicks.count(), 3);
    EXPECT_EQ(windowReturns, 1);
}

// Arrow keys step a keyboard-focused knob and fader by their keyStep. The fader's ring follows the
// cap to its new place.
TEST_F(ChromeFocusTest, ArrowsTurnTheFocusedKnobAndMoveTheFaderWithItsRing) {
    knob->setFocus(Qt::TabFocusReason);
    const double knobBefore = knob->value();
    QTest::keyClick(knob, Qt::Key_Right);
    // The knob starts at 0.2 in -1..1, so one step up stays inside the range and is not clamped.
    EXPECT_NEAR(knob->value(), knobBefore + knob->keyStep(), 1e-9);

    fader->setFocus(Qt::TabFocusReason);
    const double faderBefore = fader->value();
    for (int i = 0; i < 12; ++i) QTest::keyClick(fader, Qt::Key_Up);
    EXPECT_NEAR(fader->value(), faderBefore + 12 * fader->keyStep(), 1e-9);
    QApplication::processEvents();
    // Ringed and bare grabs are taken with the cap in the same position, so their difference is
    // the ring alone.
    const QImage ringed = grabImage(*host);
    fader->clearFocus();
    QApplication::processEvents();
    const QImage bare = grabImage(*host);
    // The ring went up with the cap: accent round where the cap now is.
    const QRectF cap = fader->geometry().capRect(fader->value());
    const QRect capArea = QRect(fader->mapTo(host.get(), cap.topLeft().toPoint()), cap.size().toSize()).adjusted(-5, -5, 5, 5);
    EXPECT_GT(testing::accentPixelsGained(bare, ringed, accent, capArea), 30);
    EXPECT_EQ(testing::changedOutside(bare, ringed, capArea), 0);
}

TEST_F(ChromeFocusTest, TheFocusGoesHomeWithoutARingOrNowhereWhenNoHomeShows) {
    // Homes are kept per window: the host's home must ignore one set inside another window.
    QWidget elsewhere;  // a home of another window is not this one's
    auto* away = new ChromeButton(QStringLiteral("Away"), ChromeButtonStyle(ChromeButtonStyle::Shape::pill, false, false), &elsewhere);
    // The home set for the other window first must not answer for the host.
    ChromeFocus::setHome(away);
    elsewhere.show();
    ChromeFocus::setHome(fader);
    // Although a home was also set in the other window, only the one inside the host's window is
    // returned for the host.
    EXPECT_EQ(ChromeFocus::home(host.get()), fader);

    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(ChromeFocus::showsRing(button));
    // Going home from a ringed button lands on the fader without a ring and takes the button's
    // ring away.
    ChromeFocus::returnHome(host.get());
    EXPECT_EQ(QApplication::focusWidget(), fader);
    EXPECT_FALSE(ChromeFocus::showsRing(fader));
    EXPECT_FALSE(ChromeFocus::showsRing(button));

    // A hidden home and a disabled home both stop counting as a home.
    for (const auto& goAway : std::initializer_list<std::function<void()>>{[&] { fader->hide(); },
                                                                          [&] { fader->setEnabled(false); }}) {
        // Each case starts from a shown, enabled fader, so the first case does not leave the
        // second one hidden.
        fader->show();
        fader->setEnabled(true);
        goAway();
        EXPECT_EQ(ChromeFocus::home(host.get()), nullptr);
        button->setFocus(Qt::TabFocusReason);
        ChromeFocus::returnHome(host.get());
        // With no home to go to, the focus is cleared altogether rather than left on the button.
        EXPECT_EQ(QApplication::focusWidget(), nullptr);
        EXPECT_FALSE(button->hasFocus());
    }
}

}  // namespace
}  // namespace orv
