#pragma once
// The interactive application from start to end: the kit is installed (name,
// Help topics, no extra themes), the look set (Fusion with the dark palette,
// the application icon), the one controller created and published, the main
// window shown, and launching finished by the application delegate on the
// first turn of the event loop. Main thread only.
#include <functional>
#include <memory>

#include <QIcon>

#include "editor/EditorModel.h"
#include "shell/CommandLine.h"

class QApplication;

namespace orv {

class MainWindow;
class OrvAppDelegate;
class QtEditorHost;

namespace OrvanelApp {

// TAVOKitHost's name "TAVO Orvanel", the Help topics, no extra themes.
void installKit();
// Dark Fusion, the application's names and icon.
void applyLook(QApplication& app);
// The product badge drawn at the usual icon sizes.
QIcon applicationIcon();

// One interactive run: everything the window needs, made in start-up order.
struct Session {
    std::shared_ptr<QtEditorHost> host;
    std::unique_ptr<EditorModel> model;
    std::unique_ptr<OrvAppDelegate> delegate;
    std::unique_ptr<MainWindow> window;
    ~Session();
};

// Installs the kit, makes the controller (with the real host unless
// `services` names one), publishes it as EditorModel::shared(), makes and
// shows the window and finishes launching on the next turn of the event loop.
// `screenshots` starts the screenshot mode when the command line asks for it.
std::unique_ptr<Session> start(const LaunchPlan& plan, EditorServices services = {},
                               std::function<bool(const QString&, const QStringList&)> screenshots = {});

// The end of an interactive run, before the application object goes: the
// session is destroyed, every worker that posts to the main thread is
// stopped (queued work dropped, running work ended early and joined, a
// running export cancelled), then objects waiting for a deferred delete are
// deleted and every other event still posted is dropped unrun.
void end(std::unique_ptr<Session> session);

// The interactive editor until the window closes, then end(); the process's exit status.
int run(QApplication& app, const LaunchPlan& plan, std::function<bool(const QString&, const QStringList&)> screenshots);

}  // namespace OrvanelApp
}  // namespace orv
