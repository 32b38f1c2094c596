#include "editor/EditorModel.h"

#include <utility>

#include "editor/WorkQueue.h"
#include "engine/VoiceOverRecorder.h"
#include "engine/delivery/RenderQueue.h"
#include "engine/delivery/Transcriber.h"

namespace orv {

namespace {

QPointer<EditorModel>& sharedModel() {
    static QPointer<EditorModel> model;
    return model;
}

// Background jobs side by side at most (import, proxies, beat detection, ...).
// Proxies and reversed copies hold a thread for minutes; imports and
// transcriptions must not wait behind them.
constexpr int jobThreads = 8;

// A damaged file can describe a project without sequences; the editor needs one.
Project withSequence(Project project) {
    if (project.sequences.empty()) {
        project.sequences.push_back(EditorModel::defaultProject().sequences.front());
        project.activeSequenceID = project.sequences.front().id;
    }
    return project;
}

}  // namespace

EditorModel::EditorModel(Project project, EditorServices services, QObject* parent)
    : QObject(parent),
      project_(withSequence(std::move(project))),
      player_(std::make_unique<media::Player>(services.playerOptions)),
      sourcePlayer_(std::make_unique<media::Player>(services.playerOptions)),
      buildQueue_(services.buildQueue ? std::move(services.buildQueue)
                                       : std::shared_ptr<WorkQueue>(std::make_shared<SerialWorkQueue>("tavo.orvanel.build"))),
      videoOutput_(std::make_shared<media::PlayerItemVideoOutput>()),
      autosave_(std::make_unique<AutosaveWriter>(
          services.autosaveQueue ? std::move(services.autosaveQueue)
                                 : std::shared_ptr<WorkQueue>(std::make_shared<SerialWorkQueue>("tavo.orvanel.autosave")))),
      recorder_(services.recorder ? std::move(services.recorder) : std::make_shared<VoiceOverRecorder>()),
      host_(services.host ? std::move(services.host) : std::make_shared<HeadlessHost>()),
      scheduler_(services.scheduler ? std::move(services.scheduler) : std::make_shared<QtScheduler>()),
      builder_(services.builder ? std::move(services.builder) : PlaybackBuilder(&CompositionBuilder::build)),
      jobQueue_(services.jobQueue ? std::move(services.jobQueue)
                                  : std::shared_ptr<WorkQueue>(std::make_shared<ConcurrentQueue>("tavo.orvanel.jobs", jobThreads))),
      renderQueue_(services.renderQueue ? services.renderQueue : &RenderQueue::shared()),
      speech_(services.speech ? std::move(services.speech)
                              : std::shared_ptr<const SpeechPlatform>(std::shared_ptr<void>(), &SpeechPlatform::system())) {
    timeObserver_ = player_->addPeriodicTimeObserver(media::MediaTime(1, 60), [self = QPointer<EditorModel>(this)](
                                                                                  const media::MediaTime& time) {
        if (self) self->programTimeObserved(time);
    });
    sourceObserver_ = sourcePlayer_->addPeriodicTimeObserver(
        media::MediaTime(1, 30), [self = QPointer<EditorModel>(this)](const media::MediaTime& time) {
            if (self) self->sourceTimeObserved(time);
        });
    // The newest controller reports the queue's finished exports.
    renderQueue_->onFinish = [self = QPointer<EditorModel>(this)](const RenderJobPtr& job) {
        if (self && job) self->exportFinished(*job);
    };
    scheduleRebuild(0);
}

EditorModel::~EditorModel() {
    // The worker threads first: a running build or job ends before the rest goes.
    buildQueue_.reset();
    jobQueue_.reset();
    rebuildWork_.reset();
    reverseTimer_.reset();
    meterTimer_.reset();
    autosaveTimer_.reset();
    autosave_.reset();
    sourcePlayer_.reset();
    player_.reset();
}

EditorModel* EditorModel::shared() { return sharedModel().data(); }

void EditorModel::setShared(EditorModel* model) { sharedModel() = model; }

Project EditorModel::defaultProject() { return Project::makeNew(); }

std::function<void()> EditorModel::guarded(std::function<void(EditorModel&)> work) {
    return [self = QPointer<EditorModel>(this), work = std::move(work)] {
        if (self) work(*self);
    };
}

void EditorModel::Reply::operator()(std::function<void(EditorModel&)> work) const {
    scheduler->post([model = model, work = std::move(work)] {
        if (model) work(*model);
    });
}

std::function<void(double)> EditorModel::busyProgressReporter() {
    return [back = reply()](double fraction) { back([fraction](EditorModel& m) { m.setBusyProgress(fraction); }); };
}

void EditorModel::jobFailed(const std::string& title, const std::string& message) {
    setBusy(std::nullopt);
    raiseAlert(title, message);
}

void EditorModel::raiseAlert(std::string title, std::string message) {
    setAlert(AlertInfo::make(std::move(title), std::move(message)));
}

// ---- Published fields ------------------------------------------------------

void EditorModel::setProject(Project project) { publish(project_, withSequence(std::move(project)), &EditorModel::projectChanged); }
void EditorModel::setFileURL(std::optional<std::filesystem::path> url) { publish(fileURL_, std::move(url), &EditorModel::fileURLChanged); }
void EditorModel::setDirty(bool dirty) { publish(dirty_, dirty, &EditorModel::dirtyChanged); }
void EditorModel::setSelection(ClipSelection selection) { publish(selection_, std::move(selection), &EditorModel::selectionChanged); }
void EditorModel::setPlayheadValue(std::int64_t frame) { publish(playhead_, frame, &EditorModel::playheadChanged); }
void EditorModel::setMarkIn(std::optional<std::int64_t> frame) { publish(markIn_, frame, &EditorModel::markInChanged); }
void EditorModel::setMarkOut(std::optional<std::int64_t> frame) { publish(markOut_, frame, &EditorModel::markOutChanged); }
void EditorModel::setTool(Tool tool) { publish(tool_, tool, &EditorModel::toolChanged); }
void EditorModel::setSnapping(bool on) { publish(snapping_, on, &EditorModel::snappingChanged); }
void EditorModel::setLinkedSelection(bool on) { publish(linkedSelection_, on, &EditorModel::linkedSelectionChanged); }
void EditorModel::setWorkspace(Workspace workspace) { publish(workspace_, workspace, &EditorModel::workspaceChanged); }
void EditorModel::setPixelsPerFrame(double points) { publish(pixelsPerFrame_, points, &EditorModel::pixelsPerFrameChanged); }
void EditorModel::setTargetVideo(int index) { publish(targetVideo_, index, &EditorModel::targetVideoChanged); }
void EditorModel::setTargetAudio(int index) { publish(targetAudio_, index, &EditorModel::targetAudioChanged); }
void EditorModel::setFocus(ViewerFocus focus) { publish(focus_, focus, &EditorModel::focusChanged); }
void EditorModel::setAutoProxies(bool on) { publish(autoProxies_, on, &EditorModel::autoProxiesChanged); }
void EditorModel::setSheet(std::optional<SheetKind> sheet) { publish(sheet_, sheet, &EditorModel::sheetChanged); }
void EditorModel::setAlert(std::optional<AlertInfo> alert) { publish(alert_, std::move(alert), &EditorModel::alertChanged); }
void EditorModel::setStatus(std::string text) { publish(status_, std::move(text), &EditorModel::statusChanged); }
void EditorModel::setBusy(std::optional<std::string> text) { publish(busy_, std::move(text), &EditorModel::busyChanged); }
void EditorModel::setBusyProgress(double fraction) { publish(busyProgress_, fraction, &EditorModel::busyProgressChanged); }
void EditorModel::setBinFilter(std::string text) { publish(binFilter_, std::move(text), &EditorModel::binFilterChanged); }
void EditorModel::setSelectedMediaID(std::optional<Uuid> id) { publish(selectedMediaID_, id, &EditorModel::selectedMediaIDChanged); }
void EditorModel::setThumbsVersion(std::int64_t version) { publish(thumbsVersion_, version, &EditorModel::thumbsVersionChanged); }
void EditorModel::setDragPreview(bool on) { publish(dragPreview_, on, &EditorModel::dragPreviewChanged); }
void EditorModel::setSourceMediaID(std::optional<Uuid> id) { publish(sourceMediaID_, id, &EditorModel::sourceMediaIDChanged); }
void EditorModel::setSourceIn(std::optional<std::int64_t> frame) { publish(sourceIn_, frame, &EditorModel::sourceInChanged); }
void EditorModel::setSourceOut(std::optional<std::int64_t> frame) { publish(sourceOut_, frame, &EditorModel::sourceOutChanged); }
void EditorModel::setSourcePlayheadValue(std::int64_t frame) { publish(sourcePlayhead_, frame, &EditorModel::sourcePlayheadChanged); }
void EditorModel::setPlayRate(float rate) { publish(playRate_, rate, &EditorModel::playRateChanged); }
void EditorModel::setMeters(TrackLevels levels) { publish(meters_, std::move(levels), &EditorModel::metersChanged); }
void EditorModel::setMasterMeter(LevelPair level) { publish(masterMeter_, level, &EditorModel::masterMeterChanged); }
void EditorModel::setScopes(std::optional<ScopeData> scopes) { publish(scopes_, std::move(scopes), &EditorModel::scopesChanged); }
void EditorModel::setVoiceOverActive(bool on) { publish(voiceOverActive_, on, &EditorModel::voiceOverActiveChanged); }
void EditorModel::setPasteWhat(AttributeSet what) { publish(pasteWhat_, what, &EditorModel::pasteWhatChanged); }

void EditorModel::setUseProxies(bool on) {
    publish(useProxies_, on, &EditorModel::useProxiesChanged);
    scheduleRebuild(editRebuildDelay);
}

}  // namespace orv
