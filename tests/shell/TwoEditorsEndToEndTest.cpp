// Two real editors on one home folder, the same project open in both: B has
// unsaved work (a file imported) and has autosaved it; A opens the project
// and quits cleanly while B runs; then B is killed. A's quit leaves B's
// session marker and recovery copy alone, and the next launch is told of
// B's crash (it takes B's marker as it begins) with B's copy still there to
// be offered.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/AudioCache.h"
#include "model/AutosaveRecord.h"
#include "model/OwnedFile.h"
#include "model/ProjectFile.h"
#include "model/ProjectJson.h"
#include "tests/shell/EndToEndSupport.h"
#include "tests/shell/ShellTestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

void writeWav(const fs::path& path) {
    std::vector<float> tone(48000);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * static_cast<float>((i / 60) % 2) - 0.25f;
    const std::vector<std::uint8_t> bytes = AudioCache::wavData(tone, 48000).value();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The first record of `project` in `folder` (written by another editor), or
// nothing once `process` has ended or the guard has passed.
fs::path awaitRecord(const fs::path& folder, const Project& project, QProcess& process) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (std::chrono::steady_clock::now() < guard && process.state() != QProcess::NotRunning) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(project.id.text() + ".") && name.ends_with(".autosave")) return entry.path();
        }
        process.waitForFinished(100);
    }
    return {};
}

TEST(EndToEnd, AnEditorThatQuitsLeavesAnotherEditorsCrashRecoverable) {
    shelltest::ensureWidgetsApplication();
    ASSERT_TRUE(endtoend::xvfbAvailable()) << "xvfb-run is missing";
    const endtoend::PrivateHome home;
    ASSERT_TRUE(home.isValid());

    Project project = Project::makeNew();
    project.name = "Harbour Film";
    const fs::path file = home.path(QStringLiteral("Harbour Film.orvanel"));
    ProjectFile::save(project, file);
    const fs::path tone = home.path(QStringLiteral("Tone.wav"));
    writeWav(tone);
    const fs::path autosave = fs::path(home.supportFolder().toStdString()) / "Autosave";

    // B opens the project and imports the sound: unsaved work, autosaved at
    // its first tick; it is held open until killed.
    const std::unique_ptr<QProcess> b =
        endtoend::startUnderXvfb(home, QStringLiteral(ORV_EXECUTABLE),
                                 {QString::fromStdString(file.string()), QString::fromStdString(tone.string())},
                                 {QStringLiteral("--hold"), QStringLiteral("240")}, 300);
    const fs::path record = awaitRecord(autosave, project, *b);
    ASSERT_FALSE(record.empty()) << endtoend::finishRun(*b).errors.toStdString();
    const std::string owner = record.stem().string().substr(project.id.text().size() + 1);
    const std::optional<OwnedFiles::Owner> editorB = OwnedFiles::parse(owner);
    ASSERT_TRUE(editorB) << record;
    // However the test ends, B does not outlive it.
    struct Crash {
        pid_t pid;
        QProcess& run;
        void now() {
            if (pid > 0) ::kill(pid, SIGKILL);
            pid = 0;
            endtoend::finishRun(run);
        }
        ~Crash() { now(); }
    } crashB{static_cast<pid_t>(editorB->pid), *b};
    const fs::path markerB = autosave / ("session-" + owner + ".lock");
    EXPECT_TRUE(fs::exists(markerB));

    // A opens the same project (the recent documents list is written again
    // once it has) and quits cleanly while B runs.
    QFile::remove(home.recentList());
    const endtoend::Run a = endtoend::runUnderXvfb(home, QStringLiteral(ORV_EXECUTABLE),
                                                   {QString::fromStdString(file.string())},
                                                   {QStringLiteral("--after"), home.recentList()});
    EXPECT_EQ(a.exitCode, 0) << a.output.toStdString() << a.errors.toStdString();
    EXPECT_TRUE(fs::exists(markerB)) << "A's quit ended B's session";
    EXPECT_TRUE(fs::exists(record)) << "A's quit deleted B's recovery copy";

    // B crashes.
    crashB.now();

    // The next launch takes B's marker as the sign of a crash; B's work waits to be recovered.
    // The recovery sheet it offers is window-modal, so a close request that
    // came while it showed would be refused: the sheet is closed first.
    const endtoend::Run next = endtoend::runUnderXvfb(
        home, QStringLiteral(ORV_EXECUTABLE), {},
        {QStringLiteral("--gone"), QString::fromStdString(markerB.string()), QStringLiteral("--dismiss"),
         QStringLiteral("Recover Unsaved Work")});
    EXPECT_EQ(next.exitCode, 0) << next.output.toStdString() << next.errors.toStdString();
    ASSERT_TRUE(fs::exists(record));
    std::ifstream in(record, std::ios::binary);
    const AutosaveRecord recovered =
        json::decodeText<AutosaveRecord>(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_EQ(recovered.project.id, project.id);
    ASSERT_EQ(recovered.project.media.size(), 1u);
    EXPECT_EQ(recovered.project.media[0].path, tone.string());
    EXPECT_EQ(recovered.originalPath, file.string());
}

}  // namespace
}  // namespace orv
