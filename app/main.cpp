// The orvanel executable: a command-line tool mode, or the editor's window.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>

#include <memory>

#include "shell/CommandLine.h"
#include "shell/OrvanelApp.h"
#include "app/ToolModes.h"
#include "views/viewers/RegisterViewers.h"
#include "views/timeline/TimelineRegistration.h"
#include "views/panels/CaptionsDeliverRegistration.h"
#include "views/panels/EditPanels.h"
#include "views/panels/AudioColorRegistration.h"

namespace {

// The tool modes draw offscreen when there is no display to draw on.
void preferOffscreenWithoutDisplay() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orv;
    // The tool modes are decided before any window system is asked for.
    const LaunchPlan early = planLaunch(argc, argv);
    if (early.mode != LaunchMode::interactive) {
        preferOffscreenWithoutDisplay();
        QGuiApplication app(argc, argv);
        const LaunchPlan plan = planLaunch(argc, argv);  // without Qt's own options
        switch (plan.mode) {
        case LaunchMode::selfTest: return ToolModes::selfTest();
        case LaunchMode::makeSample: return ToolModes::makeSample(QDir::current().absoluteFilePath(plan.folder));
        case LaunchMode::perf: return ToolModes::perf(QDir::current().absoluteFilePath(plan.folder));
        case LaunchMode::interactive: break;
        }
    }
    QApplication app(argc, argv);
    // Views plug themselves into the workspaces here, one registration call each
    // (WorkspaceRegistry::plug / plugPanel in registry/WorkspaceRegistry.h).
    registerViewers();
    registerTimeline();
    registerCaptionsAndDeliver();
    registerEditPanels();
    registerAudioAndColorWorkspaces();
    // argv as the application object leaves it, without Qt's own options: file
    // names keep their bytes, which a decoded argument would not.
    return OrvanelApp::run(app, planLaunch(argc, argv), ToolModes::startScreenshots);
}
