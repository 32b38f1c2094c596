/*
 * Builds and tears down the editor controller, and holds its shared helpers and published-field
 * setters. The constructor fills each empty service with a default, makes sure the project has a
 * sequence, creates both players with periodic observers, takes over the render queue's finish
 * callback and schedules the first build. Callbacks from observers, the render queue, guarded work
 * and Reply all hold the controller through a QPointer, so they run only while it exists. The
 * destructor requests stop on builds and jobs before it releases queues, timers, the autosave
 * writer and the players, in a fixed order. Every setter goes through publish: willChange, then
 * the store, then the field's own signal.
 */
#include "editor/EditorModel.h"

#include <utility>

#include "editor/WorkQueue.h"
#include "engine/VoiceOverRecorder.h"
#include "engine/delivery/RenderQueue.h"
#include "engine/delivery/Transcriber.h"

namespace orv {

namespace {

// A function-local static, created on first use; as a QPointer it reads null once the controller
// is destroyed.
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
        // The default project's first sequence is added and made active, because the old
        // activeSequenceID would point at nothing.
        project.sequences.push_back(EditorModel::defaultProject().sequences.front());
        project.activeSequenceID = project.sequences.front().id;
    }
    return project;
}

}  // namespace

// Every empty service is replaced by the application's default. Services passed in are moved in,
// except the render queue, which is a plain pointer.
EditorModel::EditorModel(Project project, EditorServices services, QObject* parent)
    : QObject(parent),
      host_(services.host ? std::move(services.host) : std::make_shared<HeadlessHost>()),
      scheduler_(services.scheduler ? std::move(services.scheduler) : std::make_shared<QtScheduler>()),
      builder_(services.builder ? std::move(services.builder) : PlaybackBuilder(&CompositionBuilder::build)),
      jobQueue_(services.jobQueue ? std::move(services.jobQueue)
                                  : std::shared_ptr<WorkQueue>(std::make_shared<ConcurrentQueue>("tavo.orvanel.jobs", jobThreads))),
      renderQueue_(services.renderQueue ? services.renderQueue : &RenderQueue::shared()),
      speech_(services.speech ? std::move(services.speech)
                              : std::shared_ptr<const SpeechPlatform>(std::shared_ptr<void>(), &SpeechPlatform::system())) {
    doc_.project = withSequence(std::move(project));
    playback_.player = std::make_unique<media::Player>(services.playerOptions);
    playback_.sourcePlayer = std::make_unique<media::Player>(services.playerOptions);
    playback_.videoOutput = std::make_shared<media::PlayerItemVideoOutput>();
    builds_.queue = services.buildQueue ? std::move(services.buildQueue)
                                        : std::shared_ptr<WorkQueue>(std::make_shared<SerialWorkQueue>("tavo.orvanel.build"));
    autosaving_.writer = std::make_unique<AutosaveWriter>(
        services.autosaveQueue ? std::move(services.autosaveQueue)
                               : std::shared_ptr<WorkQueue>(std::make_shared<SerialWorkQueue>("tavo.orvanel.autosave")));
    voiceOver_.recorder = services.recorder ? std::move(services.recorder) : std::make_shared<VoiceOverRecorder>();
    // The program observer fires every 1/60 s and the Source observer every 1/30 s; the QPointer
    // makes calls after destruction do nothing.
    playback_.timeObserver = playback_.player->addPeriodicTimeObserver(media::MediaTime(1, 60), [self = QPointer<EditorModel>(this)](
                                                                                  const media::MediaTime& time) {
        if (self) self->programTimeObserved(time);
    });
    playback_.sourceObserver = playback_.sourcePlayer->addPeriodicTimeObserver(
        media::MediaTime(1, 30), [self = QPointer<EditorModel>(this)](const media::MediaTime& time) {
            if (self) self->sourceTimeObserved(time);
        });
    // The newest controller reports the queue's finished exports.
    renderQueue_->onFinish = [self = QPointer<EditorModel>(this)](const RenderJobPtr& job) {
        if (self && job) self->exportFinished(*job);
    };
    // Delay 0 requests the first playback build once construction is complete.
    scheduleRebuild(0);
}

EditorModel::~EditorModel() {
    // The worker threads first: a running build or job ends before the rest
    // goes. A build stops at its next clip, so quitting never waits for a
    // long one.
    builds_.stop.request_stop();
    jobsStop_.request_stop();
    builds_.queue.reset();
    jobQueue_.reset();
    builds_.rebuildWork.reset();
    playback_.reverseTimer.reset();
    levels_.meterTimer.reset();
    autosaving_.timer.reset();
    autosaving_.writer.reset();
    playback_.sourcePlayer.reset();
    playback_.player.reset();
}

EditorModel* EditorModel::shared() { return sharedModel().data(); }

void EditorModel::setShared(EditorModel* model) { sharedModel() = model; }

Project EditorModel::defaultProject() { return Project::makeNew(); }

std::function<void()> EditorModel::guarded(std::function<void(EditorModel&)> work) {
    // The QPointer is checked when the work runs, not when it is wrapped, so a controller
    // destroyed in between is skipped.
    return [self = QPointer<EditorModel>(this), work = std::move(work)] {
        if (self) work(*self);
    };
}

void EditorModel::Reply::operator()(std::function<void(EditorModel&)> work) const {
    // The scheduler goes with the controller: once it is gone there is nobody to answer.
    const std::shared_ptr<EditorScheduler> live = scheduler.lock();
    if (!live) return;
    live->post([model = model, work = std::move(work)] {
        // The model is checked again on the main thread, because it may go between posting and
        // running.
        if (model) work(*model);
    });
}

