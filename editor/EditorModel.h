#pragma once
// EditorModel: the editor controller. The one object that owns the open
// project, the undo history, the selection, playhead and marks, the timeline
// tool and viewer state, the program and Source players, the installed
// playback build, the timers and the status line, busy bar and alert. Every
// user action is one of its member functions, so the whole editor can be
// driven without a window.
//
// Published fields: a write first emits willChange(), stores the value (also
// an equal one) and then emits the field's own signal. Plain fields change
// silently.
//
// Thread: the main (Qt) thread for everything. Background work (builds and
// the drivers' jobs) takes value copies and posts its results back through
// the scheduler; such work, the timers and the player observers hold the
// controller weakly and do nothing once it is gone.
//
// Layout: the actions of each area live in their own source file
// (EditorEdits.cpp, EditorRebuild.cpp, EditorPlayback.cpp, EditorMeters.cpp,
// ...); their declarations are grouped below by area, and every stored field
// is declared once, in the private section at the end.
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "editor/AutosaveWriter.h"
#include "editor/ClipSelection.h"
#include "editor/EditorHost.h"
#include "editor/EditorScheduler.h"
#include "editor/EditorTypes.h"
#include "editor/History.h"
#include "editor/Meters.h"
#include "editor/WorkQueue.h"
#include "engine/CompositionBuilder.h"
#include "engine/RenderPlan.h"
#include "engine/ScopeData.h"
#include "model/AutosaveRecord.h"
#include "model/Project.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"

namespace orv {

struct ExportPreset;
class RenderJob;
class RenderQueue;
struct SpeechPlatform;
class VoiceOverRecorder;

// How the controller builds a playback composition (CompositionBuilder::build
// unless a test replaces it). Runs on the build thread with value copies; the
// cancel check answers true once the build is no longer wanted (a newer
// request, or the controller is going away), and the builder then throws.
using PlaybackBuilder =
    std::function<CompositionBuild(const Project&, const OrvSequence&, const BuildOptions&, const BuildCancelCheck&)>;

// What the controller uses of the world outside; every member may be left
// empty for the application's default.
struct EditorServices {
    std::shared_ptr<EditorHost> host;            // empty: HeadlessHost
    std::shared_ptr<EditorScheduler> scheduler;  // empty: QtScheduler
    media::PlayerOptions playerOptions;          // both players
    PlaybackBuilder builder;                     // empty: CompositionBuilder::build
    std::shared_ptr<WorkQueue> buildQueue;       // empty: a SerialWorkQueue "tavo.orvanel.build"
    // The drivers' background jobs (import, proxies, archive, beat detection,
    // ...); tasks may run at the same time. Empty: a small pool of the controller's own.
    std::shared_ptr<WorkQueue> jobQueue;
    // The render queue whose finished jobs the controller reports. Empty:
    // RenderQueue::shared(). Outlives the controller.
    RenderQueue* renderQueue = nullptr;
    // Speech recognition for transcriptions. Empty: SpeechPlatform::system().
    std::shared_ptr<const SpeechPlatform> speech;
    // The voice-over recorder. Empty: one on the default sound input.
    std::shared_ptr<VoiceOverRecorder> recorder;
    // Where autosave records are written. Empty: a serial queue of the controller's own.
    std::shared_ptr<WorkQueue> autosaveQueue;
};

// A three-point edit's clips and the sequence frame they go to.
struct ThreePointEdit {
    std::vector<TrackItem> items;
    std::int64_t point = 0;
};

class EditorModel final : public QObject {
    Q_OBJECT

public:
    // A project without sequences gets the default one (see setProject). The
    // first playback build is scheduled at once (delay 0). Needs a
    // QCoreApplication (the players' observers run in its event loop).
    explicit EditorModel(Project project, EditorServices services = {}, QObject* parent = nullptr);
    ~EditorModel() override;
    EditorModel(const EditorModel&) = delete;
    EditorModel& operator=(const EditorModel&) = delete;

    // ---- The process-wide controller -------------------------------------
    // Weak: reads as null once the controller is destroyed.
    static EditorModel* shared();
    static void setShared(EditorModel* model);

