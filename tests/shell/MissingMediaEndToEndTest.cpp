// The real executable under Xvfb on a new machine (an empty support folder:
// no waveform, poster or audio cache yet) with a project whose sound file was
// moved away since it was saved: it shows its window, opens the project,
// draws the bin and the timeline while the missing waveform cannot be made
// and the present one is made in the background, and quits cleanly when
// closed. In debug
// builds the stall watchdog runs meanwhile: the main thread never fails to
// answer for more than its threshold.
#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>
#include <fstream>

#include "engine/AudioCache.h"
#include "model/ProjectFile.h"
#include "shell/StallWatchdog.h"
#include "tests/shell/EndToEndSupport.h"
#include "tests/shell/ShellTestSupport.h"

namespace orv {
namespace {

MediaItem sound(const std::filesystem::path& path, double seconds) {
    MediaItem item;
    item.name = path.filename().string();
    item.path = path.string();
    item.kind = MediaKind::audio;
    item.duration = seconds;
    item.hasAudio = true;
    return item;
}

void writeWav(const std::filesystem::path& path, double seconds) {
    std::vector<float> tone(static_cast<std::size_t>(seconds * 48000));
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * static_cast<float>((i / 60) % 2) - 0.25f;
    const std::vector<std::uint8_t> bytes = AudioCache::wavData(tone, 48000).value();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

TEST(EndToEnd, AMovedSoundFileAndAnEmptySupportFolderStillLaunch) {
    shelltest::ensureWidgetsApplication();  // the test movie's picture is drawn with Qt
    ASSERT_TRUE(endtoend::xvfbAvailable()) << "xvfb-run is missing";
    const endtoend::PrivateHome home;
    ASSERT_TRUE(home.isValid());

    // Saved with its sound files beside it; one of them moved away since.
    const std::filesystem::path moved = home.path(QStringLiteral("Interview.wav"));
    const std::filesystem::path music = home.path(QStringLiteral("Music.wav"));
    writeWav(moved, 2);
    writeWav(music, 20);
    Project project = Project::makeNew();
    project.name = "Harbour Film";
    project.media.push_back(sound(moved, 2));
    project.media.push_back(sound(music, 20));
    project.media.push_back(endtoend::smallMovie(home.path(QStringLiteral("Harbour.mp4"))));
    // Both sounds on the timeline too, one after the other.
    for (std::size_t i = 0; i < 2; ++i) {
        Clip clip;
        clip.source = ClipSource::media(project.media[i].id);
        clip.name = project.media[i].name;
        clip.start = static_cast<std::int64_t>(60 * i);
        clip.duration = 60;
        clip.sourceLimit = 60;
        project.active().audio[0].clips.push_back(clip);
    }
    const std::filesystem::path file = home.path(QStringLiteral("Harbour Film.orvanel"));
    ProjectFile::save(project, file);
    std::filesystem::rename(moved, home.path(QStringLiteral("Interview (moved).wav")));
    ASSERT_FALSE(QFile::exists(home.supportFolder()));

    // Held open a few seconds once the project is open: the bin is drawn and
    // the background work (file checks, waveforms, posters) arrives.
    const endtoend::Run run = endtoend::runUnderXvfb(
        home, QStringLiteral(ORV_EXECUTABLE), {QString::fromStdString(file.string())},
        {QStringLiteral("--after"), home.recentList(), QStringLiteral("--hold"), QStringLiteral("4")});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString() << run.errors.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("shown: TAVO Orvanel"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("ended: 0"))) << run.output.toStdString();
    EXPECT_FALSE(run.errors.contains(QLatin1String(StallWatchdog::reportPrefix))) << run.errors.toStdString();
}

}  // namespace
}  // namespace orv
