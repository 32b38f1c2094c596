/*
 * Exercises OrvAppDelegate at launch and quit on the ShellTest fixture, whose scheduler and job
 * queue move only when a test advances or runs them. A leftover session marker holding an ended
 * process's id counts as a crash. After a crash, the recovery sheet opens about 0.6 s later, and
 * only if autosave records exist. Launch also queues removal of partial files left by killed runs,
 * and a started screenshot run lets quit through without a question.
 */
#include <QProcess>
#include <QTest>

#include <fstream>

#include "model/Autosave.h"
#include "model/OwnedFile.h"
#include "shell/MainWindow.h"
#include "shell/OrvAppDelegate.h"
#include "tests/shell/ShellTestSupport.h"

namespace orv {
namespace {

class DelegateTest : public shelltest::ShellTest {
protected:
    // This run's session marker.
    std::filesystem::path marker() { return Autosave::sessionMarkerPath(); }

    // A process id that no process has any more.
    static qint64 goneProcess() {
        // Runs "true" to its end, so the returned id belonged to a process that has exited.
        QProcess gone;
        gone.start(QStringLiteral("true"), {});
        EXPECT_TRUE(gone.waitForStarted());
        const qint64 pid = gone.processId();
        EXPECT_TRUE(gone.waitForFinished());
        return pid;
    }

    // The marker of an earlier run whose process has ended.
    void leaveCrashedSession() {
        // Writes the gone id where the session marker lives, as a crashed run would have left it.
        std::ofstream(AppFolders::sub("Autosave") / "session.lock") << goneProcess();
    }
};

TEST_F(DelegateTest, AfterACrashWithRecordsTheRecoverySheetOpensLater) {
    leaveCrashedSession();
    // The write must report no failure, so a record exists for the sheet to offer.
    ASSERT_FALSE(Autosave::write(EditorModel::defaultProject(), std::nullopt));
    EditorModel& m = makeShared();
    OrvAppDelegate delegate(LaunchPlan{});
    delegate.didFinishLaunching();
    EXPECT_TRUE(delegate.crashedBefore());
    EXPECT_TRUE(std::filesystem::exists(marker()));  // this run's session is open
    // At 0.55 s the sheet is still pending; by 0.65 s in total it is shown.
    scheduler->advance(0.55);
    EXPECT_EQ(m.sheet(), std::nullopt);
    scheduler->advance(0.1);
    EXPECT_EQ(m.sheet(), SheetKind::recovery);
}

TEST_F(DelegateTest, NoSheetWithoutACrashOrWithoutRecords) {
    leaveCrashedSession();
    EditorModel& m = makeShared();
    OrvAppDelegate crashed(LaunchPlan{});
    crashed.didFinishLaunching();
    EXPECT_TRUE(crashed.crashedBefore());
    scheduler->advance(2);
    EXPECT_EQ(m.sheet(), std::nullopt);

    // A clean end before: old records stay on disk, no sheet.
    Autosave::endSession();
    ASSERT_FALSE(Autosave::write(EditorModel::defaultProject(), std::nullopt));
    OrvAppDelegate clean(LaunchPlan{});
    clean.didFinishLaunching();
    EXPECT_FALSE(clean.crashedBefore());
    scheduler->advance(2);
    EXPECT_EQ(m.sheet(), std::nullopt);
}

// The launch removes, in the background, the files written aside by runs
// that were killed; a running process's stay.
TEST_F(DelegateTest, LaunchingRemovesWhatKilledRunsLeftOffTheMainThread) {
    const std::filesystem::path stems = AppFolders::sub("Mix Cache");
    // The name carries the owner's process id and host id; the killed file uses a gone id, the
    // running one this test's parent, which is alive.
    auto stemTemporary = [&](qint64 pid) {
        return stems / (".0123456789abcdef.caf.tavo-orvanel-" + OwnedFiles::text({pid, OwnedFiles::hostID()}) +
                        "-0a1b2c3d.part");
    };
    const std::filesystem::path killed = stemTemporary(goneProcess()), running = stemTemporary(::getppid());
    std::ofstream(killed) << "half a stem";
    std::ofstream(running) << "a stem being written";
    makeShared();
    OrvAppDelegate delegate(LaunchPlan{});
    delegate.didFinishLaunching();
    EXPECT_TRUE(std::filesystem::exists(killed)) << "not on the main thread";
    // The removal happens only when the queued background jobs run.
    jobQueue->runAll();
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(running));
}

TEST_F(DelegateTest, QuitSkipsTheQuestionOnlyInAScreenshotRunThatStarted) {
    makeShared();
    std::vector<QString> outputs;
    const auto starter = [&](const QString& output, const QStringList&) {
        outputs.push_back(output);
        return true;
    };
    // A bare trailing "--screenshot" is a normal editor.
    OrvAppDelegate bare(planLaunch({"orvanel", "--screenshot"}), starter);
    bare.didFinishLaunching();
    EXPECT_FALSE(bare.screenshotStarted());
    EXPECT_TRUE(outputs.empty());

    OrvAppDelegate shot(planLaunch({"orvanel", "--screenshot", "/tmp/out.jpg", "color"}), starter);
    shot.didFinishLaunching();
    EXPECT_TRUE(shot.screenshotStarted());
    EXPECT_EQ(outputs, std::vector<QString>{"/tmp/out.jpg"});
    // Unsaved changes would otherwise bring a question; here quitting is granted without one and
    // the session marker is removed.
    model->setDirty(true);
    EXPECT_TRUE(std::filesystem::exists(marker()));
    EXPECT_TRUE(shot.shouldTerminate());
    EXPECT_TRUE(host->questions.empty());
    EXPECT_FALSE(std::filesystem::exists(marker()));
}

TEST_F(DelegateTest, WithoutAControllerEverythingIsGranted) {
    // With no shared editor model made, quit is granted and opened files are ignored.
    OrvAppDelegate delegate(LaunchPlan{});
    delegate.didFinishLaunching();
    EXPECT_TRUE(delegate.shouldTerminate());
    delegate.openFiles({"/tmp/a.orvanel"});  // dropped
}

}  // namespace
}  // namespace orv
