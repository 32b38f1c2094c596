// The main window's menu bar and close, and the Help and About windows.
#include <functional>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>

#include "QtPrinters.h"
#include "shell/AboutWindow.h"
#include "shell/ExportBadge.h"
#include "shell/HelpWindow.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/MenuMnemonics.h"
#include "shell/OrvAppDelegate.h"
#include "shell/TAVOAbout.h"
#include "tests/shell/ShellTestSupport.h"
#include "widgets/TASearchField.h"
#include "widgets/TAZoomHost.h"
#include "widgets/TAVOThemeRoot.h"

namespace orv {
namespace {

class MainWindowTest : public shelltest::ShellTest {
protected:
    // Builds the shared model from the given project, a delegate with an empty launch plan and a
    // main window over both, then waits until the window is active so later key clicks reach it.
    // The returned reference is owned by the fixture and lives until TearDown.
    MainWindow& open(Project project = orv::testing::projectWithClip()) {
        makeShared(std::move(project));
        delegate = std::make_unique<OrvAppDelegate>(LaunchPlan{});
        window = std::make_unique<MainWindow>(*model, *delegate, sharedRenderQueue());
        window->show();
        window->activateWindow();
        // EXPECT rather than ASSERT because a gtest ASSERT can only be used in a function
        // returning void, and this one returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }
    // The window was built with the delegate, so it is destroyed first, and both go before the
    // base class's teardown runs.
    void TearDown() override {
        window.reset();
        delegate.reset();
        ShellTest::TearDown();
    }
    std::unique_ptr<OrvAppDelegate> delegate;
    std::unique_ptr<MainWindow> window;
};

// The chain is central widget, then theme root, then zoom host, then main view. The zoom host's
// minimum is a content size (1400×880), larger than the theme root's widget minimum (1100×720).
// The window opens at 1600×1000.
TEST_F(MainWindowTest, WindowNestsThemeRootZoomHostAndMainView) {
    MainWindow& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("TAVO Orvanel"));
    EXPECT_EQ(w.centralWidget(), w.themeRoot());
    EXPECT_EQ(w.themeRoot()->content(), w.zoomHost());
    EXPECT_EQ(w.zoomHost()->content(), w.mainView());
    EXPECT_EQ(w.zoomHost()->minSize(), QSizeF(1400, 880));
    EXPECT_EQ(w.themeRoot()->minimumSize(), QSize(1100, 720));
    EXPECT_EQ(w.centralWidget()->width(), 1600);
    EXPECT_EQ(w.centralWidget()->height(), 1000);
}

// A menu text as written, without its mnemonic mark.
QString title(const QAction* a) { return MenuMnemonics::plain(a->text()); }

// The six listed menus are walked breadth first: each menu's actions are checked and any submenu
// is queued. View, Theme, Help and the application menu are left out of the enabled check.
TEST_F(MainWindowTest, MenuBarOrderAndNoDisabledItem) {
    MainWindow& w = open();
    QStringList titles;
    for (QAction* a : w.menuBar()->actions()) titles << title(a);
    EXPECT_EQ(titles, (QStringList{"TAVO Orvanel", "File", "Edit", "View", "Clip", "Mark", "Playback", "Workspace",
                                   "Theme", "Help"}));
    for (const QString& menu : {"File", "Edit", "Clip", "Mark", "Playback", "Workspace"}) {
        QList<QMenu*> pending{w.menu(menu)};
        while (!pending.isEmpty())
            for (QAction* a : pending.takeFirst()->actions()) {
                EXPECT_TRUE(a->isEnabled()) << title(a).toStdString();
                if (a->menu()) pending.append(a->menu());
            }
    }
    QStringList app;
    for (QAction* a : w.menu("TAVO Orvanel")->actions()) app << title(a);
    EXPECT_EQ(app, (QStringList{"About TAVO Orvanel", "Tavolan Software Online Website"}));
    const QList<QAction*> help = w.menu("Help")->actions();
    // Counted as 1+1+24+1+1 = 28 items, so indices 2 through 25 hold the block of 24 and index 27
    // is the last.
    ASSERT_EQ(help.size(), 1 + 1 + 24 + 1 + 1);
    EXPECT_EQ(title(help.first()), QStringLiteral("TAVO Orvanel Help"));
    EXPECT_EQ(help.first()->shortcuts(), (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Question),
                                                               QKeySequence(Qt::Key_F1)}));
    EXPECT_EQ(title(help[2]), QStringLiteral("Welcome to TAVO Orvanel"));
    EXPECT_EQ(title(help[25]), QStringLiteral("About Tavolan Software Online"));
    EXPECT_EQ(title(help.last()), QStringLiteral("Tavolan Software Online Website"));
    // Both website items, the one in Help and the one in the application menu, go through the
    // host. Each trigger appends one address, so two equal entries are expected in trigger order.
    help.last()->trigger();
    w.action("TAVO Orvanel", "Tavolan Software Online Website")->trigger();
    EXPECT_EQ(host->webAddresses, (std::vector<std::string>{"https://tavo.online", "https://tavo.online"}));
}

