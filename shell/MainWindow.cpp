#include "shell/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include <functional>

#include "chromekit/ChromeFocus.h"
#include "editor/EditorModel.h"
#include "shell/AboutWindow.h"
#include "shell/Desktop.h"
#include "shell/HelpWindow.h"
#include "shell/MainView.h"
#include "shell/MenuMnemonics.h"
#include "shell/OrvAppDelegate.h"
#include "shell/TAVOAbout.h"
#include "shell/TAVOHelp.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOSettings.h"
#include "widgets/TAVOThemeCommands.h"
#include "widgets/TAVOThemeRoot.h"
#include "widgets/TAZoom.h"
#include "widgets/TAZoomHost.h"

namespace orv {
namespace {

KitIdentity identity() { return {TAVOKitHost::appName(), TAVOKitHost::creditURL()}; }

// Menu titles are shown as written: "&" would mark a mnemonic.
QString menuText(const QString& title) {
    QString text = title;
    return text.replace(u'&', QStringLiteral("&&"));
}

// Menu shortcuts act from every window of the application, as menu bar items do.
void setKeys(QAction* action, KeyAction key) {
    action->setShortcuts(Shortcuts::of(key).keys);
    action->setShortcutContext(Qt::ApplicationShortcut);
}

// Kit menus (application and Help) from their plain entries.
void addEntries(QMenu* menu, const QList<MenuEntry>& entries, const std::function<void(const MenuEntry&)>& run) {
    for (const MenuEntry& entry : entries) {
        if (entry.kind == MenuEntry::Kind::divider) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(menuText(entry.title));
        if (entry.shortcut) setKeys(action, *entry.shortcut);
        QObject::connect(action, &QAction::triggered, menu, [run, entry] { run(entry); });
    }
}

// Tells `changed` the menu bar's height whenever it is shown, hidden or resized.
class MenuBarHeight : public QObject {
public:
    MenuBarHeight(QMenuBar* bar, std::function<void(int)> changed)
        : QObject(bar), bar_(bar), changed_(std::move(changed)) {
        bar_->installEventFilter(this);
        report();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == bar_ && (type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide)) report();
        return QObject::eventFilter(watched, event);
    }

private:
    // Until the window is shown the bar has no height of its own yet: its hint stands for it.
    void report() { changed_(bar_->isHidden() ? 0 : bar_->isVisible() ? bar_->height() : bar_->sizeHint().height()); }
    QMenuBar* bar_;
    std::function<void(int)> changed_;
};

}  // namespace

MainWindow::MainWindow(EditorModel& m, OrvAppDelegate& delegate, RenderQueue& queue, QWidget* parent)
    : QMainWindow(parent), m_(m), delegate_(delegate) {
    setWindowTitle(QStringLiteral("TAVO Orvanel"));
    setObjectName(QStringLiteral("main"));
    view_ = new MainView(m_, queue);
    zoom_ = new TAZoomHost(minimumLayoutPt, view_);
    root_ = new TAVOThemeRoot(zoom_);
    root_->setMinimumSize(minimumContent);
    setCentralWidget(root_);
    buildMenus();
    resize(defaultSize.width(), defaultSize.height() + menuBar()->sizeHint().height());
    // The menu bar lies inside the window: the least layout leaves its height
    // to it, so a window of that size shows the whole layout unscrolled.
    new MenuBarHeight(menuBar(), [host = zoom_](int height) { host->setReservedPx({0, height}); });
    // F10 opens the first menu, as on this desktop; the arrows go on from there.
    connect(new QShortcut(QKeySequence(Qt::Key_F10), this), &QShortcut::activated, this, &MainWindow::openFirstMenu);

    for (auto signal : {&EditorModel::projectChanged, &EditorModel::useProxiesChanged, &EditorModel::autoProxiesChanged})
        connect(&m_, signal, this, &MainWindow::refreshMenus);
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    const KitIdentity who = identity();

    QMenu* app = bar->addMenu(who.appName);
    menus_.insert(who.appName, app);
    addEntries(app, TAVOAbout::appMenu(who), [](const MenuEntry& e) {
        if (e.kind == MenuEntry::Kind::link) Desktop::openMakerWebsite();
        else TAVOAboutWindow::show();
    });

    const QList<CommandMenu> commands = OrvCommands::menus(m_, ShellHooks{[this] { close(); }});
    for (const CommandMenu& command : commands) {
        // The zoom items have the View menu between Edit and the editor's own menus.
        if (command.title == QLatin1String("Clip")) {
            QMenu* view = bar->addMenu(QStringLiteral("View"));
            menus_.insert(view->title(), view);
            TAZoomCommands::addTo(view, TAVOSettings::shared());
        }
        QMenu* menu = bar->addMenu(command.title);
        menus_.insert(command.title, menu);
        addCommandItems(menu, command.items, command.title);
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::refreshMenus);
    }

    QMenu* theme = TAVOThemeCommands::createMenu(this);
    bar->addMenu(theme);
    menus_.insert(theme->title(), theme);

    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    menus_.insert(help->title(), help);
    addEntries(help, TAVOHelp::menu(TAVOHelp::allTopics(who), who), [](const MenuEntry& e) {
        if (e.kind == MenuEntry::Kind::link) Desktop::openMakerWebsite();
        else TAVOHelpWindow::showWindow(e.topicId);
    });
    refreshMenus();
    MenuMnemonics::apply(bar);
}

