// Project file actions through the controller and the scripted host, with
// real files: save and open, the unsaved-changes question and its three
// answers, quitting, the autosave timer, crash detection at launch and
// recovery from autosave records (a second crash right after one included).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "model/Autosave.h"
#include "model/ProjectFile.h"
#include "tests/editor/DriverTestSupport.h"
#include "tests/model/LeftoversBeside.h"
#include "tests/model/PeerEditor.h"

using namespace orv;
using namespace orv::testing;
namespace fs = std::filesystem;

namespace {

constexpr int saveButton = 0, cancelButton = 1, dontSaveButton = 2;

class EditorFile : public DriverTest {
protected:
    void change(const std::string& name = "Add Marker") {
        model->editSeq(name, false, true, [](OrvSequence& s) { s.markers.push_back(Marker{}); });
    }
    // Lets `seconds` of the timer pass and the autosave writes it asked for run.
    void tick(double seconds = EditorModel::autosaveSeconds) {
        scheduler->advance(seconds);
        autosaveQueue->runAll();
        scheduler->runPosted();
    }
    fs::path record() const { return Autosave::recordPath(model->project().id); }
    fs::path sessionMarker() const { return Autosave::sessionMarkerPath(); }
};

TEST_F(EditorFile, SaveAndOpenRoundTripWithTheDirtyFlag) {
    make();
    const fs::path target = dir / "Reel 1.orvanel";
    change();
    ASSERT_TRUE(model->dirty());

    // The first save asks where, proposing the project's name, and renames the project.
    host->savePanelAnswers.push_back(target);
    ASSERT_TRUE(model->save(false));
    ASSERT_EQ(host->savePanels.size(), 1u);
    EXPECT_EQ(host->savePanels[0].proposedName, "Untitled Project.orvanel");
    EXPECT_EQ(host->savePanels[0].fileTypes.at(0).extensions, std::vector<std::string>{"orvanel"});
    EXPECT_EQ(model->project().name, "Reel 1");
    EXPECT_EQ(model->fileURL(), target);
    EXPECT_FALSE(model->dirty());
    EXPECT_EQ(model->status(), "Saved “Reel 1.orvanel”");
    EXPECT_EQ(host->recentDocuments, std::vector<fs::path>{target});
    EXPECT_EQ(model->history().undo.size(), 1u);  // saving keeps the history

    // Save again goes to the same file without a panel.
    change("Add Marker 2");
    ASSERT_TRUE(model->save(false));
    EXPECT_EQ(host->savePanels.size(), 1u);
    const Project saved = model->project();

    // A second controller opens it: clean, no history, the same project.
    host->savePanelAnswers.clear();
    auto first = std::move(model);
    make(projectWithClip(40));
    change();
    model->setPlayheadValue(12);
    host->questionAnswers.push_back(dontSaveButton);
    host->openPanelAnswers.push_back({target});
    model->openPanel();
    EXPECT_EQ(host->questions.size(), 1u);
    EXPECT_EQ(model->project(), saved);
    EXPECT_EQ(model->fileURL(), target);
    EXPECT_FALSE(model->dirty());
    EXPECT_TRUE(model->history().undo.empty());
    EXPECT_EQ(model->playhead(), 0);
    EXPECT_EQ(model->status(), "Add Marker");  // nothing missing: the status line is left alone
}

TEST_F(EditorFile, SaveAsAlwaysAsksAndAFailedWriteKeepsTheNewNameAndTheDirtyFlag) {
    make();
    change();
    host->savePanelAnswers.push_back(std::nullopt);
    EXPECT_FALSE(model->save(true));
    EXPECT_EQ(model->project().name, "Untitled Project");

    host->savePanelAnswers.push_back(dir / "no such folder" / "Cut 2.orvanel");
    EXPECT_FALSE(model->save(false));
    EXPECT_EQ(alertTitle(), "Could not save");
    EXPECT_EQ(model->project().name, "Cut 2");
    EXPECT_FALSE(model->fileURL());
    EXPECT_TRUE(model->dirty());
}

TEST_F(EditorFile, OpeningWhatIsNotAProjectChangesNothing) {
    make();
    change();
    const Project before = model->project();
    model->open(file("notes.orvanel", "{ not a project"));
    EXPECT_EQ(alertTitle(), "Could not open the project");
    EXPECT_FALSE(model->alert()->message.empty());
    EXPECT_EQ(model->project(), before);
    EXPECT_TRUE(model->dirty());
    EXPECT_EQ(model->history().undo.size(), 1u);
}

TEST_F(EditorFile, OpeningAProjectWithMissingMediaCountsThem) {
    Project project = EditorModel::defaultProject();
    for (const char* name : {"gone-1.mov", "gone-2.wav"}) {
        MediaItem item;
        item.name = name;
        item.path = (dir / name).string();
        item.duration = 1;
        project.media.push_back(item);
    }
    const fs::path target = dir / "Missing.orvanel";
    ProjectFile::save(project, target);
    make();
    model->open(target);
    EXPECT_EQ(model->status(), "2 media file(s) are missing — use Media ▸ Relink");
}

// A save killed mid-way leaves its working file beside the project; opening
// that project removes it and nothing else beside it; saving removes it with
// every other dead writer's file of the folder, as any save does.
TEST_F(EditorFile, OpeningOrSavingAProjectRemovesWhatItsKilledSavesLeftAndNothingElse) {
    make();
    for (const bool opening : {true, false}) {
        const std::string when = opening ? "opened" : "saved";
        const fs::path project = dir / when / "Film.orvanel", elsewhere = dir / (when + " elsewhere");
        fs::create_directories(project.parent_path());
        ProjectFile::save(EditorModel::defaultProject(), project);
        if (!opening) model->open(project);
        const std::vector<test::LeftoverCase> cases = test::plantBeside(project, elsewhere, !opening);
        if (opening) {
            model->open(project);
            EXPECT_EQ(model->fileURL(), project) << model->alert().has_value();
        } else {
            change();
            ASSERT_TRUE(model->save(false));
        }
        test::expectOnlyTheDeadSaveGone(cases, project, elsewhere, when);
    }
}

TEST_F(EditorFile, TheQuestionAsksOnlyAboutUnsavedChanges) {
    make();
    EXPECT_TRUE(model->confirmDiscard());
    EXPECT_TRUE(host->questions.empty());

    change();
    host->questionAnswers.push_back(std::nullopt);  // closed without a button
    EXPECT_FALSE(model->confirmDiscard());
    ASSERT_EQ(host->questions.size(), 1u);
    EXPECT_EQ(host->questions[0].title, "Save changes to “Untitled Project”?");
    EXPECT_EQ(host->questions[0].detail, "Your changes will be lost if you don't save them.");
    EXPECT_EQ(host->questions[0].buttons, (std::vector<std::string>{"Save", "Cancel", "Don't Save"}));

    // "Save" with the save panel cancelled: nothing may be thrown away.
    host->questionAnswers.push_back(saveButton);
    EXPECT_FALSE(model->confirmDiscard());
    EXPECT_EQ(host->savePanels.size(), 1u);
}

TEST_F(EditorFile, QuittingWithUnsavedChangesFollowsTheAnswer) {
    struct Case {
        const char* what;
        int answer;
        bool quits;
        bool written;
    };
    for (const Case& c : {Case{"Save", saveButton, true, true}, Case{"Cancel", cancelButton, false, false},
                          Case{"Don't Save", dontSaveButton, true, false}}) {
        SCOPED_TRACE(c.what);
        make();
        Autosave::beginSession();
        model->startAutosave(EditorModel::autosaveSeconds);
        change();
        tick();
        ASSERT_TRUE(fs::exists(record()));
        ASSERT_TRUE(fs::exists(sessionMarker()));

        const fs::path target = dir / (std::string(c.what) + ".orvanel");
        host->questionAnswers.push_back(c.answer);
        host->savePanelAnswers.push_back(target);
        EXPECT_EQ(model->shouldQuit(), c.quits);
        EXPECT_EQ(fs::exists(target), c.written);
        // A quit that goes ahead leaves neither the record nor the session marker.
        EXPECT_EQ(fs::exists(record()), !c.quits);
        EXPECT_EQ(fs::exists(sessionMarker()), !c.quits);
        EXPECT_EQ(model->dirty(), !c.written);

        Autosave::endSession();
        Autosave::discard(model->project());
        host->savePanelAnswers.clear();
        model.reset();
    }
}

TEST_F(EditorFile, AutosaveWritesADirtyProjectOnEveryTickAndSaysWhenItCannot) {
    make();
    model->startAutosave(EditorModel::autosaveSeconds);
    tick(EditorModel::autosaveSeconds);
    EXPECT_TRUE(Autosave::pending().empty());  // clean: nothing written

    change();
    tick(EditorModel::autosaveSeconds - 1);
    EXPECT_TRUE(Autosave::pending().empty());
    tick(1);
    auto records = Autosave::pending();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].second.project, model->project());
    EXPECT_FALSE(records[0].second.originalPath);
    EXPECT_TRUE(model->dirty());  // autosave never cleans

    // Every tick writes again while dirty, with the project file once there is one.
    host->savePanelAnswers.push_back(dir / "Tick.orvanel");
    ASSERT_TRUE(model->save(false));
    EXPECT_TRUE(Autosave::pending().empty());  // saving discards the record
    change("Add Marker 2");
    tick(EditorModel::autosaveSeconds);
    records = Autosave::pending();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].second.originalPath, (dir / "Tick.orvanel").string());

    // A second start replaces the timer (one write per period, not two).
    model->startAutosave(10);
    fs::remove(record());
    tick(10);
    EXPECT_TRUE(fs::exists(record()));

    // An autosave folder that cannot be made: the status line says so.
    fs::remove_all(AppFolders::sub("Autosave"));
    AppFolders::baseOverride() = file("blocked", "a file where the support folder should be");
    tick(10);
    EXPECT_TRUE(model->status().starts_with("Autosave failed: ")) << model->status();
}