    // The default new project: "Untitled Project" with one sequence "Sequence 1"
    // (1920 x 1080 at 30 fps, V1–V3 and A1–A3). The File menu's action is newProject().
    static Project defaultProject();

    // ---- Published fields: reading ---------------------------------------
    const Project& project() const { return doc_.project; }
    const std::optional<std::filesystem::path>& fileURL() const { return doc_.fileURL; }
    bool dirty() const { return doc_.dirty; }
    // In the order the clips were selected (see ClipSelection).
    const ClipSelection& selection() const { return timeline_.selection; }
    std::int64_t playhead() const { return timeline_.playhead; }          // frames of the active sequence
    std::optional<std::int64_t> markIn() const { return timeline_.markIn; }
    std::optional<std::int64_t> markOut() const { return timeline_.markOut; }  // exclusive
    Tool tool() const { return timeline_.tool; }
    bool snapping() const { return timeline_.snapping; }
    bool linkedSelection() const { return timeline_.linkedSelection; }
    Workspace workspace() const { return timeline_.workspace; }
    double pixelsPerFrame() const { return timeline_.pixelsPerFrame; }  // timeline zoom, points per frame
    int targetVideo() const { return timeline_.targetVideo; }
    int targetAudio() const { return timeline_.targetAudio; }
    ViewerFocus focus() const { return timeline_.focus; }
    bool useProxies() const { return timeline_.useProxies; }
    bool autoProxies() const { return timeline_.autoProxies; }
    std::optional<SheetKind> sheet() const { return window_.sheet; }
    const std::optional<AlertInfo>& alert() const { return window_.alert; }
    const std::string& status() const { return window_.status; }
    const std::optional<std::string>& busy() const { return window_.busy; }
    double busyProgress() const { return window_.busyProgress; }  // 0 ... 1
    const std::string& binFilter() const { return window_.binFilter; }
    const std::optional<Uuid>& selectedMediaID() const { return window_.selectedMediaID; }
    std::int64_t thumbsVersion() const { return window_.thumbsVersion; }
    bool dragPreview() const { return timeline_.dragPreview; }
    const std::optional<Uuid>& sourceMediaID() const { return source_.mediaID; }
    std::optional<std::int64_t> sourceIn() const { return source_.in; }
    std::optional<std::int64_t> sourceOut() const { return source_.out; }  // exclusive
    std::int64_t sourcePlayhead() const { return source_.playhead; }  // sequence frames
    float playRate() const { return playback_.playRate; }  // 0 when stopped, negative backwards
    const TrackLevels& meters() const { return levels_.tracks; }
    LevelPair masterMeter() const { return levels_.master; }
    const std::optional<ScopeData>& scopes() const { return levels_.scopes; }
    bool voiceOverActive() const { return voiceOver_.active; }
    AttributeSet pasteWhat() const { return copied_.pasteWhat; }

    // ---- Published fields: writing ---------------------------------------
    // setProject replaces the project without an undo step; a project without
    // sequences first gets the default sequence (the file changes only when saved).
    void setProject(Project project);
    void setFileURL(std::optional<std::filesystem::path> url);
    void setDirty(bool dirty);
    void setSelection(ClipSelection selection);
    void setPlayheadValue(std::int64_t frame);  // the field alone; setPlayhead() is the action
    void setMarkIn(std::optional<std::int64_t> frame);
    void setMarkOut(std::optional<std::int64_t> frame);
    void setTool(Tool tool);
    void setSnapping(bool on);
    void setLinkedSelection(bool on);
    void setWorkspace(Workspace workspace);
    void setPixelsPerFrame(double points);
    void setTargetVideo(int index);
    void setTargetAudio(int index);
    void setFocus(ViewerFocus focus);
    void setUseProxies(bool on);  // every write schedules a rebuild after 0.15 s
    void setAutoProxies(bool on);
    void setSheet(std::optional<SheetKind> sheet);
    void setAlert(std::optional<AlertInfo> alert);
    void setStatus(std::string text);
    void setBusy(std::optional<std::string> text);
    void setBusyProgress(double fraction);
    void setBinFilter(std::string text);
    void setSelectedMediaID(std::optional<Uuid> id);
    void setThumbsVersion(std::int64_t version);
    void setDragPreview(bool on);
    void setSourceMediaID(std::optional<Uuid> id);
    void setSourceIn(std::optional<std::int64_t> frame);
    void setSourceOut(std::optional<std::int64_t> frame);
    void setSourcePlayheadValue(std::int64_t frame);  // the field alone; setSourcePlayhead() is the action
    void setPlayRate(float rate);
    void setMeters(TrackLevels levels);
    void setMasterMeter(LevelPair level);
    void setScopes(std::optional<ScopeData> scopes);
    void setVoiceOverActive(bool on);
    void setPasteWhat(AttributeSet what);

