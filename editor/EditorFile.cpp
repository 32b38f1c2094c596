// Project file actions: new, open, save, the unsaved-changes question, the
// quit decision, the autosave timer, crash detection at launch and recovery
// from an autosave record. Everything here runs on the main thread; reading
// and saving are synchronous, autosave records are written by the
// AutosaveWriter on a thread of its own.
#include <QDateTime>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

#include <filesystem>
#include <string>
#include <utility>

#include "editor/EditorModel.h"
#include "editor/UserTexts.h"
#include "engine/SoundCacheLaunch.h"
#include "engine/delivery/RenderQueue.h"
#include "model/Autosave.h"
#include "model/OwnedFile.h"
#include "model/ProjectFile.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr const char* projectExtension = "orvanel";

std::vector<FileTypes> projectFileTypes() { return {FileTypes{"TAVO Orvanel project", {projectExtension}}}; }

// The record's project file, when it names one the editor may save to: an
// absolute path ending in ".orvanel". Anything else counts as never saved.
std::optional<fs::path> recordedProjectFile(const AutosaveRecord& record) {
    if (!record.originalPath) return std::nullopt;
    const fs::path file(*record.originalPath);
    if (!file.is_absolute() || !record.originalPath->ends_with(std::string(".") + projectExtension)) return std::nullopt;
    return file;
}

// The user's short date and short time ("14/03/2025 09:05").
std::string shortDateTime(const Date& date) {
    constexpr double secondsFrom1970To2001 = 978307200;
    const auto milliseconds = static_cast<qint64>((date.secondsSince2001 + secondsFrom1970To2001) * 1000.0);
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(milliseconds).toLocalTime();
    return QLocale::system().toString(time, QLocale::ShortFormat).toStdString();
}

bool samePath(const fs::path& a, const fs::path& b) {
    std::error_code ignored;
    if (fs::equivalent(a, b, ignored)) return true;
    return fs::weakly_canonical(a, ignored) == fs::weakly_canonical(b, ignored);
}

}  // namespace

bool EditorModel::confirmDiscard() {
    if (!doc_.dirty) return true;
    const Question question{"Save changes to “" + doc_.project.name + "”?",
                            "Your changes will be lost if you don't save them.",
                            {"Save", "Cancel", "Don't Save"}};
    const std::optional<int> answer = host_->ask(question);
    if (answer == 0) return save(false);
    return answer == 2;
}

void EditorModel::replaceProject(Project project, std::optional<fs::path> file, bool dirty) {
    stop();
    setProject(std::move(project));
    setFileURL(std::move(file));
    setDirty(dirty);
    doc_.history = History{};
    // The next edit opens a step of its own: there is no earlier step to join.
    doc_.lastEditName.clear();
}

void EditorModel::newProject() {
    if (!confirmDiscard()) return;
    replaceProject(defaultProject(), std::nullopt, false);
    setSelection({});
    setPlayheadValue(0);
    setSourceMediaID(std::nullopt);
    playback_.sourcePlayer->replaceCurrentItem(nullptr);
    scheduleRebuild(0);
}

void EditorModel::openPanel() {
    if (!confirmDiscard()) return;
    OpenPanelRequest request;
    request.fileTypes = projectFileTypes();
    const std::vector<fs::path> chosen = host_->runOpenPanel(request);
    if (!chosen.empty()) open(chosen.front());
}

void EditorModel::open(const fs::path& url) {
    std::error_code ignored;
    fs::path file = fs::absolute(url, ignored);
    if (file.empty()) file = url;
    Project loaded;
    try {
        loaded = ProjectFile::load(file);
    } catch (const std::exception& error) {
        raiseAlert("Could not open the project", error.what());
        return;
    }
    // What killed saves of this project left beside it goes before it shows,
    // as a save does: one listing of the folder the project was just read from.
    OwnedFiles::removeLeftoversOf(file);
    replaceProject(std::move(loaded), file, false);
    setSelection({});
    setPlayheadValue(0);
    setSourceMediaID(std::nullopt);
    playback_.sourcePlayer->replaceCurrentItem(nullptr);
    for (const MediaItem& item : doc_.project.media) requestThumbs(item);
    scheduleRebuild(0);
    host_->noteRecentDocument(file);
    const std::size_t missing = missingMedia().size();
    if (missing > 0) setStatus(std::to_string(missing) + " media file(s) are missing — use Media ▸ Relink");
}

