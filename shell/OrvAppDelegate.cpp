#include "shell/OrvAppDelegate.h"

#include <QDir>
#include <QPointer>

#include "editor/EditorModel.h"
#include "model/Autosave.h"

namespace orv {

OrvAppDelegate::OrvAppDelegate(LaunchPlan plan, ScreenshotStarter screenshots, QObject* parent)
    : QObject(parent), plan_(std::move(plan)), screenshots_(std::move(screenshots)) {}

void OrvAppDelegate::didFinishLaunching() {
    if (EditorModel* m = EditorModel::shared()) crashedBefore_ = m->finishLaunching();
    if (plan_.screenshot && screenshots_)
        screenshotStarted_ = screenshots_(plan_.screenshot->output, plan_.screenshot->args);
    if (!plan_.files.isEmpty()) {
        QStringList absolute;
        for (const QString& f : plan_.files) absolute << QDir::current().absoluteFilePath(f);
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

void OrvAppDelegate::openFiles(const QStringList& paths) {
    EditorModel* m = EditorModel::shared();
    if (!m) return;
    QPointer<EditorModel> model(m);
    m->scheduler().post([model, paths] {
        if (!model) return;
        const OpenedFiles files = sortOpenedFiles(paths);
        if (files.project && model->confirmDiscard())
            model->open(std::filesystem::path(files.project->toStdString()));
        if (!files.imports.isEmpty()) {
            std::vector<std::filesystem::path> imports;
            for (const QString& f : files.imports) imports.emplace_back(f.toStdString());
            model->importFiles(std::move(imports));
        }
    });
}

}  // namespace orv
