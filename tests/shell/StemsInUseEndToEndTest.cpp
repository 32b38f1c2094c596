// Two real editors on one home folder under Xvfb. The first opens a project
// with sound and plays it from its track's stem in "Mix Cache"; the stem is
// then made the least recently used file of a cache that is over its
// budget (filled with an earlier run's files, which take no room on the
// disk). A second editor launched meanwhile trims the cache at its launch:
// the earlier run's files go, the stem the first editor holds stays.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <QFile>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/AudioCache.h"
#include "model/ProjectFile.h"
#include "tests/shell/EndToEndSupport.h"
#include "tests/shell/ShellTestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

void writeWav(const fs::path& path, double seconds) {
    std::vector<float> tone(static_cast<std::size_t>(seconds * 48000));
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * static_cast<float>((i / 60) % 2) - 0.25f;
    const std::vector<std::uint8_t> bytes = AudioCache::wavData(tone, 48000).value();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void lastUsedAgo(const fs::path& path, time_t secondsAgo) {
    const timespec when{::time(nullptr) - secondsAgo, 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The first stem to appear in `folder` while `process` runs (nothing after four minutes).
std::optional<fs::path> awaitStem(const fs::path& folder, QProcess& process) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (std::chrono::steady_clock::now() < guard && process.state() != QProcess::NotRunning) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            if (name.size() == 20 && name.ends_with(".caf") && !name.starts_with(".")) return entry.path();
        }
        process.waitForFinished(100);
    }
    return std::nullopt;
}

TEST(EndToEnd, AnotherEditorsLaunchTrimLeavesTheStemsThisOnePlays) {
    shelltest::ensureWidgetsApplication();
    ASSERT_TRUE(endtoend::xvfbAvailable()) << "xvfb-run is missing";
    const endtoend::PrivateHome home;
    ASSERT_TRUE(home.isValid());

    const fs::path tone = home.path(QStringLiteral("Tone.wav"));
    writeWav(tone, 2);
    Project project = Project::makeNew();
    project.name = "Harbour Film";
    MediaItem item;
    item.name = "Tone.wav";
    item.path = tone.string();
    item.kind = MediaKind::audio;
    item.duration = 2;
    item.hasAudio = true;
    project.media.push_back(item);
    Clip clip;
    clip.source = ClipSource::media(item.id);
    clip.name = item.name;
    clip.duration = 60;
    clip.sourceLimit = 60;
    project.active().audio[0].clips.push_back(clip);
    const fs::path file = home.path(QStringLiteral("Harbour Film.orvanel"));
    ProjectFile::save(project, file);

    // The first editor plays the project until the test removes `playing`.
    const fs::path playing = home.path(QStringLiteral("playing"));
    std::ofstream(playing) << "first editor playing";
    const std::unique_ptr<QProcess> first = endtoend::startUnderXvfb(
        home, QStringLiteral(ORV_EXECUTABLE), {QString::fromStdString(file.string())},
        {QStringLiteral("--gone"), QString::fromStdString(playing.string())}, 300);
    struct Stop {
        fs::path playing;
        QProcess& run;
        ~Stop() {
            std::error_code ignored;
            fs::remove(playing, ignored);
            endtoend::finishRun(run, 300);
        }
    } stopFirst{playing, *first};
    const fs::path mixCache = fs::path(home.supportFolder().toStdString()) / "Mix Cache";
    const std::optional<fs::path> stem = awaitStem(mixCache, *first);
    ASSERT_TRUE(stem) << endtoend::finishRun(*first).errors.toStdString();

    // Over the 2 GiB budget: three earlier runs' gigabytes, and the stem the
    // least recently used of all. The trim reaches past it.
    lastUsedAgo(*stem, 3600);
    std::vector<fs::path> earlier;
    for (int i = 0; i < 3; ++i) {
        earlier.push_back(mixCache / ("00000000000000a" + std::to_string(i) + ".caf"));
        std::ofstream(earlier.back()).put('x');
        fs::resize_file(earlier.back(), std::uint64_t{1} << 30);
        lastUsedAgo(earlier.back(), 1800 - 600 * i);
    }

    // The second editor closes once its trim has removed the second of them.
    const endtoend::Run second = endtoend::runUnderXvfb(
        home, QStringLiteral(ORV_EXECUTABLE), {}, {QStringLiteral("--gone"), QString::fromStdString(earlier[1].string())}, 90);
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString() << second.errors.toStdString();
    EXPECT_FALSE(fs::exists(earlier[0]));
    EXPECT_FALSE(fs::exists(earlier[1]));
    EXPECT_TRUE(fs::exists(earlier[2])) << "within the budget once two had gone";
    EXPECT_TRUE(fs::exists(*stem)) << "the other editor's trim removed a stem this one plays";
    EXPECT_EQ(first->state(), QProcess::Running);
}

}  // namespace
}  // namespace orv
