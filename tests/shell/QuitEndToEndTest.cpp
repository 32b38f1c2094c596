// The real executable under Xvfb, closed as soon as it has opened a project
// whose ten-minute movie and sound track are still being read: posters,
// waveform peaks and track stems are under way in the background, and each
// run starts with an empty support folder, so nothing is cached yet. Every
// run must end by itself (the X driver kills one that has not ended within
// its limit, which fails the run). The time from the close to the end is
// printed for each run; it is measured, not asserted. ORV_QUIT_PROGRAM names
// another build of the editor to run instead (the optimised one, to measure).
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/AudioCache.h"
#include "model/ProjectFile.h"
#include "tests/shell/EndToEndSupport.h"
#include "tests/shell/ShellTestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

constexpr int runs = 20;
constexpr int runsAtOnce = 4;
constexpr int driverSeconds = 120;  // from start to end of one run, a hang included
constexpr int movieSeconds = 600;

// A 320 × 180 movie of `seconds` at one frame a second (cheap to write,
// long to read) with a tone in 16-bit PCM.
MediaItem longMovie(const fs::path& file, int seconds) {
    Synthetic::VideoSpec spec;
    spec.width = 320;
    spec.height = 180;
    spec.fps = 1;
    spec.frames = seconds;
    Synthetic::movie(spec, file, true);
    MediaItem item;
    item.name = file.filename().string();
    item.path = file.string();
    item.kind = MediaKind::video;
    item.duration = seconds;
    item.width = 320;
    item.height = 180;
    item.hasVideo = item.hasAudio = true;
    return item;
}

MediaItem longSound(const fs::path& file, int seconds) {
    std::vector<float> tone(static_cast<std::size_t>(seconds) * 48000);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * static_cast<float>((i / 60) % 2) - 0.25f;
    const std::vector<std::uint8_t> bytes = AudioCache::wavData(tone, 48000).value();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    MediaItem item;
    item.name = file.filename().string();
    item.path = file.string();
    item.kind = MediaKind::audio;
    item.duration = seconds;
    item.hasAudio = true;
    return item;
}

// The whole item as a clip of a sequence at `rate`.
Clip wholeClip(const MediaItem& item, const FrameRate& rate) {
    Clip clip;
    clip.source = ClipSource::media(item.id);
    clip.name = item.name;
    clip.start = 0;
    clip.sourceLimit = Project::sourceLimit(item, rate);
    clip.duration = *clip.sourceLimit;
    return clip;
}

QString program() {
    const QString named = qEnvironmentVariable("ORV_QUIT_PROGRAM");
    return named.isEmpty() ? QStringLiteral(ORV_EXECUTABLE) : named;
}

struct Closed {
    endtoend::Run run;
    double closeToEndSeconds = -1;  // from "asked to close" to "ended"; -1 when either was not seen
};

// Starts the run and reads the driver's lines as they come, timing the close.
class TimedRun {
public:
    explicit TimedRun(const QString& project)
        : process_(endtoend::startUnderXvfb(home_, program(), {project},
                                            {QStringLiteral("--after"), home_.recentList()}, driverSeconds)) {}

    // Reads what has arrived; true once the run has ended.
    bool poll() {
        process_->waitForReadyRead(10);
        output_ += QString::fromUtf8(process_->readAllStandardOutput());
        if (!asked_.isValid() && output_.contains(QStringLiteral("asked to close"))) asked_.start();
        if (asked_.isValid() && seconds_ < 0 && output_.contains(QStringLiteral("ended:")))
            seconds_ = static_cast<double>(asked_.elapsed()) / 1000;
        return process_->state() == QProcess::NotRunning;
    }

    Closed finish() {
        Closed closed;
        closed.run = endtoend::finishRun(*process_, driverSeconds);
        closed.run.output.prepend(output_);
        closed.closeToEndSeconds = seconds_;
        if (seconds_ < 0 && asked_.isValid() && closed.run.output.contains(QStringLiteral("ended:")))
            closed.closeToEndSeconds = static_cast<double>(asked_.elapsed()) / 1000;
        return closed;
    }

private:
    endtoend::PrivateHome home_;  // each run's own: an empty support folder, nothing cached
    std::unique_ptr<QProcess> process_;
    QString output_;
    QElapsedTimer asked_;
    double seconds_ = -1;
};

TEST(EndToEnd, ClosingAtOnceWhileAProjectIsStillBeingReadEndsTheProcessEveryTime) {
    shelltest::ensureWidgetsApplication();  // the test movie's picture is drawn with Qt
    ASSERT_TRUE(endtoend::xvfbAvailable()) << "xvfb-run is missing";
    const endtoend::PrivateHome media;
    ASSERT_TRUE(media.isValid());

    Project project = Project::makeNew();
    project.name = "Long Take";
    project.media.push_back(longMovie(media.path(QStringLiteral("Long Take.mov")), movieSeconds));
    project.media.push_back(longSound(media.path(QStringLiteral("Narration.wav")), movieSeconds));
    OrvSequence& sequence = project.active();
    sequence.video[0].clips.push_back(wholeClip(project.media[0], sequence.rate));
    sequence.audio[0].clips.push_back(wholeClip(project.media[0], sequence.rate));
    sequence.audio[1].clips.push_back(wholeClip(project.media[1], sequence.rate));
    const fs::path file = media.path(QStringLiteral("Long Take.orvanel"));
    ProjectFile::save(project, file);

    int ended = 0;
    double slowest = 0;
    for (int first = 0; first < runs; first += runsAtOnce) {
        std::vector<std::unique_ptr<TimedRun>> batch;
        for (int i = first; i < std::min(runs, first + runsAtOnce); ++i)
            batch.push_back(std::make_unique<TimedRun>(QString::fromStdString(file.string())));
        for (bool allEnded = false; !allEnded;) {
            allEnded = true;
            for (const auto& run : batch) allEnded = run->poll() && allEnded;
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const Closed closed = batch[i]->finish();
            const int number = first + static_cast<int>(i) + 1;
            EXPECT_EQ(closed.run.exitCode, 0) << "run " << number << ": 93 is a process that never ended\n"
                                              << closed.run.output.toStdString() << closed.run.errors.toStdString();
            EXPECT_TRUE(closed.run.output.contains(QStringLiteral("asked to close"))) << closed.run.output.toStdString();
            if (closed.run.exitCode == 0 && closed.run.output.contains(QStringLiteral("ended: 0"))) ++ended;
            slowest = std::max(slowest, closed.closeToEndSeconds);
            std::printf("run %d: ended %.2f s after the close (exit %d)\n", number, closed.closeToEndSeconds,
                        closed.run.exitCode);
        }
    }
    std::printf("%d of %d runs ended; the slowest %.2f s after its close\n", ended, runs, slowest);
    EXPECT_EQ(ended, runs);
}

}  // namespace
}  // namespace orv