// The bar as built carries the mnemonics: Alt+F is File's; within every
// menu, submenus included, no two items share a letter, also once the
// controller has renamed Undo and Redo.
TEST_F(MainWindowTest, EveryMenuOnTheBarCarriesUniqueMnemonics) {
    // After the Blade edit the controller retitles Undo, and the new title must still carry its
    // mark ("&Undo Blade"). Otherwise a rename could drop or duplicate a mnemonic.
    MainWindow& w = open();
    EXPECT_EQ(w.menu("File")->title(), QStringLiteral("&File"));
    EXPECT_EQ(w.menu("TAVO Orvanel")->title(), QStringLiteral("TAVO &Orvanel"));
    model->editSeq("Blade", false, true, [](OrvSequence& s) { s.blade(40, s.unlockedRefs()); });
    EXPECT_EQ(w.action("Edit", "Undo Blade")->text(), QStringLiteral("&Undo Blade"));
    // A std::function so the lambda can call itself for submenus. Each call has its own key set,
    // so a letter only has to be unique within one menu. A submenu's own title is counted in its
    // parent's set.
    const std::function<void(const QString&, const QList<QAction*>&)> check = [&](const QString& name,
                                                                                const QList<QAction*>& actions) {
        SCOPED_TRACE(name.toStdString());
        QSet<QChar> keys;
        for (QAction* a : actions) {
            if (a->isSeparator()) continue;
            const QChar key = MenuMnemonics::key(a->text());
            EXPECT_FALSE(key.isNull()) << a->text().toStdString();
            EXPECT_FALSE(keys.contains(key)) << a->text().toStdString();
            keys.insert(key);
            if (a->menu()) check(name + u'/' + title(a), a->menu()->actions());
        }
    };
    check(QStringLiteral("the bar"), w.menuBar()->actions());
}

// Ctrl+Z sent to the window undoes the Blade through the menu's shortcut, which turns the title
// back to plain "Undo" and makes "Redo Blade" the second Edit item. Ctrl+3 switches both the
// model's and the view's workspace to audio.
TEST_F(MainWindowTest, UndoTitleFollowsTheHistoryAndKeysReachTheMenus) {
    MainWindow& w = open();
    QAction* undo = w.action("Edit", "Undo");
    ASSERT_NE(undo, nullptr);
    model->editSeq("Blade", false, true, [](OrvSequence& s) { s.blade(40, s.unlockedRefs()); });
    EXPECT_EQ(title(undo), QStringLiteral("Undo Blade"));
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(title(undo), QStringLiteral("Undo"));
    EXPECT_EQ(w.action("Edit", "Redo Blade"), w.menu("Edit")->actions()[1]);
    QTest::keyClick(&w, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(model->workspace(), Workspace::audio);
    EXPECT_EQ(w.mainView()->shownWorkspace(), Workspace::audio);
    // The proxies item starts checked, and one trigger clears both the model's setting and the
    // check mark.
    QAction* proxies = w.action("Playback", "Use Proxies for Playback");
    EXPECT_TRUE(proxies->isChecked());
    proxies->trigger();
    EXPECT_FALSE(model->useProxies());
    EXPECT_FALSE(proxies->isChecked());
}

// The text field lives in a separate, active window, so the main window's menu commands must route
// to whatever widget has focus.
TEST_F(MainWindowTest, TextCommandsFromTheMenuGoToAFocusedTextField) {
    MainWindow& w = open();
    model->editSeq("Blade", false, true, [](OrvSequence& s) { s.blade(40, s.unlockedRefs()); });
    QWidget other;
    auto* field = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    field->setFocus();
    // QLineEdit::setText clears the field's undo history, which is why the first Undo below falls
    // through to the timeline.
    field->setText(QStringLiteral("caption text"));
    ASSERT_EQ(QApplication::focusWidget(), field);
    // Select All acts on the field's text and leaves the timeline selection empty.
    w.action("Edit", "Select All")->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("caption text"));
    EXPECT_TRUE(model->selection().empty());
    // The field has nothing to undo (set by the program): the timeline's undo runs.
    w.action("Edit", "Undo Blade")->trigger();
    EXPECT_TRUE(model->history().undo.empty());
    // Typed text is the field's to undo.
    QTest::keyClicks(field, QStringLiteral("x"));
    model->redo();
    w.action("Edit", "Undo Blade")->trigger();
    EXPECT_EQ(model->history().undo.size(), 1u);
    EXPECT_EQ(field->text(), QStringLiteral("caption text"));
}

