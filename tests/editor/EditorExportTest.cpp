// Export queueing through the controller: the save panel's proposal, the job
// it queues, starting the queue, the finish hook's status text and alert, a
// real export of a small sequence, and quitting while an export renders.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "editor/UserTexts.h"
#include "engine/delivery/RenderQueue.h"
#include "model/Autosave.h"
#include "model/OwnedFile.h"
#include "tests/editor/DriverTestSupport.h"

using namespace orv;
using namespace orv::testing;
namespace fs = std::filesystem;

namespace {

// A small H.264 movie preset, quick to render.
ExportPreset tinyPreset() {
    // A 160x90 picture at 400000 bit/s keeps real encodes short. Only these fields are set; the
    // others keep ExportPreset's defaults.
    ExportPreset preset;
    preset.id = "tiny";
    preset.name = "Tiny";
    preset.codec = VideoCodec::h264;
    preset.width = 160;
    preset.height = 90;
    preset.bitrate = 400000;
    return preset;
}

const ExportPreset& builtIn(const char* id) {
    // The preset list is read once into a function-local static, so the returned reference stays
    // valid for the whole run. An unknown id throws with the id as its message.
    static std::vector<ExportPreset> all = ExportPreset::all();
    for (const ExportPreset& preset : all)
        if (preset.id == id) return preset;
    throw std::runtime_error(id);
}

// "Exported “<file>” in N.N s" with any whole seconds and one decimal.
::testing::AssertionResult isExportedText(const std::string& status, const std::string& file) {
    // Example: "Exported “a.mp4” in 12.3 s" leaves the number "12.3", with its point at index 2,
    // so point + 2 equals its size. Rejected forms are "12 s" (no point), ".5 s" (point at 0) and
    // "1.25 s" (two decimals). The size bound requires at least "0.0 s" after the prefix.
    const std::string prefix = "Exported “" + file + "” in ";
    const bool ok = status.starts_with(prefix) && status.ends_with(" s") && status.size() >= prefix.size() + 5 &&
                    [&] {
                        const std::string number = status.substr(prefix.size(), status.size() - prefix.size() - 2);
                        const std::size_t point = number.find('.');
                        return point != std::string::npos && point > 0 && point + 2 == number.size() &&
                               number.find_first_not_of("0123456789.") == std::string::npos;
                    }();
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status: " << status;
}

// Runs the editor with a render queue this fixture owns. The fake exporter is steered from the
// test thread through two atomic flags.
class EditorExport : public DriverTest {
protected:
    // Exports that end the way the test says: they report progress until
    // released, then finish, fail or notice a cancel request.
    std::atomic<bool> release = false;
    std::atomic<bool> fail = false;
    // The worker reports 0.5 every millisecond until released. When progress returns false, a
    // cancel was asked for and the worker throws cancelled. After release it throws failed if fail
    // is set; otherwise it returns and the job counts as done.
    std::unique_ptr<RenderQueue> fakeQueue() {
        return std::make_unique<RenderQueue>([this](const RenderJob&, const Exporter::Progress& progress) {
            while (!release) {
                if (!progress(0.5)) throw ExportError::cancelled();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (fail) throw ExportError::failed("the disk is full");
        });
    }
    // Ownership stays in queue; the base fixture gets the raw pointer under renderQueue.
    void use(std::unique_ptr<RenderQueue> made) {
        queue = std::move(made);
        renderQueue = queue.get();
    }
    // release is set first so a worker still looping can leave. The queue is destroyed only after
    // the base teardown has run.
    void TearDown() override {
        release = true;
        DriverTest::TearDown();
        queue.reset();
    }
    Project namedProject(const char* sequenceName, std::int64_t frames = 30) {
        Project project = projectWithClip(frames);
        project.sequences[0].name = sequenceName;
        return project;
    }
    // True once the job reports a finished status and the queue has stopped running, as observed
    // by waitUntil's polling.
    bool finished(const RenderJob& job) {
        return waitUntil([&] { return job.status().isFinished() && !queue->running(); });
    }

    std::unique_ptr<RenderQueue> queue;
};

// A sequence of zero frames is refused before any save panel opens, so neither a panel nor a job
// appears.
TEST_F(EditorExport, AnEmptySequenceHasNothingToExport) {
    use(fakeQueue());
    make(projectWithClip(0));
    model->queueExport(tinyPreset(), false, Reframe::fit, true);
    EXPECT_EQ(alertTitle(), "Nothing to export");
    EXPECT_EQ(model->alert()->message, "Put some clips on the timeline first.");
    EXPECT_TRUE(host->savePanels.empty());
    EXPECT_TRUE(queue->jobs().empty());
}

TEST_F(EditorExport, TheProposalReplacesSlashesAndTheJobKeepsThePresetsName) {
    use(fakeQueue());
    make(namedProject("Main"));
    // No save answer is queued, so the panel comes back cancelled. The proposal joins the sequence
    // and preset names with " - " and turns the preset name's slash into "-".
    model->queueExport(builtIn("vertical"), true, Reframe::fill, false);
    ASSERT_EQ(host->savePanels.size(), 1u);
    EXPECT_EQ(host->savePanels[0].proposedName, "Main - Instagram - TikTok 9:16.mp4");
    EXPECT_EQ(host->savePanels[0].fileTypes.at(0).extensions, std::vector<std::string>{"mp4"});
    EXPECT_TRUE(queue->jobs().empty());  // cancelled panel: nothing queued

    const fs::path url = dir / "Main vertical.mp4";
    host->savePanelAnswers.push_back(url);
    model->queueExport(builtIn("vertical"), true, Reframe::fill, false);
    ASSERT_EQ(queue->jobs().size(), 1u);
    const RenderJob& job = *queue->jobs()[0];
    // The job's name joins the names with an arrow and keeps the slash, since it is not a file
    // name.
    EXPECT_EQ(job.name, "Main → Instagram / TikTok 9:16");
    EXPECT_EQ(job.url, url);
    EXPECT_EQ(job.burnCaptions, true);
    EXPECT_EQ(job.reframe, Reframe::fill);
    EXPECT_EQ(job.sequence, model->seq());
    EXPECT_EQ(job.project, model->project());
    EXPECT_EQ(job.status(), RenderJob::Status::waiting());
    EXPECT_FALSE(queue->running());
    EXPECT_EQ(model->status(), "Ready");  // queueing says nothing

    // Later edits do not reach the queued job.
    model->editSeq("Rename", false, true, [](OrvSequence& s) { s.name = "Other"; });
    EXPECT_EQ(job.sequence.name, "Main");
}

TEST_F(EditorExport, ProposedNamesAreOnePathComponent) {
    // Slashes, leading dots, tabs, newlines and NUL each become "-", while the accented letter and
    // the inner period stay. So no result names a parent folder, a hidden file or a path with more
    // than one part.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../../etc/passwd", "---..-etc-passwd - Tiny.mp4"},
        {"..", "-- - Tiny.mp4"},
        {".hidden", "-hidden - Tiny.mp4"},
        {std::string("tab\there\nnul") + '\0' + "end\x7f\xc2\x85", "tab-here-nul-end-- - Tiny.mp4"},
        {"Café 1.5", "Café 1.5 - Tiny.mp4"},
    };
    for (const auto& [sequence, expected] : cases) EXPECT_EQ(EditorModel::exportFileName(sequence, tinyPreset()), expected);
    // The extension comes from the preset, and the dash inside the preset name is kept.
    EXPECT_EQ(EditorModel::exportFileName("Master", builtIn("prores")), "Master - Master — ProRes 422.mov");
    EXPECT_EQ(EditorModel::exportFileName("Mix", builtIn("wav")), "Mix - Audio only — WAV.wav");
    EXPECT_EQ(UserTexts::fileName(""), "");
}

TEST_F(EditorExport, SecondsShowOneDecimalWithAPoint) {
    // Rounding is to one decimal: 0.06 gives 0.1, 59.96 carries to 60.0, and 3600.04 shows no
    // grouping separator.
    for (const auto& [seconds, text] : std::vector<std::pair<double, std::string>>{
             {12.34, "12.3"}, {0.06, "0.1"}, {0, "0.0"}, {59.96, "60.0"}, {3600.04, "3600.0"}})
        EXPECT_EQ(UserTexts::oneDecimal(seconds), text);
}

// The first two jobs are queued without starting, so the queue stays idle. The third asks to
// start, which starts the oldest waiting job while the third waits. The fourth also asks to start,
// but the queue is already running, so it is only appended.
TEST_F(EditorExport, StartNowStartsTheOldestWaitingJobAndARunningQueueOnlyAppends) {
    use(fakeQueue());
    make(namedProject("Main"));
    for (const char* name : {"a.mp4", "b.mp4"}) {
        host->savePanelAnswers.push_back(dir / name);
        model->queueExport(tinyPreset(), false, Reframe::fit, false);
    }
    EXPECT_FALSE(queue->running());
    host->savePanelAnswers.push_back(dir / "c.mp4");
    model->queueExport(tinyPreset(), false, Reframe::fit, true);
    ASSERT_EQ(queue->jobs().size(), 3u);
    EXPECT_TRUE(queue->running());
    EXPECT_EQ(queue->jobs()[0]->status(), RenderJob::Status::rendering());
    EXPECT_EQ(queue->jobs()[2]->status(), RenderJob::Status::waiting());

    host->savePanelAnswers.push_back(dir / "d.mp4");
    model->queueExport(tinyPreset(), false, Reframe::fit, true);
    EXPECT_EQ(queue->jobs()[0]->status(), RenderJob::Status::rendering());
    EXPECT_EQ(queue->jobs()[3]->status(), RenderJob::Status::waiting());

    // Releasing lets all four fake exports finish in order; the status names the last one, d.mp4.
    release = true;
    ASSERT_TRUE(finished(*queue->jobs()[3]));
    EXPECT_TRUE(isExportedText(model->status(), "d.mp4"));
}

TEST_F(EditorExport, TheFinishHookReportsFailuresAndStaysQuietAboutCancels) {
    use(fakeQueue());
    make(namedProject("Main"));
    host->savePanelAnswers.push_back(dir / "fails.mp4");
    model->queueExport(tinyPreset(), false, Reframe::fit, true);
    // fail is set before release, so the worker throws failed as it leaves its loop.
    fail = true;
    release = true;
    ASSERT_TRUE(finished(*queue->jobs()[0]));
    EXPECT_EQ(alertTitle(), "Export failed");
    EXPECT_EQ(model->alert()->message, "The export failed: the disk is full");
    EXPECT_EQ(model->status(), "Ready");

    model->setAlert(std::nullopt);
    // Unreleased again, so the new job keeps looping until the cancel makes progress return false.
    release = false;
    host->savePanelAnswers.push_back(dir / "cancelled.mp4");
    model->queueExport(tinyPreset(), false, Reframe::fit, true);
    queue->cancel(*queue->jobs()[1]);
    ASSERT_TRUE(finished(*queue->jobs()[1]));
    EXPECT_EQ(queue->jobs()[1]->status(), RenderJob::Status::cancelled());
    // A cancel raises no alert and leaves the status at "Ready".
    EXPECT_FALSE(model->alert());
    EXPECT_EQ(model->status(), "Ready");
}

TEST_F(EditorExport, ARealExportFinishesWithTheStatusText) {
    // A default RenderQueue uses its own exporter, so this renders a real file.
    use(std::make_unique<RenderQueue>());
    make(namedProject("Main", 15));
    const fs::path url = dir / "Main - Tiny.mp4";
    host->savePanelAnswers.push_back(url);
    model->queueExport(tinyPreset(), false, Reframe::fit, true);
    ASSERT_TRUE(finished(*queue->jobs()[0]));
    EXPECT_EQ(queue->jobs()[0]->status(), RenderJob::Status::done());
    EXPECT_TRUE(fs::exists(url));
    EXPECT_TRUE(isExportedText(model->status(), "Main - Tiny.mp4"));
}

// A real export whose sound cannot be prepared (its decoded copy cannot be
// stored: here the "Audio Cache" cannot be written to) ends failed with the
// reason in the job and in the alert, never as done with silent clips.
TEST_F(EditorExport, SoundThatCannotBePreparedFailsTheJobAndSaysWhy) {
    use(std::make_unique<RenderQueue>());
    const fs::path tone = sound("tone.wav", 1.0);
    // A plain file named "Audio Cache" stands where that folder would go under the overridden
    // support base.
    AppFolders::baseOverride() = dir / "Support";
    file("Support/Audio Cache", "not a folder");
    Project project = namedProject("Main", 15);
    MediaItem item;
    item.name = "tone.wav";
    item.path = tone.string();
    item.kind = MediaKind::audio;
    item.duration = 1;
    item.hasAudio = true;
    project.media.push_back(item);
    Clip clip;
    clip.source = ClipSource::media(item.id);
    clip.duration = 15;
    clip.sourceLimit = 30;
    project.sequences[0].audio[0].clips.push_back(clip);
    make(project);
    const fs::path url = dir / "Main.wav";
    host->savePanelAnswers.push_back(url);
    model->queueExport(builtIn("wav"), false, Reframe::fit, true);
    ASSERT_TRUE(finished(*queue->jobs()[0]));
    const std::string said =
        "The export failed: the sound of \"tone.wav\" could not be prepared: the folder \u201CAudio Cache\u201D "
        "cannot be written to.";
    EXPECT_EQ(queue->jobs()[0]->status(), RenderJob::Status::failed(said));
    EXPECT_EQ(alertTitle(), "Export failed");
    // The ternary turns a missing alert into a failed comparison instead of reading an empty
    // optional.
    EXPECT_EQ(model->alert() ? model->alert()->message : "", said);
    // The failed job leaves no output file behind.
    EXPECT_FALSE(fs::exists(url));
}

TEST_F(EditorExport, QuittingWhileAnExportRendersCancelsItAndLeavesNoFile) {
    use(std::make_unique<RenderQueue>());
    make(namedProject("Long", 30 * 60));  // a minute: still rendering when the quit comes
    const fs::path url = dir / "Long - Tiny.mp4";
    host->savePanelAnswers.push_back(url);
    model->queueExport(tinyPreset(), false, Reframe::fit, true);
    host->savePanelAnswers.push_back(dir / "waiting.mp4");
    // A second job waits behind the first, so the quit must cancel it as well as the running one.
    model->queueExport(tinyPreset(), false, Reframe::fit, false);
    const RenderJob& job = *queue->jobs()[0];
    // Waiting for progress means the quit arrives mid-render rather than before the export starts.
    ASSERT_TRUE(waitUntil([&] { return job.progress() > 0; }));

    EXPECT_TRUE(model->shouldQuit());  // a clean project: no question
    EXPECT_FALSE(queue->running());
    EXPECT_EQ(job.status(), RenderJob::Status::cancelled());
    EXPECT_EQ(queue->jobs()[1]->status(), RenderJob::Status::cancelled());
    EXPECT_FALSE(fs::exists(url));
    EXPECT_FALSE(fs::exists(dir / "waiting.mp4"));
}

// Launching removes, off the main thread, the mixes that exports killed
// mid-way left in the temporary folder; those of running processes stay.
TEST_F(EditorExport, LaunchingRemovesTheMixesOfKilledExports) {
    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    // The child exits at once and is reaped, so its process id belongs to a process that has
    // ended.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);  // an export process that has died
    // Builds a mix file name in the form the launch cleanup reads, owned by the given pid on this
    // host.
    auto mixOf = [&](std::int64_t pid) {
        return tmp / ("tavo-orvanel-mix-" + Uuid::make().text() + ".tavo-orvanel-" +
                      OwnedFiles::text({pid, OwnedFiles::hostID()}) + "-0a1b2c3d.caf");
    };
    const fs::path dead = mixOf(child);
    // The parent of the test process is still running, so its mix must survive.
    const fs::path running = mixOf(::getppid());
    std::ofstream(dead) << "mix";
    std::ofstream(running) << "mix";

    const char* saved = std::getenv("TMPDIR");
    const std::string previous = saved ? saved : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    make();
    model->finishLaunching();
    EXPECT_TRUE(fs::exists(dead)) << "not on the main thread";
    // Runs the background jobs that finishLaunching queued, the cleanup among them.
    runJobs();
    saved ? ::setenv("TMPDIR", previous.c_str(), 1) : ::unsetenv("TMPDIR");
    // Ends the session that finishLaunching began, so its marker does not outlive the test.
    Autosave::endSession();
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(running));
}

}  // namespace
