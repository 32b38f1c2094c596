/*
 * Exercises the key filter installed over an editor model with real widgets and QTest events. Each
 * test uses a window holding a line edit, a plain text editor, a strip that takes no focus and a
 * KeyTarget. It checks the model's state, the commands the filter hands its performer, or the keys
 * that got past it. Tests that must not move the model swap in a performer that only records the
 * commands. The fixture installs the filter before the window shows and drops it before the window
 * goes.
 */
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "chromekit/ChromeFocus.h"
#include "shell/KeyFilter.h"
#include "tests/shell/ShellTestSupport.h"

namespace orv {
namespace {

// A window with a text field, a text editor, a plain area that takes no
// focus (as the ruler and the viewers) and a focusable area that records
// the key presses it receives.
class KeyTarget : public QWidget {
public:
    // StrongFocus lets SetUp give this widget the focus, so plain keys start from a focusable
    // control that is not a text field.
    KeyTarget() { setFocusPolicy(Qt::StrongFocus); }
    // Keys that reached this widget, that is, that the filter let through; an empty list means it
    // swallowed them all.
    QList<int> received;

protected:
    // Modifier keys pressed on their own are not what the tests look at.
    void keyPressEvent(QKeyEvent* event) override {
        // A QTest click with modifiers also presses the modifier keys themselves, so without this
        // check Shift+Left would leave Key_Shift in the list.
        if (event->key() != Qt::Key_Shift && event->key() != Qt::Key_Control && event->key() != Qt::Key_Meta &&
            event->key() != Qt::Key_Alt)
            received.append(event->key());
    }
};

class KeyFilterTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        EditorModel& m = makeBuilt();
        filter = std::make_unique<KeyFilter>(m);
        // Installed before the window exists, so every event the tests send passes the filter.
        filter->install();
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        field = new QLineEdit;
        editor = new QPlainTextEdit;
        ruler = new QWidget;
        // 26 points high, so the press at (40, 10) in the mouse test lands on this strip and not
        // on a neighbour.
        ruler->setFixedHeight(26);
        target = new KeyTarget;
        // At least 40 high, so the press at (10, 10) falls inside the target.
        target->setMinimumHeight(40);
        column->addWidget(field);
        column->addWidget(editor);
        column->addWidget(ruler);
        column->addWidget(target);
        // The 20-point margins leave a bare strip of background, so a press at (5, 5) in window
        // coordinates hits no child.
        column->setContentsMargins(20, 20, 20, 20);
        window->resize(300, 300);
        window->show();
        window->activateWindow();
        // QTest keys reach the focus widget only in an active window; failing here stops the test
        // instead of letting later checks fail for that reason.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        target->setFocus();
    }
    void TearDown() override {
        // The filter is reset before the window and the base teardown, so it goes before the
        // widgets and the model it was made with.
        filter.reset();
        window.reset();
        ShellTest::TearDown();
    }

    // A key as the window system delivers it: to the focused widget, else to the window.
    void pressKey(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), key, mods);
    }

    // Only the window is owned here; the widget pointers below belong to it through its layout and
    // are never deleted by the fixture.
    std::unique_ptr<QWidget> window;
    QLineEdit* field = nullptr;
    QPlainTextEdit* editor = nullptr;
    QWidget* ruler = nullptr;
    KeyTarget* target = nullptr;
    std::unique_ptr<KeyFilter> filter;
};