void MainWindow::openFirstMenu() {
    for (QAction* title : menuBar()->actions()) {
        if (!title->isVisible() || !title->menu()) continue;
        menuBar()->setActiveAction(title);
        return;
    }
}

void MainWindow::addCommandItems(QMenu* menu, const QList<CommandItem>& items, const QString& path) {
    for (int i = 0; i < items.size(); ++i) {
        const CommandItem& item = items[i];
        const QString here = path + u'/' + QString::number(i);
        switch (item.kind) {
        case CommandItem::Kind::divider: menu->addSeparator(); break;
        case CommandItem::Kind::submenu: addCommandItems(menu->addMenu(menuText(item.title)), item.items, here); break;
        case CommandItem::Kind::button:
        case CommandItem::Kind::toggle: {
            QAction* action = menu->addAction(menuText(item.title));
            action->setCheckable(item.kind == CommandItem::Kind::toggle);
            if (item.shortcut) setKeys(action, *item.shortcut);
            paths_.insert(action, here);
            connect(action, &QAction::triggered, this, [this, action] { runItem(action); });
            break;
        }
        }
    }
}

void MainWindow::refreshMenus() {
    items_.clear();
    const std::function<void(const QList<CommandItem>&, const QString&)> collect = [&](const QList<CommandItem>& items,
                                                                                       const QString& path) {
        for (int i = 0; i < items.size(); ++i) {
            const QString here = path + u'/' + QString::number(i);
            items_.insert(here, items[i]);
            collect(items[i].items, here);
        }
    };
    for (const CommandMenu& menu : OrvCommands::menus(m_, ShellHooks{[this] { close(); }}))
        collect(menu.items, menu.title);
    for (auto it = paths_.cbegin(); it != paths_.cend(); ++it) {
        const CommandItem& item = items_[it.value()];
        it.key()->setText(menuText(item.title));
        if (item.kind == CommandItem::Kind::toggle) it.key()->setChecked(item.checked);
    }
    // A new title (Undo and Redo) takes its letter again.
    MenuMnemonics::apply(menuBar());
}

void MainWindow::runItem(QAction* action) {
    const auto it = items_.find(paths_.value(action));
    if (it == items_.end()) return;
    const CommandItem item = it.value();  // the run may rebuild the table
    if (item.textFirst && routeToText(QApplication::focusWidget(), *item.textFirst)) return;
    if (item.run) item.run();
    refreshMenus();
}

QMenu* MainWindow::menu(const QString& title) const { return menus_.value(title); }

QAction* MainWindow::action(const QString& menuTitle, const QString& itemTitle) const {
    QMenu* top = menu(menuTitle);
    if (!top) return nullptr;
    QList<QMenu*> pending{top};
    while (!pending.isEmpty()) {
        QMenu* m = pending.takeFirst();
        for (QAction* a : m->actions()) {
            if (a->menu()) pending.append(a->menu());
            else if (MenuMnemonics::plain(a->text()) == itemTitle) return a;
        }
    }
    return nullptr;
}

bool MainWindow::focusNextPrevChild(bool next) {
    // Qt moves the focus of a control being hidden or disabled on along the
    // Tab order, as a Tab press would (and so with a ring, to a workspace tab
    // that then takes Space): it goes back home instead.
    QWidget* focused = focusWidget();
    if (focused && (!focused->isVisible() || !focused->isEnabled())) {
        ChromeFocus::returnHome(this);
        return true;
    }
    // Resting at home (no ring), the focus is on no stop yet: Tab starts
    // from the first stop, Shift+Tab from the last.
    if (focused && focused == ChromeFocus::home(this) && !ChromeFocus::showsRing(focused)) focused->clearFocus();
    return QMainWindow::focusNextPrevChild(next);
}

void MainWindow::changeEvent(QEvent* event) {
    // Qt gives a window made active with no focused control the first one
    // along the Tab order (a workspace tab): the focus rests at home instead.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !focusWidget()) {
        ChromeFocus::returnHome(this);
        if (!focusWidget()) setFocus(Qt::ActiveWindowFocusReason);
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (quitGranted_ || delegate_.shouldTerminate()) {
        quitGranted_ = true;
        event->accept();
        // Closing the main window ends the application, even with Help or About open.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    event->ignore();
}

}  // namespace orv
