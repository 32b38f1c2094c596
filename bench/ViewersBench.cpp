// The Program viewer playing the playback measurement's heavy timeline (600
// frames at 30/1 over two 1080p files standing as proxies: two full-frame
// layers, a graded clip with a 30-frame crossfade, a lower-third title and a
// picture-in-picture) in a window on screen, for 19 s of real-time play
// through the editor controller, its real build and compositor. Counted:
// pictures the player surface painted per second of media time, frames the
// player reports dropped, and media frames never painted.
//
// Reference, in the same process: the same controller and timeline played
// without a window, its pictures taken by a bare video output sampled 120
// times a second (what the player delivers when nothing draws).
//
// Needs a display:  xvfb-run -a build/release/bench/viewers_bench
//                   xvfb-run -a taskset -c 0,1 build/release/bench/viewers_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSettings>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchSummary.h"
#include "bench/PerfTimeline.h"
#include "editor/EditorModel.h"
#include "model/AppFolders.h"
#include "views/viewers/PlayerView.h"
#include "views/viewers/ProgramViewer.h"
#include "views/viewers/ViewerScreen.h"
#include "widgets/TAVOSettings.h"
#include "widgets/TAVOThemeRoot.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

constexpr int playMilliseconds = 19'000;  // within the 20 s timeline

const Project* timeline = nullptr;

