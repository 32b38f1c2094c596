// The keyboard in the real main window. The keys come back to the editor
// from a text field of a panel: after typing a title, Escape ends the
// editing, and so does a press on the ruler, a viewer or a panel's
// background. Alt+letter and F10 open the menus, whose arrows and letters
// stay theirs; Tab shows where the focus is, and the focused control has the
// keys it acts on.
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

#include "chromekit/ChromeFocus.h"
#include "shell/TopBar.h"
#include "tests/FocusRingPixels.h"
#include "tests/app/MainWindowTestSupport.h"
#include "views/panels/Inspector.h"
#include "views/panels/TitleEditor.h"
#include "views/timeline/RulerView.h"
#include "views/timeline/TimelinePanel.h"
#include "views/viewers/ProgramViewer.h"
#include "views/viewers/ViewerScreen.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOThemeCommands.h"

namespace orv {
namespace {

class MainWindowKeysTest : public apptest::MainWindowTest {
protected:
    template <class T>
    T* shown() const {
        for (T* w : window->findChildren<T*>())
            if (w->isVisible()) return w;
        return nullptr;
    }
    // A key as the window system delivers it: to the focused widget, else to the window.
    void pressKey(Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), key);
    }
    void activate() {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Activation hands a control the focus, silently: start from none.
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    }
    // A click through the window, as the window system delivers it.
    void clickOn(QWidget* w, QPoint at) {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, w->mapTo(window.get(), at));
    }
};

TEST_F(MainWindowKeysTest, AfterTypingATitleTheKeysComeBack) {
    if (!qEnvironmentVariableIsEmpty("ORV_LAYOUT_PROJECT")) GTEST_SKIP() << "made for the small project";
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    model->setWorkspace(Workspace::edit);
    model->setSelection({titleClip});
    QApplication::processEvents();
    auto* inspector = shown<Inspector>();
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(inspector->body() && inspector->body()->titleEditor());
    QPlainTextEdit* text = inspector->body()->titleEditor()->textEditor();
    QLineEdit* subtitle = inspector->body()->titleEditor()->subtitleField();
    auto* timeline = shown<TimelinePanel>();
    auto* program = shown<ProgramViewer>();
    ASSERT_TRUE(timeline && program);

    struct Case {
        const char* what;
        QWidget* field;
        std::function<void()> leave;
    };
    for (const Case& c : {
             Case{"Escape in the title's text", text, [&] { pressKey(Qt::Key_Escape); }},
             Case{"Escape in the second line", subtitle, [&] { pressKey(Qt::Key_Escape); }},
             Case{"Return in the second line", subtitle, [&] { pressKey(Qt::Key_Return); }},
             Case{"a press on the ruler", text, [&] { clickOn(timeline->ruler(), QPoint(200, 10)); }},
             Case{"a press on the Program viewer", subtitle, [&] { clickOn(program->screen(), QPoint(40, 40)); }},
             Case{"a press on the Inspector's background", text, [&] { clickOn(inspector, QPoint(inspector->width() - 4, 4)); }},
         }) {
        SCOPED_TRACE(c.what);
        c.field->setFocus();
        ASSERT_TRUE(c.field->hasFocus());
        QTest::keyClicks(c.field, QStringLiteral("Lantern"));
        c.leave();
        EXPECT_FALSE(c.field->hasFocus());
        // Home and Right reach the editor, not the field.
        model->setPlayhead(30);
        pressKey(Qt::Key_Home);
        EXPECT_EQ(model->playhead(), 0);
        pressKey(Qt::Key_Right);
        EXPECT_EQ(model->playhead(), 1);
    }
}

TEST_F(MainWindowKeysTest, AltFOpensTheFileMenuWhoseArrowsStayInIt) {
    activate();
    const std::int64_t playhead = model->playhead();
    QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
    auto* file = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(file, window->menu("File"));
    // Down goes through the menu's items, not the timeline's edit points.
    QAction* first = file->activeAction();
    QTest::keyClick(file, Qt::Key_Down);
    EXPECT_NE(file->activeAction(), first);
    QTest::keyClick(file, Qt::Key_Right);  // on to the next menu of the bar
    EXPECT_EQ(QApplication::activePopupWidget(), window->menu("Edit"));
    EXPECT_EQ(model->playhead(), playhead);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MainWindowKeysTest, F10OpensTheFirstMenu) {
    activate();
    const std::int64_t playhead = model->playhead();
    QTest::keyClick(window.get(), Qt::Key_F10);
    EXPECT_EQ(QApplication::activePopupWidget(), window->menuBar()->actions().first()->menu());
    // Escape closes the menu and leaves the bar with the keys: its arrows move along the titles.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_EQ(QApplication::focusWidget(), window->menuBar());
    QTest::keyClick(window->menuBar(), Qt::Key_Right);
    EXPECT_EQ(window->menuBar()->activeAction(), window->menuBar()->actions()[1]);
    EXPECT_EQ(model->playhead(), playhead);
    // Escape again: the keys are the editor's.
    QTest::keyClick(window->menuBar(), Qt::Key_Escape);
    EXPECT_EQ(window->menuBar()->activeAction(), nullptr);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window.get(), Qt::Key_Right);
    EXPECT_EQ(model->playhead(), playhead + 1);
}

TEST_F(MainWindowKeysTest, ALetterInAnOpenMenuChoosesItsItem) {
    activate();
    model->setWorkspace(Workspace::color);
    const auto steps = model->history().undo.size();
    QTest::keyClick(window.get(), Qt::Key_W, Qt::AltModifier);
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_EQ(menu, window->menu("Workspace"));
    // "e" is Append on the timeline; in the open menu it is "Edit".
    QTest::keyClick(menu, Qt::Key_E);
    EXPECT_EQ(model->workspace(), Workspace::edit);
    EXPECT_EQ(model->history().undo.size(), steps);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MainWindowKeysTest, TabShowsTheFocusAndTheFocusedButtonTakesSpace) {
    activate();
    QApplication::processEvents();
    const QImage before = window->grab().toImage();
    QTest::keyClick(window.get(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(ChromeFocus::showsRing(focus));
    QApplication::processEvents();
    const QImage after = window->grab().toImage();
    keep(QStringLiteral("keys-tab"));
    const QRect area = QRect(focus->mapTo(window.get(), QPoint(0, 0)), focus->size()).adjusted(-7, -7, 7, 7);
    EXPECT_GT(testing::accentPixelsGained(before, after, TAVOKitHost::theme().accent, area), 25);

    // The first stops are the workspace tabs: Space on COLOR shows COLOR and plays nothing.
    ASSERT_TRUE(qobject_cast<WorkspaceTab*>(focus));
    QTest::keyClick(window.get(), Qt::Key_Tab);
    auto* color = qobject_cast<WorkspaceTab*>(QApplication::focusWidget());
    ASSERT_TRUE(color);
    ASSERT_EQ(color->workspace(), Workspace::color);
    QTest::keyClick(color, Qt::Key_Space);
    EXPECT_EQ(model->workspace(), Workspace::color);
    EXPECT_EQ(model->playRate(), 0.0f);
    // Given the focus by a click, a button leaves Space to the editor: it plays.
    auto* dot = window->findChild<ThemeDot*>();
    ASSERT_TRUE(dot);
    dot->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(dot, Qt::Key_Space);
    EXPECT_NE(model->playRate(), 0.0f);
}

}  // namespace
}  // namespace orv