    // Sets `alert` to a new alert with a fresh id.
    void raiseAlert(std::string title, std::string message);

    // ---- Plain state and services ----------------------------------------
    History& history() { return doc_.history; }
    const History& history() const { return doc_.history; }
    // The build installed in the program player; null before the first install.
    const CompositionBuild* build() const { return builds_.installed.get(); }
    media::Player& player() { return *playback_.player; }
    media::Player& sourcePlayer() { return *playback_.sourcePlayer; }
    const std::optional<Clip>& attributeSource() const { return copied_.attributeSource; }
    EditorHost& host() { return *host_; }
    EditorScheduler& scheduler() { return *scheduler_; }

    // ---- Accessors --------------------------------------------------------
    // A copy of the active sequence: the one whose id is activeSequenceID,
    // else the first.
    OrvSequence seq() const { return doc_.project.active(); }

    // ---- Undoable edits, history and drags (EditorEdits.cpp) --------------
    using ProjectChange = std::function<void(Project&)>;
    using SequenceChange = std::function<void(OrvSequence&)>;
    using ClipChange = std::function<void(Clip&)>;

    // Applies `change` to a copy of the project. When the copy differs it
    // becomes the project as one undo step named `name` (or joins the previous
    // step when coalescing the same name within 1.0 s of the last edit), marks
    // the project dirty, shows the name in the status line and rebuilds
    // playback after 0.15 s (without `rebuild`, once a build is installed,
    // only the player's audio mix is renewed). A change that leaves the
    // project equal, or that removes every sequence, records nothing.
    void edit(const std::string& name, bool coalesce, bool rebuild, const ProjectChange& change);
    // The same with a change of the active sequence, written back to the
    // sequence with its id (a change of the id records nothing).
    void editSeq(const std::string& name, bool coalesce, bool rebuild, const SequenceChange& change);
    // The same with a change of the clip with that id in the active sequence.
    void updateClip(const Uuid& clipID, const std::string& name, bool coalesce, bool rebuild, const ClipChange& change);
    // A step composed by its caller (nesting, enabling clips): pushes `before`
    // as the step `name`, makes `after` the project, marks it dirty, shows the
    // name and rebuilds after 0.15 s; the name becomes the last edit's for coalescing.
    void commitStep(const std::string& name, Project before, Project after);
    // Menu commands: restore the newest step (the current project goes to the
    // other stack); with none, only a beep.
    void undo();
    void redo();
    // The live drag: every preview re-applies the whole movement to the
    // snapshot taken by beginDrag; endDrag records one step when the project
    // changed; cancelDrag restores the snapshot.
    void beginDrag();
    void previewDrag(const SequenceChange& change);
    void endDrag(const std::string& name);
    void cancelDrag();

    // ---- Playback build (EditorRebuild.cpp) --------------------------------
    // Cancels a waiting request and builds a snapshot of the project `delay`
    // seconds from now on the build thread; only the newest request's build is
    // installed, at the playhead and at the rate the player had. The first
    // build of a large sequence installs a quick picture of the frames around
    // the playhead first (no sound), then the whole.
    void scheduleRebuild(double delaySeconds);
    static constexpr double editRebuildDelay = 0.15;