// Quit from the menu takes the same path as closing the window: the delegate grants the quit and
// the window hides.
TEST_F(MainWindowTest, ClosingAsksTheDelegateAndQuitGoesTheSameWay) {
    MainWindow& w = open();
    w.action("File", "Quit")->trigger();
    EXPECT_TRUE(w.quitGranted());
    EXPECT_FALSE(w.isVisible());
}

class KitWindowsTest : public shelltest::ShellTest {};

// The help window is a single instance. showWindow with no topic opens the welcome page over the
// full list of 24 rows.
TEST_F(KitWindowsTest, HelpWindowIsOneWindowWithAFreshViewerEachTime) {
    makeShared();
    TAVOHelpWindow::showWindow(std::nullopt);
    QWidget* window = TAVOHelpWindow::window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("TAVO Orvanel Help"));
    EXPECT_GE(window->width(), 680);
    TAVOHelpViewer* viewer = TAVOHelpWindow::viewer();
    EXPECT_EQ(viewer->pageTitle(), QStringLiteral("Welcome to TAVO Orvanel"));
    EXPECT_EQ(viewer->rows().size(), 24);

    // Typing in the search field narrows the list at each keystroke; with no
    // topic chosen the page shows the best result.
    QTest::keyClicks(viewer->searchField()->lineEdit(), QStringLiteral("tiktok"));
    ASSERT_FALSE(viewer->rows().isEmpty());
    EXPECT_EQ(viewer->rows().first()->row().id, QStringLiteral("tutorial-vertical"));
    EXPECT_EQ(viewer->pageTitle(), QStringLiteral("Tutorial 4: Vertical video for Instagram and TikTok"));
    QTest::mouseClick(viewer->rows().first(), Qt::LeftButton);
    EXPECT_EQ(viewer->model().current()->id, QStringLiteral("tutorial-vertical"));
    // A query with markup yields no rows. The empty label repeats the query in plain text, so
    // "<b>" shows literally rather than being parsed. The topic chosen by the click stays current.
    viewer->setQuery(QStringLiteral("Zzyzx <b>"));
    EXPECT_TRUE(viewer->rows().isEmpty());
    ASSERT_NE(viewer->emptyLabel(), nullptr);
    EXPECT_EQ(viewer->emptyLabel()->text(), QStringLiteral("Nothing found for \"Zzyzx <b>\"."));
    EXPECT_EQ(viewer->emptyLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(viewer->model().current()->id, QStringLiteral("tutorial-vertical"));

    window->close();
    EXPECT_FALSE(window->isVisible());
    // Reopening with topic id "look" reuses the same window but gives it a viewer with an empty
    // query. An unknown id falls back to the welcome page.
    TAVOHelpWindow::showWindow(QStringLiteral("look"));
    EXPECT_EQ(TAVOHelpWindow::window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(TAVOHelpWindow::viewer(), nullptr);
    EXPECT_EQ(TAVOHelpWindow::viewer()->model().query(), QString());
    EXPECT_EQ(TAVOHelpWindow::viewer()->pageTitle(), QStringLiteral("Themes and interface zoom"));
    TAVOHelpWindow::showWindow(QStringLiteral("no-such-topic"));
    EXPECT_EQ(TAVOHelpWindow::viewer()->pageTitle(), QStringLiteral("Welcome to TAVO Orvanel"));

    // Its frame is remembered under "TAVOHelpWindow".
    window->setGeometry(QRect(40, 50, 900, 650));
    // Lets the move and resize events be delivered before the stored frame is read back.
    QApplication::processEvents();
    EXPECT_EQ(HelpWindowFrame::load(TAVOSettings::shared().store())->size(), QSize(900, 650));
    window->hide();
}

// The About window has equal minimum and maximum sizes, so it cannot be resized. Its non-empty
// labels must appear in this order.
TEST_F(KitWindowsTest, AboutWindowIsFixedAndReused) {
    makeShared();
    TAVOAboutWindow::show();
    QWidget* window = TAVOAboutWindow::window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("About TAVO Orvanel"));
    EXPECT_EQ(window->size(), QSize(440, 380));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    QStringList texts;
    for (QLabel* l : window->findChildren<QLabel*>())
        if (!l->text().isEmpty()) texts << l->text();
    EXPECT_EQ(texts, (QStringList{"TAVO Orvanel", TAVOAbout::version(), "by Tavolan Software Online (TAVO)",
                                  "tavo.online", TAVOAbout::copyrightLine()}));
    // Clicking this label records exactly one address with the host.
    QLabel* link = window->findChildren<QLabel*>()[4];
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(host->webAddresses, std::vector<std::string>{"https://tavo.online"});
    window->close();
    // Showing again after a close brings back the same window, visible once more.
    TAVOAboutWindow::show();
    EXPECT_EQ(TAVOAboutWindow::window(), window);
    EXPECT_TRUE(window->isVisible());
    window->hide();
}