// The target has the focus, so every key is the editor's. End puts the playhead at 100, Shift+Left
// steps back ten frames to 90, and Home returns to 0. Pressing S twice flips snapping off and back
// on, with the status text following.
TEST_F(KeyFilterTest, PlainKeysDriveTheControllerAndAreSwallowed) {
    EditorModel& m = *model;
    QTest::keyClick(target, Qt::Key_B);
    EXPECT_EQ(m.tool(), Tool::blade);
    QTest::keyClick(target, Qt::Key_S);
    EXPECT_FALSE(m.snapping());
    EXPECT_EQ(m.status(), "Snapping off");
    QTest::keyClick(target, Qt::Key_S);
    EXPECT_TRUE(m.snapping());
    EXPECT_EQ(m.status(), "Snapping on");
    QTest::keyClick(target, Qt::Key_End);
    EXPECT_EQ(m.playhead(), 100);
    QTest::keyClick(target, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(m.playhead(), 90);
    QTest::keyClick(target, Qt::Key_Home);
    EXPECT_EQ(m.playhead(), 0);
    QTest::keyClick(target, Qt::Key_Equal);
    // One zoom-in step from the model's starting scale.
    EXPECT_DOUBLE_EQ(m.pixelsPerFrame(), 4.2);
    QTest::keyClick(target, Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(m.pixelsPerFrame(), 13);  // 1300 points over 100 frames
    QTest::keyClick(target, Qt::Key_T, Qt::ShiftModifier);
    EXPECT_EQ(m.tool(), Tool::trim);
    // Every key was turned into a command and none reached the widget.
    EXPECT_TRUE(target->received.isEmpty());
}

TEST_F(KeyFilterTest, TextFieldsTypeTheKeys) {
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    std::vector<KeyCommand> performed;
    // The performer replaces what the filter runs for a command; here it only records, so an empty
    // list means no key was decided.
    filter->setPerformer([&](EditorModel&, const KeyCommand& c) { performed.push_back(c); });
    QTest::keyClicks(field, QStringLiteral("j k"));
    EXPECT_EQ(field->text(), QStringLiteral("j k"));
    EXPECT_TRUE(performed.empty());
}

// Each case types into the field or the editor, then presses the key under test. Home and Right
// then show who owns the keys. If the editing ended, Home sends the playhead to 0 and Right moves
// it to 1. If it did not, both move the text cursor and the playhead stays at 50.
TEST_F(KeyFilterTest, EscapeAndReturnEndTheEditingAndTheKeysComeBack) {
    EditorModel& m = *model;
    // Counts returnPressed so the test can show that the filter leaves the field's own Return
    // signal intact.
    QSignalSpy returns(field, &QLineEdit::returnPressed);
    struct Case {
        const char* what;
        QWidget* field;
        Qt::Key key;
        bool ends;
    };
    for (const Case& c : {Case{"Escape in a field", field, Qt::Key_Escape, true},
                          Case{"Return in a field", field, Qt::Key_Return, true},
                          Case{"Enter in a field", field, Qt::Key_Enter, true},
                          Case{"Escape in a text editor", editor, Qt::Key_Escape, true},
                          Case{"Return in a text editor starts a line", editor, Qt::Key_Return, false}}) {
        SCOPED_TRACE(c.what);
        c.field->setFocus();
        QTest::keyClicks(c.field, QStringLiteral("Lantern"));
        // Reset on every pass so the 50-versus-1 check does not depend on the cases before it.
        m.setPlayhead(50);
        pressKey(c.key);
        // Ending the editing takes the focus off the field; a Return that stays in the editor
        // keeps it there.
        EXPECT_EQ(c.field->hasFocus(), !c.ends);
        // Home and Right reach the editor once the editing has ended, else the field.
        pressKey(Qt::Key_Home);
        pressKey(Qt::Key_Right);
        EXPECT_EQ(m.playhead(), c.ends ? 1 : 50);
    }
    // Only the field's Return and Enter cases emit returnPressed; the Escape cases do not.
    EXPECT_EQ(returns.count(), 2);  // a field's Return keeps its meaning
    // The editor got "Lantern" in both of its cases, then a newline from Return. Home and Right
    // then found an empty last line, so the text ends with the newline.
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("LanternLantern\n"));
}

// A left click through the window handle goes where Qt would deliver it. Pressing on a widget or
// area that takes no focus clears the focus. A focusable widget takes the focus, and a press in
// the field keeps it. Right then steps the playhead from 50 to 51 unless the field still has the
// keys.
TEST_F(KeyFilterTest, APressOutsideTheFieldEndsTheEditing) {
    EditorModel& m = *model;
    struct Case {
        const char* what;
        QWidget* pressed;
        QPoint at;
        QWidget* focusAfter;
    };
    for (const Case& c : {Case{"on a view that takes no focus", ruler, QPoint(40, 10), nullptr},
                          Case{"on the window's background", window.get(), QPoint(5, 5), nullptr},
                          Case{"on a focusable view, which takes it", target, QPoint(10, 10), target},
                          Case{"in the field itself", field, QPoint(5, 5), field}}) {
        SCOPED_TRACE(c.what);
        // Each case starts from an edit in the field.
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        // Through the window, as the window system delivers a press (Qt moves the focus first).
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, c.pressed->mapTo(window.get(), c.at));
        EXPECT_EQ(QApplication::focusWidget(), c.focusAfter);
        m.setPlayhead(50);
        pressKey(Qt::Key_Right);
        EXPECT_EQ(m.playhead(), c.focusAfter == field ? 50 : 51);
    }
}

TEST_F(KeyFilterTest, NoSingleKeyActsWhileASheetOrAModalWindowIsOpen) {
    std::vector<KeyCommand> performed;
    filter->setPerformer([&](EditorModel&, const KeyCommand& c) { performed.push_back(c); });
    // A recovery sheet is shown; the filter must decide nothing while it is open.
    model->setSheet(SheetKind::recovery);
    QTest::keyClick(target, Qt::Key_Space);
    EXPECT_TRUE(performed.empty());
    // The Space the filter declined reaches the focused widget unchanged.
    EXPECT_EQ(target->received, QList<int>{Qt::Key_Space});
    model->setSheet(std::nullopt);

    QDialog dialog(window.get());
    // open() shows the dialog without blocking, unlike exec(), so the test can keep sending keys
    // while it is up.
    dialog.setWindowModality(Qt::WindowModal);
    dialog.open();
    QTest::keyClick(target, Qt::Key_J);
    EXPECT_TRUE(performed.empty());
    dialog.close();
    QTest::keyClick(target, Qt::Key_J);
    // With the dialog closed, the same J is decided and performed once.
    EXPECT_EQ(performed.size(), 1u);
}