    // ---- Program and Source playback (EditorPlayback.cpp) ------------------
    void seekProgram(std::int64_t frame);  // exact
    void seekSource(std::int64_t frame);   // exact, sequence frames
    // Clamps to 0 ... sequence duration, stops a running player, seeks, focuses the program.
    void setPlayhead(std::int64_t frame);
    // Negative rates the item cannot play step backwards once per frame.
    void play(float rate);
    // Stops playback, reverse stepping and the meters; refreshes the scopes 0.05 s later.
    void stop();
    void togglePlay();     // the space bar, on the focused viewer
    void jkl(char32_t key);  // U'j', U'k', U'l' on the focused viewer
    void step(std::int64_t frames);  // the focused viewer, by n frames
    void loadSource(const Uuid& mediaID);
    // Clamps to 0 ... length - 1 of the source media; nothing without source media.
    void setSourcePlayhead(std::int64_t frame);
    std::optional<MediaItem> sourceMedia() const;
    std::int64_t sourceLimit(const MediaItem& item) const;  // sequence frames; pictures 5 s
    // The bodies of the players' periodic observers (1/60 s and 1/30 s).
    void programTimeObserved(const media::MediaTime& time);
    void sourceTimeObserved(const media::MediaTime& time);

    // ---- Level meters and scopes (EditorMeters.cpp) ------------------------
    void updateMeters();  // from the installed build's stems at the player's time
    void updateScopes();  // the program frame into `scopes`, COLOR workspace only
    // Automatic retries made so far by refreshes that found no frame at all (never reset).
    int scopeRetries() const { return levels_.scopeRetries; }

    // ---- Further areas follow, one block per source file -------------------
    // (file actions and autosave, placement, clipboard, transitions, clip
    // settings, titles and markers, sequences and tracks, import, proxies,
    // export, captions, voice-over, relink). Their background jobs run on the
    // job queue and post back with reply() (or scheduler().post(guarded(...))).

    // ---- Project file actions, autosave and recovery (EditorFile.cpp) -------
    // True when the current project may be thrown away: clean, or after the
    // question "Save changes to “name”?" answered "Don't Save", or "Save" and
    // the save succeeded. "Cancel" (or closing the question) gives false.
    bool confirmDiscard();
    // File ▸ New: after confirmDiscard, the default project, never saved, clean.
    void newProject();
    // File ▸ Open…: confirmDiscard, the open panel, then open().
    void openPanel();
    // Makes the project file the open project (clean, empty history); a file
    // that cannot be read raises "Could not open the project" and changes nothing.
    // What killed saves of that file left beside it is removed first, as a save
    // does (OwnedFiles::removeLeftoversOf), on this thread.
    void open(const std::filesystem::path& url);
    // File ▸ Save (as false) and Save As… (true); true when written.
    bool save(bool as);
    // The application's quit request: stops a voice-over take, asks
    // confirmDiscard, then (when agreed) deletes the autosave record, ends the
    // autosave session and cancels running exports, waiting for their clean-up.
    bool shouldQuit();
    // (Re)starts the repeating autosave: each tick writes the record of a dirty project.
    void startAutosave(double seconds);
    static constexpr double autosaveSeconds = 30;
    // Once launching has finished: begins the autosave session, starts the
    // 30-second autosave, removes in the background what killed runs left
    // behind (OwnedFiles::removeLeftoversOfDeadRuns) and, when an earlier run
    // crashed and records exist, asks for the recovery sheet 0.6 s later.
    // True after a crash.
    bool finishLaunching();
    static constexpr double recoverySheetDelay = 0.6;
    // The recovery sheet's choice: the record's project becomes the open one,
    // unsaved (after confirmDiscard when the open project has changes).
    void recover(const std::filesystem::path& url, const AutosaveRecord& record);
    // Cancels every waiting and rendering export and waits (at most
    // `maxSeconds`) until the running one has removed its unfinished file.
    // The quit path calls it (shouldQuit does when the quit goes ahead).
    void cancelExportsAndWait(double maxSeconds = 30);

    // ---- Archive (EditorArchive.cpp) -----------------------------------------
    // File ▸ Archive Project: a folder chooser, then the project and copies of
    // its media gathered in the background; the archive is revealed when done.
    void archivePanel();

