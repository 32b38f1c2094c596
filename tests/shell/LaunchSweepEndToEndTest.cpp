// The real executable under Xvfb cleans up after runs that were killed: at
// launch, in the background, it removes the files a dead process was writing
// aside (an export's mix in the temporary folder, a half-decoded sound in
// "Audio Cache", a half-written stem in "Mix Cache", a half-made proxy), and
// keeps the same files of a process that still runs, and whatever a link in
// the support folder leads to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "model/OwnedFile.h"
#include "model/Uuid.h"
#include "tests/shell/EndToEndSupport.h"
#include "tests/shell/ShellTestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// A process id that no process has any more.
std::int64_t goneProcess() {
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    EXPECT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    EXPECT_TRUE(gone.waitForFinished());
    return pid;
}

// The files a run with process `pid` on this machine writes aside, each in its folder.
std::vector<fs::path> filesWrittenAsideBy(std::int64_t pid, const fs::path& tmp, const fs::path& support) {
    const std::string owner = ".tavo-orvanel-" + OwnedFiles::text({pid, OwnedFiles::hostID()}) + "-0a1b2c3d";
    return {
        tmp / ("tavo-orvanel-mix-" + Uuid::make().text() + owner + ".caf"),
        support / "Audio Cache" / (".0123456789abcdef.f32" + owner + ".part"),
        support / "Mix Cache" / (".fedcba9876543210.caf" + owner + ".part"),
        support / "Proxies" / (Uuid::make().text() + "-proxy" + owner + ".part.mov"),
    };
}

TEST(EndToEnd, LaunchRemovesWhatKilledRunsLeftAndKeepsWhatRunningOnesWrite) {
    shelltest::ensureWidgetsApplication();
    ASSERT_TRUE(endtoend::xvfbAvailable()) << "xvfb-run is missing";
    const endtoend::PrivateHome home;
    ASSERT_TRUE(home.isValid());
    const fs::path tmp = home.tmp.toStdString(), support = home.supportFolder().toStdString();

    const std::int64_t dead = goneProcess();
    const std::vector<fs::path> killed = filesWrittenAsideBy(dead, tmp, support);
    const std::vector<fs::path> running = filesWrittenAsideBy(::getpid(), tmp, support);  // this test runs on
    for (const auto& files : {killed, running})
        for (const fs::path& file : files) {
            fs::create_directories(file.parent_path());
            std::ofstream(file) << "half written";
        }

    // A link in the support folder to a folder elsewhere holding a file a killed run named.
    const fs::path outside = home.path(QStringLiteral("Outside"));
    const fs::path outsideFile =
        outside / ("notes.tavo-orvanel-" + OwnedFiles::text({dead, OwnedFiles::hostID()}) + "-00000000.part");
    fs::create_directories(outside);
    std::ofstream(outsideFile) << "the user's own";
    fs::create_directory_symlink(outside, support / "Elsewhere");

    // The window is closed once every killed run's file has gone (or the
    // driver gives up) and two seconds more, by when the background removal
    // has finished its pass.
    QStringList waits;
    for (const fs::path& file : killed) waits << QStringLiteral("--gone") << QString::fromStdString(file.string());
    waits << QStringLiteral("--hold") << QStringLiteral("2");
    const endtoend::Run run = endtoend::runUnderXvfb(home, QStringLiteral(ORV_EXECUTABLE), {}, waits, 90);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString() << run.errors.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("ended: 0"))) << run.output.toStdString();
    for (const fs::path& file : killed) EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : running) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(outsideFile)) << "followed the link " << support / "Elsewhere";
}

}  // namespace
}  // namespace orv
