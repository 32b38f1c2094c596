#pragma once
// The one main window, "TAVO Orvanel": 1600 x 1000 at first, its content
// never smaller than 1100 x 720; the content nests the theme root, the zoom
// host (a layout of at least 1400 x 880 points less the menu bar's height,
// so a window of 1400 x 880 shows it all) and the main view. Its menu
// bar holds, in order, the application menu, File, Edit, View (interface
// zoom), Clip, Mark, Playback, Workspace, Theme and Help, each title and
// item with its mnemonic (Alt+F opens File); F10 opens the first menu.
// Closing it asks the application delegate whether to quit, exactly like
// File ▸ Quit. A focused control that is hidden or disabled hands
// the keyboard focus back to the timeline (ChromeFocus::returnHome), never on
// along the Tab order. Made active with no control focused, the window rests
// its focus on the timeline (or, showing none, on itself) rather than on its
// first Tab stop, so Space plays; Tab from the focus at rest reaches the
// first stop, Shift+Tab the last.
// Main thread only; the controller, delegate and queue outlive it.
#include <QHash>
#include <QMainWindow>

#include "shell/OrvCommands.h"

class QMenu;

namespace orv {

class EditorModel;
class MainView;
class OrvAppDelegate;
class RenderQueue;
class TAVOThemeRoot;
class TAZoomHost;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(EditorModel& m, OrvAppDelegate& delegate, RenderQueue& queue, QWidget* parent = nullptr);

    MainView* mainView() const { return view_; }
    TAZoomHost* zoomHost() const { return zoom_; }
    TAVOThemeRoot* themeRoot() const { return root_; }

    // The menu bar's menus by title, and an item by its menu's and its own
    // title as written, without its mnemonic (the first match; submenus are
    // searched too), for tests.
    QMenu* menu(const QString& title) const;
    QAction* action(const QString& menuTitle, const QString& itemTitle) const;
    // Reads the controller again: Undo and Redo titles, the toggles.
    void refreshMenus();
    // Opens the first menu of the bar, as F10 does.
    void openFirstMenu();

    static constexpr QSize defaultSize{1600, 1000};
    static constexpr QSize minimumContent{1100, 720};
    static constexpr QSizeF minimumLayoutPt{1400, 880};
    // Set when a close was granted; the application then ends.
    bool quitGranted() const { return quitGranted_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildMenus();
    void addCommandItems(QMenu* menu, const QList<CommandItem>& items, const QString& path);
    void runItem(QAction* action);

    EditorModel& m_;
    OrvAppDelegate& delegate_;
    TAVOThemeRoot* root_ = nullptr;
    TAZoomHost* zoom_ = nullptr;
    MainView* view_ = nullptr;
    QHash<QString, QMenu*> menus_;
    // Every command action and the path of its item ("Edit/0"), read afresh when it runs.
    QHash<QAction*, QString> paths_;
    QHash<QString, CommandItem> items_;
    bool quitGranted_ = false;
};

}  // namespace orv