    // ---- Import and thumbnails (EditorImport.cpp) ----------------------------
    using ImportCompletion = std::function<void(const std::vector<Uuid>& added)>;
    // The import panel (movies, sound, pictures; several at once).
    void importPanel();
    // Probes the files in the background and adds the new ones as one step
    // "Import N item(s)"; files already in the bin are skipped, failures are
    // listed in "Some files were not imported". `completion` gets the ids
    // added, in order, on the main thread (an empty list when none).
    void importFiles(std::vector<std::filesystem::path> urls, ImportCompletion completion = {});
    // Asks for the item's poster, filmstrip and waveform peaks; thumbsVersion
    // grows when they arrive.
    void requestThumbs(const MediaItem& item);
    // The media items, in bin order, with no file at their path.
    std::vector<MediaItem> missingMedia() const;
    // "Remove Media", refused with "Media is in use" while a clip shows it.
    void removeMedia(const Uuid& mediaID);

    // ---- Proxies and reversed copies (EditorProxies.cpp) ---------------------
    // In the background, with the busy bar; the path is stored in the item
    // without an undo step (the project becomes dirty). Only for movies.
    void makeProxy(const Uuid& mediaID);
    // Only when the movie has no reversed copy on disk yet.
    void makeReversed(const Uuid& mediaID);

    // ---- Export (EditorExport.cpp) -------------------------------------------
    // The delivery panel: asks where to save, then queues a render job of the
    // active sequence (and starts the queue when `startNow` and it is idle).
    void queueExport(const ExportPreset& preset, bool burnCaptions, Reframe reframe, bool startNow);
    // The proposed name of a movie or sound export: "<sequence> - <preset>.<ext>".
    static std::string exportFileName(const std::string& sequenceName, const ExportPreset& preset);

    // ---- Captions (EditorCaptions.cpp) ---------------------------------------
    // Listens to the active sequence's mix on this computer (on the job queue)
    // and replaces that sequence's captions with the recognised lines:
    // "Transcribe Captions". The caption list's Transcribe button.
    void transcribe();
    // A SubRip file's captions replace the active sequence's: "Import Captions".
    void importSRT();
    // The active sequence's captions written as a SubRip file ("<sequence>.srt").
    void exportSRT();

    // ---- Voice-over (EditorVoiceOver.cpp) ------------------------------------
    // First press: records the default sound input from the playhead while the
    // program plays. Second press: stops, imports the take and places it on
    // the audio track "VO" where recording began: "Record Voice-Over".
    void toggleVoiceOver();

    // ---- Relink (EditorRelink.cpp) -------------------------------------------
    // File ▸ Relink Missing Media…: "Nothing to relink", or a folder chooser, then relink().
    void relinkPanel();
    // Points every missing item found in the folder tree at its file: "Relink N file(s)".
    void relink(const std::filesystem::path& folder);

    // ---- Placement edits (EditorPlacement.cpp) -----------------------------
    // The clips that carry `item` from source frame `sourceIn` for `duration`
    // frames: the picture for the target video track, then the sound for the
    // target audio track (each target held to the last track of its kind),
    // linked when both exist; starts 0.
    std::vector<TrackItem> makeClips(const MediaItem& item, std::int64_t sourceIn, std::int64_t duration) const;
    // What a three-point edit places and where, from the Source viewer's item
    // and marks, the program marks and the playhead; none after the alert
    // "Nothing to edit in".
    std::optional<ThreePointEdit> threePointClips();
    void insertEdit();     // "Insert"
    void overwriteEdit();  // "Overwrite"
    void appendEdit();     // "Append"
    // The whole item at `at` (0 at least) by overwrite, on the given track
    // indices or the targets: "Add “name”". Unknown ids do nothing.
    void dropMedia(const Uuid& mediaID, std::int64_t at, std::optional<int> videoTrack = std::nullopt,
                   std::optional<int> audioTrack = std::nullopt);
    // A 2-second still of the focus video clip's frame under the playhead,
    // inserted there: "Freeze Frame".
    void freezeFrameAtPlayhead();

