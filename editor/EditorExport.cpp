// Export: the delivery panel's choice becomes a render job on the render
// queue after the save panel; the queue's finish hook reports each job that
// ran in the status line (done) or an alert (failed).
#include <memory>
#include <string>

#include "editor/EditorModel.h"
#include "editor/UserTexts.h"
#include "engine/delivery/RenderQueue.h"

namespace orv {

namespace {

std::string replaceSlashes(std::string text) {
    for (char& c : text)
        if (c == '/') c = '-';
    return text;
}

std::string upperASCII(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

std::string EditorModel::exportFileName(const std::string& sequenceName, const ExportPreset& preset) {
    return UserTexts::fileName(sequenceName + " - " + replaceSlashes(preset.name) + "." + preset.fileExtension());
}

void EditorModel::queueExport(const ExportPreset& preset, bool burnCaptions, Reframe reframe, bool startNow) {
    const OrvSequence sequence = seq();
    if (sequence.duration() < 1) {
        raiseAlert("Nothing to export", "Put some clips on the timeline first.");
        return;
    }
    const std::string extension = preset.fileExtension();
    SavePanelRequest request;
    request.fileTypes = {FileTypes{upperASCII(extension) + " file", {extension}}};
    request.proposedName = exportFileName(sequence.name, preset);
    const std::optional<std::filesystem::path> url = host_->runSavePanel(request);
    if (!url || url->empty()) return;

    renderQueue_->append(std::make_shared<RenderJob>(sequence.name + " → " + preset.name, preset, *url, doc_.project,
                                                     sequence, burnCaptions, reframe));
    if (startNow && !renderQueue_->running()) renderQueue_->start();
}

void EditorModel::exportFinished(const RenderJob& job) {
    switch (job.status().value) {
    case RenderJob::Status::Case::done: {
        setStatus("Exported “" + job.url.filename().string() + "” in " + UserTexts::oneDecimal(job.seconds()) + " s");
        break;
    }
    case RenderJob::Status::Case::failed: raiseAlert("Export failed", job.status().message); break;
    default: break;  // cancelled: the user asked for it
    }
}

}  // namespace orv
