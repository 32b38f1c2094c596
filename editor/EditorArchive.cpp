// Archiving: the project and copies of its media gathered into a new folder
// in the background, from a copy of the project taken when it starts; the
// open project, its file and its dirty state are left alone.
#include <filesystem>
#include <string>
#include <utility>

#include "editor/EditorModel.h"
#include "model/Archiver.h"

namespace orv {

void EditorModel::archivePanel() {
    OpenPanelRequest request;
    request.message = "Choose where to put the archive folder (the project and copies of all its media)";
    request.choosesFolders = true;
    request.canCreateFolders = true;
    const std::vector<std::filesystem::path> chosen = host_->runOpenPanel(request);
    if (chosen.empty()) return;

    setBusy("Archiving project…");
    setBusyProgress(0);
    jobQueue_->async([project = doc_.project, folder = chosen.front(), back = reply(), progress = busyProgressReporter()] {
        try {
            const std::filesystem::path file = Archiver::collect(project, folder, progress);
            back([file](EditorModel& model) {
                model.setBusy(std::nullopt);
                model.setStatus("Archived to “" + file.parent_path().filename().string() + "”");
                model.host().revealInFileManager(file);
            });
        } catch (const std::exception& error) {
            back([message = std::string(error.what())](EditorModel& model) { model.jobFailed("Archive failed", message); });
        }
    });
}

}  // namespace orv