    // ---- Clipboard, selection and deletion (EditorClipboard.cpp) ------------
    void copySelection();                // clipboard and attribute source; status "Copied N clip(s)"
    void paste();                        // "Paste" at the playhead, onto the tracks copied from
    void selectAll();                    // every clip of the active sequence, no step
    void deleteSelection(bool ripple);   // "Delete" / "Ripple Delete"; nothing selected: "Lift" / "Extract" In ... Out
    void bladeAtPlayhead(bool allTracks);  // "Blade": every unlocked track, or the two target tracks
    void closeGapAtPlayhead();           // "Close Gap" on every unlocked track
    void pasteAttributes();              // "Paste Attributes" (pasteWhat) onto the selection

    // ---- Transitions, split edits, nesting and links (EditorTransitions.cpp) 
    // A one-second transition at the cut of the target video track nearest the
    // playhead ("Add " + the kind's name); the sound partner gets a crossfade.
    void addTransition(TransitionKind kind);
    // "J-Cut" / "L-Cut": rolls the sound cut in front of the first selected
    // picture clip `frames` earlier (J) or later (L).
    void splitEdit(bool jCut, std::int64_t frames);
    // "Nest Clips": the selection becomes a new sequence "Nested N" shown by one
    // nested clip; the selection is emptied.
    void nestSelection();
    // "Link" / "Unlink": the selected clips share one new link id / lose theirs.
    void linkSelection();
    void unlinkSelection();

    // ---- Focus clips and clip settings (EditorClipSettings.cpp) -------------
    // The selected clips of the active sequence, in selection order.
    std::vector<Clip> selectedClips() const;
    // The earliest selected clip, else the top-most video clip under the playhead.
    std::optional<Clip> focusClip() const;
    // A selected sound clip, else the sound partner of the first selected clip,
    // else the clip under the playhead on the lowest audio track.
    std::optional<Clip> focusAudioClip() const;
    // A selected picture clip, else the top-most video clip under the playhead.
    std::optional<Clip> focusVideoClip() const;
    // Keys at the playhead on the focus sound clip: "Volume Keyframe" (dB),
    // "Pan Keyframe" (-1 ... 1).
    void addVolumeKey(double value);
    void addPanKey(double value);
    // "Change Speed": applies the given settings (rates held to 0.1 ... 16;
    // rampTo: absent keeps the ramp, an empty value removes it) to the clip and
    // its partners and ripple-trims its length to show the same source
    // material. A clip left reversed asks for a reversed copy of its media.
    void setSpeed(const Uuid& clipID, std::optional<double> rate = std::nullopt,
                  std::optional<bool> reverse = std::nullopt, std::optional<bool> freeze = std::nullopt,
                  std::optional<std::optional<double>> rampTo = std::nullopt);

    // ---- Titles, colour clips, marks, markers and beats (EditorMarkers.cpp) --
    void addTitle(TitleStyle style);  // "Add Lower Third", "Add Title", "Add End Credits (roll)"
    void addColorClip();              // "Add Color Clip"
    // The focused viewer's marks (no undo step); the other mark goes when In >= Out would result.
    void markInPoint();
    void markOutPoint();
    void clearMarks();
    void gotoEdit(bool next);  // the next (previous) edit point or marker
    void addMarker();          // "Add Marker" at the playhead
    void removeMarker(std::int64_t near);  // "Remove Marker": markers within one frame of `near`
    void bladeAtMarkers();     // "Blade at Markers"
    // Listens to the focus sound clip on the job queue and marks its beats
    // ("Mark Beats") on the sequence it was started on.
    void detectBeats();