bool EditorModel::save(bool as) {
    fs::path target;
    if (!doc_.fileURL || as) {
        SavePanelRequest request;
        request.fileTypes = projectFileTypes();
        request.proposedName = UserTexts::fileName(doc_.project.name + "." + projectExtension);
        const std::optional<fs::path> chosen = host_->runSavePanel(request);
        if (!chosen || chosen->empty()) return false;
        target = *chosen;
        // The project takes the file's name; not an edit (no step, dirty unchanged).
        Project renamed = doc_.project;
        renamed.name = target.stem().string();
        setProject(std::move(renamed));
    } else {
        target = *doc_.fileURL;
    }
    Project written;
    try {
        written = ProjectFile::save(doc_.project, target);
    } catch (const std::exception& error) {
        raiseAlert("Could not save", error.what());
        return false;
    }
    setProject(std::move(written));
    setFileURL(target);
    setDirty(false);
    autosaving_.writer->settle();  // a record being written now would outlive the save
    Autosave::discard(doc_.project);
    setStatus("Saved “" + target.filename().string() + "”");
    host_->noteRecentDocument(target);
    return true;
}

bool EditorModel::shouldQuit() {
    // The take's file is closed; it is not imported.
    if (voiceOver_.active) stopRecorder();
    const bool ok = confirmDiscard();
    if (ok) {
        autosaving_.writer->settle();
        Autosave::discard(doc_.project);
        Autosave::endSession();
        cancelExportsAndWait();
    }
    return ok;
}

void EditorModel::startAutosave(double seconds) {
    autosaving_.timer.reset();
    autosaving_.timer = scheduler_->repeating(seconds, guarded([](EditorModel& model) { model.autosaveTick(); }));
}

void EditorModel::autosaveTick() {
    if (!doc_.dirty) return;
    const std::optional<std::string> original = doc_.fileURL ? std::optional(doc_.fileURL->string()) : std::nullopt;
    // Written in the background; a write still under way makes this tick pass.
    // A recovery copy that cannot be written is said, not swallowed.
    autosaving_.writer->write(doc_.project, original, [back = reply()](const std::optional<ProjectFileError>& error) {
        if (!error) return;
        back([message = std::string("Autosave failed: ") + error->what()](EditorModel& model) {
            model.setStatus(message);
        });
    });
}

bool EditorModel::finishLaunching() {
    const bool crashed = Autosave::beginSession();
    startAutosave(autosaveSeconds);
    // One job, so the two never walk the same folders at once: first what
    // runs that were killed mid-way left behind (the mixes of exports in the
    // temporary folder, part-written cache files, stems, proxies, copies),
    // then decoded sound and stems of earlier runs, kept within a budget;
    // what goes is made again when needed.
    jobQueue_->async([] {
        OwnedFiles::removeLeftoversOfDeadRuns();
        SoundCacheLaunch::trimAtLaunch();
    });
    if (crashed && !Autosave::pending().empty())
        scheduler_->after(recoverySheetDelay, guarded([](EditorModel& model) { model.setSheet(SheetKind::recovery); }));
    return crashed;
}

void EditorModel::recover(const fs::path& url, const AutosaveRecord& record) {
    if (!confirmDiscard()) return;
    const std::optional<fs::path> file = recordedProjectFile(record);
    replaceProject(record.project, file, true);
    for (const MediaItem& item : doc_.project.media) requestThumbs(item);
    // The recovered project's own record is written before the old one goes,
    // so a crash right now still finds it. Same id, same file: nothing to delete.
    autosaving_.writer->settle();
    const auto error = Autosave::write(doc_.project, file ? std::optional(file->string()) : std::nullopt);
    if (!error && !samePath(Autosave::recordPath(doc_.project.id), url)) {
        std::error_code ignored;
        fs::remove(url, ignored);
    }
    scheduleRebuild(0);
    setStatus("Recovered “" + record.project.name + "” from " + shortDateTime(record.saved));
}

void EditorModel::cancelExportsAndWait(double maxSeconds) {
    RenderQueue& queue = *renderQueue_;
    for (const RenderJobPtr& job : queue.jobs()) queue.cancel(*job);
    if (!queue.running()) return;
    // The export stops at its next frame and removes its unfinished file; its
    // outcome arrives through the event loop.
    QEventLoop loop;
    QObject::connect(&queue, &RenderQueue::runningChanged, &loop, [&loop, &queue] {
        if (!queue.running()) loop.quit();
    });
    QTimer::singleShot(static_cast<int>(maxSeconds * 1000), &loop, &QEventLoop::quit);
    if (queue.running()) loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace orv