// A tick takes a copy of the project and leaves the writing to the writer's
// queue: the main thread neither encodes nor waits for the disk. A tick while
// the last write has not finished asks for no second one.
TEST_F(EditorFile, AutosaveWritesACopyOffTheMainThreadOneAtATime) {
    make();
    model->startAutosave(EditorModel::autosaveSeconds);
    change();
    const Project ticked = model->project();
    scheduler->advance(EditorModel::autosaveSeconds);
    EXPECT_FALSE(fs::exists(record()));  // not written on this thread
    EXPECT_EQ(autosaveQueue->size(), 1u);
    change("Add Marker 2");
    scheduler->advance(EditorModel::autosaveSeconds);
    EXPECT_EQ(autosaveQueue->size(), 1u);  // the first is still waiting: this tick passes

    autosaveQueue->runAll();
    auto records = Autosave::pending();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].second.project, ticked);  // the project as it was at the tick
    tick();
    records = Autosave::pending();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].second.project, model->project());
}

// A write that has not run when the project is saved (or the editor quits)
// never runs: the record it would leave would outlive the save.
TEST_F(EditorFile, AWriteNotYetRunWhenSavingLeavesNoRecord) {
    make();
    model->startAutosave(EditorModel::autosaveSeconds);
    change();
    scheduler->advance(EditorModel::autosaveSeconds);
    ASSERT_EQ(autosaveQueue->size(), 1u);
    host->savePanelAnswers.push_back(dir / "Saved.orvanel");
    ASSERT_TRUE(model->save(false));
    autosaveQueue->runAll();
    EXPECT_TRUE(Autosave::pending().empty());

    // The next change is written again.
    change("Add Marker 2");
    tick();
    EXPECT_EQ(Autosave::pending().size(), 1u);
}