std::function<void(double)> EditorModel::busyProgressReporter() {
    // Each fraction reported posts its own update to busyProgress, passed through unchanged.
    return [back = reply()](double fraction) { back([fraction](EditorModel& m) { m.setBusyProgress(fraction); }); };
}

void EditorModel::jobFailed(const std::string& title, const std::string& message) {
    // Busy is cleared before the alert is raised.
    setBusy(std::nullopt);
    raiseAlert(title, message);
}

void EditorModel::raiseAlert(std::string title, std::string message) {
    setAlert(AlertInfo::make(std::move(title), std::move(message)));
}

// ---- Published fields ------------------------------------------------------

void EditorModel::setProject(Project project) { publish(doc_.project, withSequence(std::move(project)), &EditorModel::projectChanged); }
void EditorModel::setFileURL(std::optional<std::filesystem::path> url) { publish(doc_.fileURL, std::move(url), &EditorModel::fileURLChanged); }
void EditorModel::setDirty(bool dirty) { publish(doc_.dirty, dirty, &EditorModel::dirtyChanged); }
void EditorModel::setSelection(ClipSelection selection) { publish(timeline_.selection, std::move(selection), &EditorModel::selectionChanged); }
void EditorModel::setPlayheadValue(std::int64_t frame) { publish(timeline_.playhead, frame, &EditorModel::playheadChanged); }
void EditorModel::setMarkIn(std::optional<std::int64_t> frame) { publish(timeline_.markIn, frame, &EditorModel::markInChanged); }
void EditorModel::setMarkOut(std::optional<std::int64_t> frame) { publish(timeline_.markOut, frame, &EditorModel::markOutChanged); }
void EditorModel::setTool(Tool tool) { publish(timeline_.tool, tool, &EditorModel::toolChanged); }
void EditorModel::setSnapping(bool on) { publish(timeline_.snapping, on, &EditorModel::snappingChanged); }
void EditorModel::setLinkedSelection(bool on) { publish(timeline_.linkedSelection, on, &EditorModel::linkedSelectionChanged); }
void EditorModel::setWorkspace(Workspace workspace) { publish(timeline_.workspace, workspace, &EditorModel::workspaceChanged); }
void EditorModel::setPixelsPerFrame(double points) { publish(timeline_.pixelsPerFrame, points, &EditorModel::pixelsPerFrameChanged); }
void EditorModel::setTargetVideo(int index) { publish(timeline_.targetVideo, index, &EditorModel::targetVideoChanged); }
void EditorModel::setTargetAudio(int index) { publish(timeline_.targetAudio, index, &EditorModel::targetAudioChanged); }
void EditorModel::setFocus(ViewerFocus focus) { publish(timeline_.focus, focus, &EditorModel::focusChanged); }
void EditorModel::setAutoProxies(bool on) { publish(timeline_.autoProxies, on, &EditorModel::autoProxiesChanged); }
void EditorModel::setSheet(std::optional<SheetKind> sheet) { publish(window_.sheet, sheet, &EditorModel::sheetChanged); }
void EditorModel::setAlert(std::optional<AlertInfo> alert) { publish(window_.alert, std::move(alert), &EditorModel::alertChanged); }
void EditorModel::setStatus(std::string text) { publish(window_.status, std::move(text), &EditorModel::statusChanged); }
void EditorModel::setBusy(std::optional<std::string> text) { publish(window_.busy, std::move(text), &EditorModel::busyChanged); }
void EditorModel::setBusyProgress(double fraction) { publish(window_.busyProgress, fraction, &EditorModel::busyProgressChanged); }
void EditorModel::setBinFilter(std::string text) { publish(window_.binFilter, std::move(text), &EditorModel::binFilterChanged); }
void EditorModel::setSelectedMediaID(std::optional<Uuid> id) { publish(window_.selectedMediaID, id, &EditorModel::selectedMediaIDChanged); }
void EditorModel::setThumbsVersion(std::int64_t version) { publish(window_.thumbsVersion, version, &EditorModel::thumbsVersionChanged); }
void EditorModel::setDragPreview(bool on) { publish(timeline_.dragPreview, on, &EditorModel::dragPreviewChanged); }
void EditorModel::setSourceMediaID(std::optional<Uuid> id) { publish(source_.mediaID, id, &EditorModel::sourceMediaIDChanged); }
void EditorModel::setSourceIn(std::optional<std::int64_t> frame) { publish(source_.in, frame, &EditorModel::sourceInChanged); }
void EditorModel::setSourceOut(std::optional<std::int64_t> frame) { publish(source_.out, frame, &EditorModel::sourceOutChanged); }
void EditorModel::setSourcePlayheadValue(std::int64_t frame) { publish(source_.playhead, frame, &EditorModel::sourcePlayheadChanged); }
void EditorModel::setPlayRate(float rate) { publish(playback_.playRate, rate, &EditorModel::playRateChanged); }
void EditorModel::setMeters(TrackLevels levels) { publish(levels_.tracks, std::move(levels), &EditorModel::metersChanged); }
void EditorModel::setMasterMeter(LevelPair level) { publish(levels_.master, level, &EditorModel::masterMeterChanged); }
void EditorModel::setScopes(std::optional<ScopeData> scopes) { publish(levels_.scopes, std::move(scopes), &EditorModel::scopesChanged); }
void EditorModel::setVoiceOverActive(bool on) { publish(voiceOver_.active, on, &EditorModel::voiceOverActiveChanged); }
void EditorModel::setPasteWhat(AttributeSet what) { publish(copied_.pasteWhat, what, &EditorModel::pasteWhatChanged); }

void EditorModel::setUseProxies(bool on) {
    // The rebuild is requested after the new value is stored, with the same delay edits use.
    publish(timeline_.useProxies, on, &EditorModel::useProxiesChanged);
    scheduleRebuild(editRebuildDelay);
}

}  // namespace orv