TEST_F(KeyFilterTest, CtrlAndMetaShortcutsPassOnToTheMenus) {
    std::vector<KeyCommand> performed;
    filter->setPerformer([&](EditorModel&, const KeyCommand& c) { performed.push_back(c); });
    QAction blade(window.get());
    // A Ctrl+K shortcut on the window stands for a menu command, to show that the filter passes
    // Ctrl combinations on to it.
    blade.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    window->addAction(&blade);
    int triggered = 0;
    QObject::connect(&blade, &QAction::triggered, [&] { ++triggered; });
    QTest::keyClick(target, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(triggered, 1);
    QTest::keyClick(target, Qt::Key_K, Qt::MetaModifier);
    EXPECT_TRUE(performed.empty());
    // Ctrl+K went to the shortcut and never reached the widget; Meta+K was declined by the filter
    // and was delivered, so K appears once.
    EXPECT_EQ(target->received, QList<int>{Qt::Key_K});
}

TEST_F(KeyFilterTest, TextCommandsGoToTheFieldUnlessItDeclines) {
    QAction undo(window.get());
    undo.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // ApplicationShortcut makes Undo compete with the field's own Ctrl+Z even while the field has
    // the focus.
    undo.setShortcutContext(Qt::ApplicationShortcut);
    window->addAction(&undo);
    int timelineUndos = 0;
    QObject::connect(&undo, &QAction::triggered, [&] { ++timelineUndos; });
    field->setFocus();
    // Nothing typed yet: the field has nothing to undo, so the menu's Undo runs.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(timelineUndos, 1);
    QTest::keyClicks(field, QStringLiteral("abc"));
    // With "abc" typed, the field takes Ctrl+Z: the menu count stays at 1 and the typed text is
    // undone.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(timelineUndos, 1);
    EXPECT_EQ(field->text(), QString());
}

// Escape sends the focus to the registered home only when the filter has a view. The home must
// also be shown, and the focus must be in the view's window. Otherwise it goes elsewhere or stays
// put. Once focus leaves the control, Space plays.
TEST_F(KeyFilterTest, EscapeHandsTheFocusHomeInTheViewsWindowOnly) {
    std::vector<KeyCommand> performed;
    filter->setPerformer([&](EditorModel&, const KeyCommand& c) { performed.push_back(c); });
    auto* home = new QWidget;
    // ClickFocus lets the home widget hold the focus that Escape hands it.
    home->setFocusPolicy(Qt::ClickFocus);
    home->setMinimumHeight(20);
    window->layout()->addWidget(home);
    ChromeFocus::setHome(home);
    // A second top-level window whose control must keep its own Escape.
    QWidget other;
    auto* otherTarget = new KeyTarget;
    (new QVBoxLayout(&other))->addWidget(otherTarget);
    struct Case {
        const char* what;
        QWidget* view;    // the filter's view
        QWidget* focus;   // where Escape is pressed
        bool homeShown;
        QWidget* after;   // the focus after Escape
    };
    for (const Case& c : {
             Case{"a control of the view's window", window.get(), target, true, home},
             Case{"the window shows no home", window.get(), target, false, nullptr},
             Case{"a field of the view's window", window.get(), field, true, home},
             Case{"no view: Escape is the control's", nullptr, target, true, target},
             Case{"another window keeps its own Escape", window.get(), otherTarget, true, otherTarget},
         }) {
        SCOPED_TRACE(c.what);
        filter->setView(c.view);
        // With the home hidden, Escape still lets go of the control, but the focus ends on no
        // widget at all.
        home->setVisible(c.homeShown);
        // Activate the window that owns the focus widget, since each case may focus a different
        // window.
        QWidget* w = c.focus->window();
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        // The focus is set with a tab reason, as a keyboard user would give it.
        c.focus->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.focus->hasFocus());
        // Clear the records so each case sees only its own Escape and Space.
        target->received.clear();
        otherTarget->received.clear();
        performed.clear();
        pressKey(Qt::Key_Escape);
        EXPECT_EQ(QApplication::focusWidget(), c.after);
        const bool reached = target->received.contains(Qt::Key_Escape) || otherTarget->received.contains(Qt::Key_Escape);
        // The Escape is delivered to the widget exactly when the focus did not move.
        EXPECT_EQ(reached, c.after == c.focus);
        // Let go of, the keys are the editor's: Space plays.
        pressKey(Qt::Key_Space);
        // Checked only where the focus moved; a control that kept it may take Space for itself.
        if (c.after != c.focus) EXPECT_EQ(performed, std::vector<KeyCommand>{KeyCommand{KeyCommand::Kind::togglePlay}});
    }
}

}  // namespace
}  // namespace orv