TEST_F(EditorFile, LaunchAfterACrashAsksForTheRecoverySheetWhenThereAreRecords) {
    struct Case {
        const char* what;
        bool crashed;
        bool records;
        bool sheet;
    };
    for (const Case& c : {Case{"crash with records", true, true, true}, Case{"crash without records", true, false, false},
                          Case{"clean quit with records", false, true, false}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(AppFolders::sub("Autosave"));
        if (c.crashed) {
            fs::create_directories(AppFolders::sub("Autosave"));
            std::ofstream(AppFolders::sub("Autosave") / "session.lock") << "999999";
        }
        if (c.records) {
            ASSERT_FALSE(Autosave::write(projectWithClip(), std::nullopt));
        }
        make();
        EXPECT_EQ(model->finishLaunching(), c.crashed);
        scheduler->advance(EditorModel::recoverySheetDelay - 0.01);
        EXPECT_FALSE(model->sheet());
        scheduler->advance(0.01);
        EXPECT_EQ(model->sheet() == SheetKind::recovery, c.sheet);

        // The autosave timer runs from launch.
        change();
        tick();
        EXPECT_TRUE(fs::exists(record()));
        Autosave::endSession();
        model.reset();
    }
}

// Two editors on one support folder with the same project open and unsaved
// in both: this controller (A) and a second process (B). Whichever order A
// quits and B crashes in, A's quit leaves B's session and record alone, and
// the next launch is told of the crash and offers B's work.
TEST_F(EditorFile, AnotherEditorsCrashIsOfferedAfterThisOneQuits) {
    for (const bool quitFirst : {true, false}) {
        SCOPED_TRACE(quitFirst ? "A quits, then B crashes" : "B crashes, then A quits");
        fs::remove_all(AppFolders::sub("Autosave"));
        make();
        EXPECT_FALSE(model->finishLaunching());
        change();
        tick();
        ASSERT_TRUE(fs::exists(record()));
        Project inB = model->project();
        inB.name = "B's cut";
        test::PeerEditor b({inB});
        ASSERT_TRUE(b.started());

        auto quitA = [&] {
            host->questionAnswers.push_back(dontSaveButton);
            ASSERT_TRUE(model->shouldQuit());
            model.reset();
        };
        if (quitFirst) quitA();
        b.crash();
        if (!quitFirst) quitA();

        make();
        EXPECT_TRUE(model->finishLaunching());
        scheduler->advance(EditorModel::recoverySheetDelay);
        EXPECT_EQ(model->sheet(), SheetKind::recovery);
        const auto pending = Autosave::pending();
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].second.project, inB);
        model->recover(pending[0].first, pending[0].second);
        EXPECT_EQ(model->project(), inB);
        EXPECT_FALSE(fs::exists(pending[0].first));
        EXPECT_TRUE(fs::exists(record()));
        Autosave::endSession();
        Autosave::discard(model->project());
        model.reset();
    }
}