    // ---- Sequences and tracks (EditorSequences.cpp) -------------------------
    void openSequence(const Uuid& sequenceID);  // no undo step
    void newSequence(std::string name, std::int64_t width, std::int64_t height, FrameRate rate);  // "New Sequence"
    void addTrack(TrackKind kind);             // "Add Track"
    void removeEmptyTrack(TrackRef track);     // "Remove Track"; never the last of a kind

Q_SIGNALS:
    // Before any published field changes.
    void willChange();
    // After each published field was written.
    void projectChanged();
    void fileURLChanged();
    void dirtyChanged();
    void selectionChanged();
    void playheadChanged();
    void markInChanged();
    void markOutChanged();
    void toolChanged();
    void snappingChanged();
    void linkedSelectionChanged();
    void workspaceChanged();
    void pixelsPerFrameChanged();
    void targetVideoChanged();
    void targetAudioChanged();
    void focusChanged();
    void useProxiesChanged();
    void autoProxiesChanged();
    void sheetChanged();
    void alertChanged();
    void statusChanged();
    void busyChanged();
    void busyProgressChanged();
    void binFilterChanged();
    void selectedMediaIDChanged();
    void thumbsVersionChanged();
    void dragPreviewChanged();
    void sourceMediaIDChanged();
    void sourceInChanged();
    void sourceOutChanged();
    void sourcePlayheadChanged();
    void playRateChanged();
    void metersChanged();
    void masterMeterChanged();
    void scopesChanged();
    void voiceOverActiveChanged();
    void pasteWhatChanged();

private:
    template <class T, class V>
    void publish(T& field, V&& value, void (EditorModel::*changed)()) {
        Q_EMIT willChange();
        field = std::forward<V>(value);
        Q_EMIT(this->*changed)();
    }
    // Runs `work` later on the main thread unless the controller is gone by then.
    std::function<void()> guarded(std::function<void(EditorModel&)> work);

    // EditorEdits.cpp
    void refreshPlayback(bool rebuild);
    void restore(std::optional<UndoStep> step, const char* prefix);

    // EditorRebuild.cpp
    // `whole`: the build of the whole sequence, not the quick picture around the playhead.
    void install(std::shared_ptr<const CompositionBuild> build, std::int64_t generation, bool whole);
    // The installed build's mix for the active sequence as it is now.
    void applyAudioMix(media::PlayerItem& item) const;
    // Tells the status line, once, why the whole build lacks some sound.
    void sayMissingSound(const std::optional<std::string>& problem);

    // EditorPlayback.cpp
    void reverseTick();

    // EditorMeters.cpp
    void startMeters();
    void retryScopes();

    // Background jobs: `Reply` hands work back to the main thread from any
    // thread; it runs only while the controller exists. It holds the
    // scheduler weakly: a copy waiting in another worker's posted callback
    // must never be what keeps the scheduler (and its QObject) alive, or the
    // scheduler could end inside Qt's own teardown of undelivered events.
    struct Reply {
        QPointer<EditorModel> model;
        std::weak_ptr<EditorScheduler> scheduler;
        void operator()(std::function<void(EditorModel&)> work) const;
    };
    Reply reply() { return Reply{QPointer<EditorModel>(this), scheduler_}; }
    // Asked by long jobs (decoding sound for peaks, probing imports) between
    // steps; true once the controller is going away.
    std::function<bool()> jobStopCheck() const {
        return [stop = jobsStop_.get_token()] { return stop.stop_requested(); };
    }
    // The shared progress setter: each fraction goes to busyProgress on the main thread.
    std::function<void(double)> busyProgressReporter();
    // The shared failure step: busy cleared, then the alert.
    void jobFailed(const std::string& title, const std::string& message);

    // EditorFile.cpp
    void autosaveTick();
    void replaceProject(Project project, std::optional<std::filesystem::path> file, bool dirty);

    // EditorImport.cpp
    void finishImport(std::vector<MediaItem> probed, const std::vector<std::string>& failures,
                      const ImportCompletion& completion);

    // EditorExport.cpp
    void exportFinished(const RenderJob& job);

    // EditorVoiceOver.cpp
    // Closes the running take without importing it (quitting while recording).
    void stopRecorder();

    // EditorPlacement.cpp
    void placeThreePoint(const std::string& name, bool insert);

    // EditorClipSettings.cpp
    // The selected clips of the active sequence with their tracks, in selection order.
    std::vector<TrackItem> selectedItems() const;
    void addKey(double value, bool volume);

    // EditorMarkers.cpp
    void placeGenerated(const std::string& name, TrackRef track, Clip clip);
    void markBeats(const Uuid& sequenceID, std::int64_t clipStart, const std::vector<double>& seconds);

