#pragma once
// OrvAppDelegate: what the application does when launching has finished,
// when it is asked to quit (the window's close button and File ▸ Quit alike)
// and when files arrive from the desktop (the command line's files: a
// .desktop entry passes them with %F). It reaches the editor controller only
// through EditorModel::shared() and runs on the main thread.
#include <filesystem>
#include <functional>
#include <vector>

#include <QObject>
#include <QStringList>

#include "shell/CommandLine.h"

namespace orv {

class OrvAppDelegate : public QObject {
    Q_OBJECT
public:
    // Starts the screenshot mode with the output file and the arguments after
    // it; returns once it is under way (false when it could not start).
    using ScreenshotStarter = std::function<bool(const QString& output, const QStringList& args)>;

    explicit OrvAppDelegate(LaunchPlan plan, ScreenshotStarter screenshots = {}, QObject* parent = nullptr);

    // The controller's launch step (EditorModel::finishLaunching: the
    // autosave session and timer, the background removal of what killed runs
    // left, the recovery sheet 0.6 s later after a crash with records left),
    // then the screenshot mode when asked, then the command line's files.
    void didFinishLaunching();
    // Whether the application may end now. In a screenshot run that really
    // started: the session is ended and no question is asked; otherwise the
    // controller's shouldQuit (voice-over stopped, the unsaved-changes
    // question, autosave record and session ended).
    bool shouldTerminate();
    // Files opened from the desktop, handled on a later turn of the main loop:
    // the first project file opens after the unsaved-changes question, the
    // other files are imported (also when the question was cancelled). Paths
    // are file names as the system gives them (not necessarily UTF-8).
    void openFiles(const std::vector<std::filesystem::path>& paths);

    const LaunchPlan& plan() const { return plan_; }
    bool crashedBefore() const { return crashedBefore_; }
    bool screenshotStarted() const { return screenshotStarted_; }

private:
    LaunchPlan plan_;
    ScreenshotStarter screenshots_;
    bool crashedBefore_ = false;
    bool screenshotStarted_ = false;
};

}  // namespace orv