// The sound caches of earlier runs are trimmed to their budget in the
// background at launch, least recently used first.
TEST_F(EditorFile, LaunchTrimsTheSoundCachesInTheBackground) {
    AppFolders::baseOverride() = dir / "Support";
    const auto plant = [](const fs::path& file, std::uint64_t bytes, int hoursAgo) {
        std::ofstream(file).put('x');
        fs::resize_file(file, bytes);  // sparse: it takes no room
        const timespec used{::time(nullptr) - 3600 * hoursAgo, 0};
        const timespec times[2] = {used, used};  // last read and last written
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };
    std::vector<fs::path> older, newer;
    for (const auto& [folder, extension] : {std::pair{"Mix Cache", ".caf"}, std::pair{"Audio Cache", ".f32"}}) {
        older.push_back(AppFolders::sub(folder) / (std::string("00000000000000aa") + extension));
        newer.push_back(AppFolders::sub(folder) / (std::string("00000000000000bb") + extension));
        // Together over 2 GiB; the newer alone within even a nearly full disk's budget.
        plant(older.back(), std::uint64_t{1900} << 20, 2);
        plant(newer.back(), std::uint64_t{300} << 20, 1);
    }
    make();
    model->finishLaunching();
    for (const fs::path& file : older) EXPECT_TRUE(fs::exists(file)) << "not on the main thread";
    runJobs();
    Autosave::endSession();
    for (const fs::path& file : older) EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : newer) EXPECT_TRUE(fs::exists(file)) << file;
}