bool pumpUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void runEventLoop(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

std::unique_ptr<EditorModel> controller() {
    EditorServices services;
    services.playerOptions.silent = true;  // the timeline has no sound; the clock is the host's
    auto model = std::make_unique<EditorModel>(*timeline, services);
    if (!pumpUntil([&] {
            auto item = model->player().currentItem();
            return model->build() && item && item->status() == media::PlayerItemStatus::readyToPlay;
        }, 60'000)) {
        std::fprintf(stderr, "the timeline's build was not installed\n");
        std::exit(1);
    }
    return model;
}

struct Played {
    double fps = 0;           // pictures shown per second of media time
    std::int64_t received = 0;  // pictures handed to the surface (shown or not)
    std::int64_t dropped = 0;  // the player's count
    std::int64_t missed = 0;   // media frames never shown
};

void report(benchmark::State& state, const Played& p) {
    state.counters["fps"] = p.fps;
    state.counters["dropped"] = static_cast<double>(p.dropped);
    state.counters["missed"] = static_cast<double>(p.missed);
    state.counters["received"] = static_cast<double>(p.received);
}

Played account(std::int64_t shown, double mediaSeconds, std::int64_t dropped) {
    Played p;
    mediaSeconds = std::max(mediaSeconds, 0.001);
    p.fps = static_cast<double>(shown) / mediaSeconds;
    p.dropped = dropped;
    p.missed = std::max<std::int64_t>(static_cast<std::int64_t>(mediaSeconds * 30 + 0.5) - shown, 0);
    return p;
}

// With ORV_VIEWERS_GRAB naming a folder: the window in two themes, mid-play.
void grabWhilePlaying(QWidget& window) {
    const QString folder = qEnvironmentVariable("ORV_VIEWERS_GRAB");
    if (folder.isEmpty()) return;
    for (const QString& theme : {QStringLiteral("cobalt-gunmetal"), QStringLiteral("lavender-pearl")}) {
        TAVOSettings::shared().setThemeID(theme);
        window.grab().save(folder + QStringLiteral("/program-playing-") + theme + QStringLiteral(".png"));
    }
    TAVOSettings::shared().setThemeID(TAVOThemes::defaultID);
}

void ProgramViewer_Play(benchmark::State& state) {
    Played played;
    for (auto _ : state) {
        std::unique_ptr<EditorModel> model = controller();
        auto* viewer = new ProgramViewer(*model, true);
        TAVOThemeRoot window(viewer);
        window.resize(960, 640);
        window.show();
        PlayerView* surface = viewer->screen()->surface();
        if (!pumpUntil([&] { return surface->picturesPainted() > 0; }, 20'000)) state.SkipWithError("no picture shown");
        const auto item = model->player().currentItem();
        const std::int64_t painted = surface->picturesPainted();
        const std::int64_t received = surface->picturesReceived();
        const std::int64_t dropped = item->droppedVideoFrameCount();
        const media::MediaTime start = model->player().currentTime();
        model->play(1);
        runEventLoop(playMilliseconds / 2);
        grabWhilePlaying(window);
        runEventLoop(playMilliseconds - playMilliseconds / 2);
        const media::MediaTime end = model->player().currentTime();
        played = account(surface->picturesPainted() - painted, (end - start).seconds(),
                         item->droppedVideoFrameCount() - dropped);
        played.received = surface->picturesReceived() - received;
        model->stop();
    }
    report(state, played);
}

void BarePlayer_Play(benchmark::State& state) {
    Played played;
    for (auto _ : state) {
        std::unique_ptr<EditorModel> model = controller();
        const auto item = model->player().currentItem();
        auto output = std::make_shared<media::PlayerItemVideoOutput>();
        item->addOutput(output);
        const std::int64_t dropped = item->droppedVideoFrameCount();
        const media::MediaTime start = model->player().currentTime();
        model->play(1);
        std::int64_t shown = 0;
        std::optional<media::MediaTime> last;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < playMilliseconds) {
            runEventLoop(8);  // about 120 samples a second
            const media::MediaTime t = output->itemTimeForHostTime(output->currentHostTime());
            if (!t.isNumeric()) continue;
            if (output->copyPixelBufferForItemTime(t) && (!last || t > *last)) {
                ++shown;
                last = t;
            }
        }
        const media::MediaTime end = model->player().currentTime();
        played = account(shown, (end - start).seconds(), item->droppedVideoFrameCount() - dropped);
        played.received = shown;
        model->stop();
    }
    report(state, played);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    char folderPattern[] = "/tmp/orv-viewers-bench-XXXXXX";
    if (!mkdtemp(folderPattern)) return 1;
    const fs::path folder = folderPattern;
    AppFolders::baseOverride() = folder / "Support";
    // The default theme, whatever the user chose; nothing is written to their settings.
    TAVOSettings::shared().setStore(std::make_unique<QSettings>(
        QString::fromStdString((folder / "settings.ini").string()), QSettings::IniFormat));
    std::error_code ignored;
    fs::create_directories(folder / "Support", ignored);
    std::fprintf(stderr, "making test media in %s ...\n", folderPattern);
    const std::string hd1 = benchsupport::makeMovie(folder, "synthetic-1080p-1.mp4", "1920x1080", "16M", 216);
    const std::string hd2 = benchsupport::makeMovie(folder, "synthetic-1080p-2.mp4", "1920x1080", "16M", 36);
    const Project project = benchsupport::perfProject(hd1, hd2, true);
    timeline = &project;
    std::fprintf(stderr, "timeline: %lld frames on %d threads, platform %s\n",
                 static_cast<long long>(project.active().duration()), QThread::idealThreadCount(),
                 qPrintable(QGuiApplication::platformName()));

    benchmark::RegisterBenchmark("ProgramViewer_Play", ProgramViewer_Play)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(false);
    benchmark::RegisterBenchmark("BarePlayer_Play", BarePlayer_Play)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(false);
    benchsupport::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    auto c = [&](const std::string& key) { return benchsupport::median(collector.counters[key]); };
    std::printf("\nSummary (medians; 600-frame timeline from 1080p proxies, %.0f s of real-time play, %d threads):\n",
                playMilliseconds / 1000.0, QThread::idealThreadCount());
    for (const char* name : {"ProgramViewer_Play", "BarePlayer_Play"}) {
        const std::string n = name;
        if (!collector.counters.contains(n + ".fps")) continue;
        const double fps = c(n + ".fps");
        std::printf("  %-18s: %.1f of 30 frames per second shown (%.1f%%), %.0f dropped (player), %.0f never shown\n",
                    name, fps, fps / 30 * 100, c(n + ".dropped"), c(n + ".missed"));
    }
    if (collector.counters.contains("BarePlayer_Play.fps") && c("BarePlayer_Play.fps") > 0)
        std::printf("  viewer / bare player: %.3f\n", c("ProgramViewer_Play.fps") / c("BarePlayer_Play.fps"));
    fs::remove_all(folder, ignored);
    benchmark::Shutdown();
    return 0;
}
