// The keys come back to the editor from a text field of a panel, in the
// real main window: after typing a title, Escape ends the editing, and so
// does a press on the ruler, a viewer or a panel's background.
#include <QLineEdit>
#include <QPlainTextEdit>

#include "tests/app/MainWindowTestSupport.h"
#include "views/panels/Inspector.h"
#include "views/panels/TitleEditor.h"
#include "views/timeline/RulerView.h"
#include "views/timeline/TimelinePanel.h"
#include "views/viewers/ProgramViewer.h"
#include "views/viewers/ViewerScreen.h"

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

}  // namespace
}  // namespace orv