TEST_F(EditorFile, RecoveryRestoresTheProjectUnsavedAndSurvivesASecondCrash) {
    // The crashed run's project: saved once, then changed.
    Project lost = projectWithClip(60);
    lost.name = "Lost Cut";
    const fs::path projectFile = dir / "Lost Cut.orvanel";
    ASSERT_FALSE(Autosave::write(lost, projectFile.string()));
    auto pending = Autosave::pending();
    ASSERT_EQ(pending.size(), 1u);
    const auto [url, saved] = pending[0];

    make();
    model->setPlayheadValue(7);
    model->recover(url, saved);
    EXPECT_TRUE(host->questions.empty());  // the launch project is clean
    EXPECT_EQ(model->project(), lost);
    EXPECT_EQ(model->fileURL(), projectFile);
    EXPECT_TRUE(model->dirty());
    EXPECT_TRUE(model->history().undo.empty());
    EXPECT_EQ(model->playhead(), 7);  // viewer state stays
    EXPECT_TRUE(model->status().starts_with("Recovered “Lost Cut” from ")) << model->status();

    // Killed again before any tick: the project is still on disk.
    model.reset();
    pending = Autosave::pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].second.project, lost);
    EXPECT_EQ(pending[0].second.originalPath, projectFile.string());

    // After recovery, quitting asks.
    make();
    model->recover(pending[0].first, pending[0].second);
    host->questionAnswers.push_back(cancelButton);
    EXPECT_FALSE(model->shouldQuit());
    EXPECT_EQ(host->questions.size(), 1u);
}

TEST_F(EditorFile, ARecordUnderAnotherNameIsReplacedByTheProjectsOwn) {
    Project lost = projectWithClip(30);
    ASSERT_FALSE(Autosave::write(lost, std::nullopt));
    const fs::path copied = AppFolders::sub("Autosave") / "copied.autosave";
    fs::rename(Autosave::recordPath(lost.id), copied);
    const auto pending = Autosave::pending();
    ASSERT_EQ(pending.size(), 1u);

    make();
    model->recover(pending[0].first, pending[0].second);
    EXPECT_FALSE(fs::exists(copied));
    EXPECT_TRUE(fs::exists(Autosave::recordPath(lost.id)));
}

TEST_F(EditorFile, OnlyAnAbsoluteProjectFilePathBecomesTheFile) {
    for (const char* original : {"Relative.orvanel", "/tmp/not-a-project.txt", "/tmp/x/.orvanel.bak"}) {
        SCOPED_TRACE(original);
        make();
        model->recover(dir / "none.autosave", AutosaveRecord{projectWithClip(), std::string(original), Date{0}});
        EXPECT_FALSE(model->fileURL());
        // Never saved: Save asks where.
        EXPECT_FALSE(model->save(false));
        EXPECT_EQ(host->savePanels.size(), 1u);
        host->savePanels.clear();
        Autosave::discard(model->project());
        model.reset();
    }
}

TEST_F(EditorFile, RecoveringOverUnsavedChangesAsksFirst) {
    make();
    change();
    const Project before = model->project();
    host->questionAnswers.push_back(cancelButton);
    model->recover(dir / "none.autosave", AutosaveRecord{projectWithClip(), std::nullopt, Date{0}});
    EXPECT_EQ(host->questions.size(), 1u);
    EXPECT_EQ(model->project(), before);
    EXPECT_EQ(model->history().undo.size(), 1u);

    host->questionAnswers.push_back(dontSaveButton);
    model->recover(dir / "none.autosave", AutosaveRecord{projectWithClip(5), std::nullopt, Date{0}});
    EXPECT_NE(model->project(), before);
    EXPECT_TRUE(model->history().undo.empty());
}

TEST_F(EditorFile, NewProjectStartsCleanAfterTheQuestion) {
    make();
    change();
    model->setPlayheadValue(20);
    host->questionAnswers.push_back(cancelButton);
    model->newProject();
    EXPECT_EQ(model->playhead(), 20);
    EXPECT_TRUE(model->dirty());

    host->questionAnswers.push_back(dontSaveButton);
    model->newProject();
    EXPECT_EQ(model->project().name, "Untitled Project");
    EXPECT_EQ(model->project().active().duration(), 0);
    EXPECT_FALSE(model->dirty());
    EXPECT_FALSE(model->fileURL());
    EXPECT_TRUE(model->history().undo.empty());
    EXPECT_EQ(model->playhead(), 0);
    EXPECT_TRUE(model->selection().empty());
}

}  // namespace
