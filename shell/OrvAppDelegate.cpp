/*
 * Carries out the launch plan and the quit check through EditorModel::shared(). It skips the
 * controller steps when there is none, and then lets quitting go ahead.
 */
#include "shell/OrvAppDelegate.h"

#include <QPointer>

#include <system_error>

#include "editor/EditorModel.h"
#include "model/Autosave.h"

namespace orv {

OrvAppDelegate::OrvAppDelegate(LaunchPlan plan, ScreenshotStarter screenshots, QObject* parent)
    : QObject(parent), plan_(std::move(plan)), screenshots_(std::move(screenshots)) {}

void OrvAppDelegate::didFinishLaunching() {
    // crashedBefore_ stays false when no controller exists.
    if (EditorModel* m = EditorModel::shared()) crashedBefore_ = m->finishLaunching();
    // screenshotStarted_ records whether the starter succeeded; shouldTerminate relies on it to
    // skip the controller's questions.
    if (plan_.screenshot && screenshots_)
        screenshotStarted_ = screenshots_(plan_.screenshot->output, plan_.screenshot->args);
    if (!plan_.files.empty()) {
        std::vector<std::filesystem::path> absolute;
        for (const std::filesystem::path& f : plan_.files) {
            std::error_code error;
            const std::filesystem::path made = std::filesystem::absolute(f, error);
            // A path that cannot be made absolute is passed on as given.
            absolute.push_back(error ? f : made);
        }
        openFiles(absolute);
    }
}

bool OrvAppDelegate::shouldTerminate() {
    if (screenshotStarted_) {
        Autosave::endSession();
        return true;
    }
    EditorModel* m = EditorModel::shared();
    if (!m) return true;
    return m->shouldQuit();
}

void OrvAppDelegate::openFiles(const std::vector<std::filesystem::path>& paths) {
    EditorModel* m = EditorModel::shared();
    if (!m) return;
    // The QPointer lets the posted job do nothing if the controller is destroyed before it runs.
    QPointer<EditorModel> model(m);
    m->scheduler().post([model, paths] {
        if (!model) return;
        const OpenedFiles files = sortOpenedFiles(paths);
        if (files.project && model->confirmDiscard()) model->open(*files.project);
        // Imports run whether or not the discard question was confirmed.
        if (!files.imports.empty()) model->importFiles(files.imports);
    });
}

}  // namespace orv