    // ---- Stored state, grouped by area; each Editor*.cpp keeps to its own --
    // The document and its file (EditorFile.cpp, EditorEdits.cpp).
    struct Document {
        Project project;
        std::optional<std::filesystem::path> fileURL;
        bool dirty = false;
        History history;
        std::string lastEditName;
        Date lastEditTime{-std::numeric_limits<double>::infinity()};  // the distant past
    } doc_;
    // Where the user is on the timeline and how it is shown.
    struct TimelineState {
        ClipSelection selection;
        std::int64_t playhead = 0;
        std::optional<std::int64_t> markIn;
        std::optional<std::int64_t> markOut;
        Tool tool = Tool::select;
        bool snapping = true;
        bool linkedSelection = true;
        Workspace workspace = Workspace::edit;
        double pixelsPerFrame = 3.0;
        int targetVideo = 0;
        int targetAudio = 0;
        ViewerFocus focus = ViewerFocus::program;
        bool useProxies = true;
        bool autoProxies = true;
        bool dragPreview = false;
        std::optional<Project> dragBase;
    } timeline_;
    // What the window shows around the timeline: sheets, alerts, status, bin.
    struct WindowState {
        std::optional<SheetKind> sheet;
        std::optional<AlertInfo> alert;
        std::string status = "Ready";
        std::optional<std::string> busy;
        double busyProgress = 0;
        std::string binFilter;
        std::optional<Uuid> selectedMediaID;
        std::int64_t thumbsVersion = 0;
    } window_;
    // The Source viewer's clip and marks (frames of the source).
    struct SourceState {
        std::optional<Uuid> mediaID;
        std::optional<std::int64_t> in;
        std::optional<std::int64_t> out;
        std::int64_t playhead = 0;
    } source_;
    // The two players (EditorPlayback.cpp).
    struct Playback {
        std::unique_ptr<media::Player> player;
        std::unique_ptr<media::Player> sourcePlayer;
        float playRate = 0;
        int timeObserver = 0;
        int sourceObserver = 0;
        EditorTimer reverseTimer;
        std::shared_ptr<media::PlayerItemVideoOutput> videoOutput;  // BGRA, on every program item
    } playback_;
    // The playback composition's builds (EditorRebuild.cpp).
    struct Builds {
        std::shared_ptr<const CompositionBuild> installed;
        std::int64_t generation = 0;
        EditorTimer rebuildWork;
        std::shared_ptr<WorkQueue> queue;  // "tavo.orvanel.build", serial
        std::stop_source stop;                      // stops the newest request's build
        std::optional<Uuid> wholeBuildSequenceID;  // the sequence whose whole build is installed
        bool soundProblemSaid = false;  // the status line told why sound is missing; not again until it comes back
    } builds_;
    // Meters and scopes (EditorMeters.cpp).
    struct Levels {
        TrackLevels tracks;
        LevelPair master;
        std::optional<ScopeData> scopes;
        EditorTimer meterTimer;
        std::optional<media::PixelBuffer> lastScopeBuffer;
        int scopeRetries = 0;
    } levels_;
    // Autosave (EditorFile.cpp).
    struct Autosaving {
        EditorTimer timer;
        std::unique_ptr<AutosaveWriter> writer;  // its queue ends (a write under way first) before the rest goes
    } autosaving_;
    // The voice-over take (EditorVoiceOver.cpp).
    struct VoiceOver {
        bool active = false;
        std::shared_ptr<VoiceOverRecorder> recorder;  // main thread; set once
        std::int64_t start = 0;
    } voiceOver_;
    // Copy, paste and paste attributes (EditorClipboard.cpp).
    struct Copied {
        std::vector<TrackItem> items;  // starts relative to the earliest copied clip
        std::optional<Clip> attributeSource;
        AttributeSet pasteWhat{7};  // transform, colour grade, sound settings
    } copied_;

    // Services (not document state).
    std::shared_ptr<EditorHost> host_;
    std::shared_ptr<EditorScheduler> scheduler_;
    PlaybackBuilder builder_;
    std::shared_ptr<WorkQueue> jobQueue_;
    std::stop_source jobsStop_;  // requested when the controller goes, before jobQueue_ is let go
    RenderQueue* renderQueue_ = nullptr;
    std::shared_ptr<const SpeechPlatform> speech_;
};

}  // namespace orv