TEST_F(KitWindowsTest, HelpAndAboutCloseFromTheKeyboard) {
    makeShared();
    struct Case {
        const char* what;
        std::function<QWidget*()> show;
        QKeyCombination key;
    };
    const auto help = [] {
        TAVOHelpWindow::showWindow(std::nullopt);
        return TAVOHelpWindow::window();
    };
    const auto about = [] {
        TAVOAboutWindow::show();
        return TAVOAboutWindow::window();
    };
    // Each case shows its window fresh, since the previous case hid it.
    for (const Case& c : {Case{"Help, Escape", help, Qt::Key_Escape}, Case{"Help, Ctrl+W", help, Qt::CTRL | Qt::Key_W},
                          Case{"About, Escape", about, Qt::Key_Escape}, Case{"About, Ctrl+W", about, Qt::CTRL | Qt::Key_W}}) {
        SCOPED_TRACE(c.what);
        QWidget* window = c.show();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // The key goes to the focused widget when there is one, as a real key press would;
        // otherwise it goes to the window itself.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(target, c.key.key(), c.key.keyboardModifiers());
        EXPECT_FALSE(window->isVisible());
    }
    // Also from Help's search field while it is being edited.
    QWidget* window = help();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QLineEdit* search = TAVOHelpWindow::viewer()->searchField()->lineEdit();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("cut"));
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(KitWindowsTest, TheDesktopShowsTheWindowTitlesAsTheyStand) {
    // Qt adds a declared display name to every title that does not end with
    // it ("TAVO Orvanel Help — TAVO Orvanel"): the application declares none
    // beyond its plain name, and each window names itself.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    makeShared();
    TAVOHelpWindow::showWindow(std::nullopt);
    // The platform window's title is checked, which is the text the desktop shows, rather than the
    // widget's own title.
    EXPECT_EQ(TAVOHelpWindow::window()->windowHandle()->title(), QStringLiteral("TAVO Orvanel Help"));
    TAVOHelpWindow::window()->hide();
}

}  // namespace
}  // namespace orv
