#pragma once
// Shared pieces of the editor controller tests: one application for the
// process, a support folder of its own, a scripted host, a manual scheduler,
// a silent player on a manual clock, and a builder that records what it was
// asked to build, run by hand on a manual build queue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/EditorModel.h"
#include "model/AppFolders.h"
#include "platform/media/Clock.h"
#include "tests/editor/FakeEditorHost.h"
#include "tests/editor/ManualScheduler.h"
#include "tests/TestApplication.h"

namespace orv::testing {

inline void ensureApplication() {
    makeTestApplication<QGuiApplication>("editor_tests");
}

// The support folder of the whole test program (base movie, stems), removed at exit.
inline std::filesystem::path processFolder() {
    return std::filesystem::temp_directory_path() / ("orv-editor-tests-" + std::to_string(::getpid()));
}

class RemoveProcessFolder : public ::testing::Environment {
public:
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(processFolder(), ignored);
    }
};

// Records every build request; answers with an empty build whose `duration`
// is the request's number (1, 2, ...) so that tests can tell which build is
// installed.
class RecordingBuilder : public std::enable_shared_from_this<RecordingBuilder> {
public:
    struct Call {
        Project project;
        OrvSequence sequence;
        BuildOptions options;
    };

    // Sequence audio tracks to give a (silent) composition sound track each.
    std::vector<Uuid> soundTracks;
    // Track stems to report (their peaks drive the meters).
    std::unordered_map<Uuid, Mixer::Stem> stems;
    // Why some sound could not be prepared, as every build reports it.
    std::optional<std::string> soundProblem;

    // Runs inside each build, before the build looks at its cancel check.
    std::function<void()> during;

    PlaybackBuilder function() {
        return [self = shared_from_this()](const Project& p, const OrvSequence& s, const BuildOptions& o,
                                           const BuildCancelCheck& cancelled) {
            return self->build(p, s, o, cancelled);
        };
    }

    int count() const { return static_cast<int>(calls_.size()); }
    const Call& call(int index) const { return calls_.at(static_cast<std::size_t>(index)); }

private:
    // Like a real build, a cancelled one throws and gives nothing.
    CompositionBuild build(const Project& project, const OrvSequence& seq, const BuildOptions& options,
                           const BuildCancelCheck& cancelled) {
        calls_.push_back(Call{project, seq, options});
        if (during) during();
        if (cancelled && cancelled()) throw CompositionBuildCancelled();
        CompositionBuild build;
        build.duration = static_cast<std::int64_t>(calls_.size());
        if (!soundTracks.empty()) {
            auto composition = std::make_shared<media::Composition>();
            for (const Uuid& track : soundTracks)
                build.audioTracks.emplace_back(track, composition->addTrack(media::MediaType::audio).trackID());
            build.composition = std::move(composition);
        }
        build.stems = stems;
        build.soundProblem = soundProblem;
        return build;
    }

    std::vector<Call> calls_;  // builds run on the test's thread (ManualWorkQueue)
};

// A small project: one sequence at `rate` with a colour clip of `frames`
// frames on V1 (so the sequence lasts `frames`).
inline Project projectWithClip(std::int64_t frames = 100, FrameRate rate = {30, 1}) {
    Project project = EditorModel::defaultProject();
    OrvSequence& s = project.active();
    s.rate = rate;
    if (frames > 0) {
        Clip clip;
        clip.name = "Colour";
        clip.source = ClipSource::color(RGBA{1, 0, 0, 1});
        clip.duration = frames;
        s.video[0].clips.push_back(clip);
    }
    return project;
}

// A controller on a manual scheduler, a scripted host, a silent player on a
// manual clock and a recording builder, its first build installed.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        AppFolders::baseOverride() = processFolder() / "Support";
    }
    void TearDown() override {
        model.reset();
        AppFolders::baseOverride().reset();
    }

    EditorModel& make(Project project = projectWithClip(), bool realBuilds = false) {
        EditorServices services;
        services.host = realHost ? realHost : std::shared_ptr<EditorHost>(host);
        services.scheduler = scheduler;
        services.playerOptions.silent = true;
        services.playerOptions.hostClock = clock;
        if (!realBuilds) {
            services.builder = builder->function();
            services.buildQueue = buildQueue;
        }
        if (manualJobs) services.jobQueue = jobQueue;
        services.renderQueue = renderQueue;
        services.speech = speech;
        services.recorder = recorder;
        services.autosaveQueue = autosaveQueue;
        model = std::make_unique<EditorModel>(std::move(project), std::move(services));
        return *model;
    }
    EditorModel& makeBuilt(Project project = projectWithClip()) {
        make(std::move(project));
        finishBuild(0);
        return *model;
    }

    // Lets a scheduled rebuild's delay pass, builds and installs the result.
    void finishBuild(double delay = EditorModel::editRebuildDelay) {
        scheduler->advance(delay);
        buildQueue->runAll();
        scheduler->runPosted();
    }

    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<FakeEditorHost> host = std::make_shared<FakeEditorHost>();
    // The application's own host for tests that drive its dialogs; null: the scripted one.
    std::shared_ptr<EditorHost> realHost;
    std::shared_ptr<media::ManualHostClock> clock = std::make_shared<media::ManualHostClock>();
    std::shared_ptr<RecordingBuilder> builder = std::make_shared<RecordingBuilder>();
    std::shared_ptr<ManualWorkQueue> buildQueue = std::make_shared<ManualWorkQueue>();
    // The drivers' background jobs, run by hand; false: the controller's own threads.
    bool manualJobs = true;
    std::shared_ptr<ManualWorkQueue> jobQueue = std::make_shared<ManualWorkQueue>();
    // Where autosave records are written, run by hand.
    std::shared_ptr<ManualWorkQueue> autosaveQueue = std::make_shared<ManualWorkQueue>();
    // The render queue the controller reports from; null: the shared one.
    RenderQueue* renderQueue = nullptr;
    // Speech recognition and the voice-over recorder; null: the system's.
    std::shared_ptr<const SpeechPlatform> speech;
    std::shared_ptr<VoiceOverRecorder> recorder;
    std::unique_ptr<EditorModel> model;
};

}  // namespace orv::testing
