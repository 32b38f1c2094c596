/*
 * Measures playback of a heavy synthetic timeline. run makes or reuses two 4K synthetic movies and
 * probes each one. It makes a fresh 1080p proxy for each and gives it a stable per-clip name. It
 * then builds the measurement project on both items and plays it twice, first from the proxies and
 * then from the originals. measure turns a local event loop on the main thread and polls a video
 * output attached to the player item, counting each newer frame it can copy. The renderer's shared
 * counters are zeroed under their lock before play and read under it afterwards.
 */
#include "tools/modes/OrvPerf.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "engine/CompositionBuilder.h"
#include "engine/RenderContext.h"
#include "engine/delivery/MediaProbe.h"
#include "engine/delivery/ProxyMaker.h"
#include "model/AppFolders.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "tools/media/ExportCheck.h"
#include "tools/media/Synthetic.h"
#include "tools/modes/ToolOutput.h"

namespace orv::OrvPerf {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Frames are counted against 30 per second, the sequence's 30/1 rate. droppedFrames uses it for
// the expected count and resultLine for the percentage.
constexpr double countedFPS = 30;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Lets timers, posted completions and the player's observers run on the main thread for a while.
void turnEventLoop(double seconds) {
    // The delay is at least 1 ms, so even a zero or tiny wait still quits the loop. For 1/120 s,
    // lround(8.33) gives an 8 ms wait.
    QEventLoop loop;
    QTimer::singleShot(std::max(1, static_cast<int>(std::lround(seconds * 1000))), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec();
}

std::int64_t lengthFrames(const MediaItem& item) {
    // Whole frames at 30 fps, truncated. The small addition keeps a product just under a whole
    // number from losing a frame: a duration stored as 9.99999999999 s gives 299.9999999997, which
    // becomes 300 rather than 299.
    return static_cast<std::int64_t>(item.duration * countedFPS + 0.000001);
}

// The clip's source is bounded by the item's full length in frames. Position and length come from
// the caller.
Clip mediaClip(const MediaItem& item, std::string name, std::int64_t start, std::int64_t duration) {
    Clip clip;
    clip.source = ClipSource::media(item.id);
    clip.name = std::move(name);
    clip.start = start;
    clip.duration = duration;
    clip.sourceLimit = lengthFrames(item);
    return clip;
}

}  // namespace

// The new name sits in the folder of `made`, not of the clip. For example, ".../Proxies/abc.mov"
// for ".../synthetic-4k-1.mp4" becomes ".../Proxies/synthetic-4k-1-proxy.mov".
// std::filesystem::rename replaces a file already there.
std::string replaceProxy(const std::string& made, const fs::path& clip) {
    const fs::path proxy = fs::path(made).parent_path() / (clip.stem().string() + "-proxy.mov");
    fs::rename(made, proxy);
    return proxy.string();
}

std::string machineModel(const std::vector<fs::path>& sources) {
    for (const fs::path& source : sources) {
        std::ifstream file(source, std::ios::binary);
        if (!file) continue;
        // Reads the whole file as a stream, because sysfs and procfs files report no useful size.
        std::string value((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (value.size() < 2) continue;
        // The device tree's model ends in a zero byte, and everything from it on is cut. When
        // there is no zero byte, npos keeps the whole value.
        value = value.substr(0, value.find('\0'));
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
        // A source holding only blanks, such as "\n", falls through to the next source.
        if (!value.empty()) return value;
    }
    return "this computer";
}

std::string machineModel() {
    return machineModel({"/sys/devices/virtual/dmi/id/product_name", "/proc/device-tree/model"});
}

Project project(const MediaItem& clip1, const MediaItem& clip2) {
    OrvSequence seq;  // V1, V2 and the empty A1, A2
    seq.name = "Perf";
    seq.width = 1920;
    seq.height = 1080;
    seq.rate = FrameRate{30, 1};
    seq.sampleRate = 48000;
    // Adds a third video track, so the indices 0 to 2 used below all exist.
    seq.video.push_back(Track::make(TrackKind::video, "V3"));

    // A fills frames 0 to 299 and B fills 300 to 599, so the sequence is 600 frames, 20 s at 30
    // fps.
    Clip a = mediaClip(clip1, "A", 0, 300);
    Clip b = mediaClip(clip2, "B", 300, 300);
    {
        ColorGrade& grade = b.grade.edit();
        grade.saturation = 1.2;
        grade.gain = ColorWheel{0.1, 0.1, 0.05};
    }
    // A 30-frame (one second) crossfade into B at its start, frame 300.
    b.transitionIn = Transition{TransitionKind::crossfade, 30, RGBA{0, 0, 0, 1}, Direction::left};
    seq.video[0].clips = {a, b};

    TitleSpec lowerThird;
    lowerThird.style = TitleStyle::lowerThird;
    lowerThird.text = "Measuring";
    lowerThird.subtitle = "1080p proxies";
    lowerThird.fontName = "Helvetica Neue";
    lowerThird.size = 96;
    lowerThird.color = RGBA{1, 1, 1, 1};
    lowerThird.barColor = RGBA{0.05, 0.35, 0.85, 0.85};
    lowerThird.showBar = true;
    lowerThird.shadow = true;
    lowerThird.fadeFrames = 12;
    Clip title;
    title.source = ClipSource::title(lowerThird);
    title.name = "LT";
    // The lower third runs on V2 from frame 60 for 200 frames, to frame 259, fading over 12 frames
    // at its ends.
    title.start = 60;
    title.duration = 200;
    seq.video[1].clips = {title};

    // The picture in picture plays clip 2 again on V3 from frame 420 to 569, over B, at 0.32
    // scale.
    Clip pip = mediaClip(clip2, "PiP", 420, 150);
    pip.transform.x = 576;
    pip.transform.y = 302.4;
    pip.transform.scale = 0.32;
    pip.transform.rotation = 0;
    pip.transform.opacity = 1;
    seq.video[2].clips = {pip};

    Project p;
    p.format = std::string(projectFormatTag);
    p.id = Uuid::make();
    p.name = "Perf";
    p.media = {clip1, clip2};
    p.activeSequenceID = seq.id;
    p.sequences = {std::move(seq)};
    p.bins = {"Media"};
    p.created = Date::now();
    return p;
}

// Gives the share of the counted rate. For example, 29.9 fps becomes 29.9 / 30 × 100 = 99.7%.
QString resultLine(const QString& label, const Result& result) {
    return tooloutput::format(
        "%s: %.1f of 30 frames per second shown (%.1f%%), %lld frames late/dropped, compositor %.1f ms per frame on average",
        label.toUtf8().constData(), result.fps, result.fps / countedFPS * 100, static_cast<long long>(result.dropped),
        result.ms);
}

// For example, 20 s of media should show 600 frames. With 590 shown that gives 10; the player's 3
// leaves 10, but its 15 gives 15. The result is never negative.
std::int64_t droppedFrames(double mediaSeconds, std::int64_t shown, std::int64_t playerDropped) {
    std::int64_t dropped = std::max<std::int64_t>(static_cast<std::int64_t>(mediaSeconds * countedFPS) - shown, 0);
    if (playerDropped >= 1) dropped = std::max(playerDropped, dropped);
    return dropped;
}

Result measure(const Project& project, bool proxies, double seconds) {
    tooloutput::print(QStringLiteral("  building the timeline (%1)…").arg(proxies ? "proxies" : "originals"), true);
    BuildOptions options;
    options.useProxies = proxies;
    options.reframe = Reframe::fit;
    options.audio = false;
    // The build has no audio, and the player below is silent to match.
    const CompositionBuild build = CompositionBuilder::build(project, project.active(), options);
    tooloutput::print(QStringLiteral("  playing %1 s…").arg(static_cast<long long>(seconds)), true);

    const std::shared_ptr<media::PlayerItem> item = media::PlayerItem::make(build.composition, build.videoComposition);
    const auto output = std::make_shared<media::PlayerItemVideoOutput>();
    item->addOutput(output);
    media::PlayerOptions playerOptions;
    playerOptions.silent = true;  // the build has no sound
    media::Player player(playerOptions);
    player.replaceCurrentItem(item);

    const Clock::time_point waitStart = Clock::now();
    while (item->status() != media::PlayerItemStatus::readyToPlay && secondsSince(waitStart) < 10) turnEventLoop(0.02);

    {
        // The counters are shared with the renderer and guarded by statLock. Zeroing them here
        // makes the average cover only this playback.
        const std::lock_guard<std::mutex> hold(FrameRenderer::statLock());
        FrameRenderer::framesRendered() = 0;
        FrameRenderer::renderSeconds() = 0;
    }

    player.play();
    const Clock::time_point start = Clock::now();
    std::int64_t shown = 0;
    std::optional<media::MediaTime> lastCounted;
    media::MediaTime current = media::MediaTime::zero();
    while (secondsSince(start) < seconds) {
        turnEventLoop(1.0 / 120.0);
        // Maps the output's current host time to item time. A frame is counted only when it is
        // new, copies successfully and is strictly later than the last counted time, so a repeated
        // or earlier time is never counted twice.
        const media::MediaTime time = output->itemTimeForHostTime(output->currentHostTime());
        if (!time.isValid() || !time.isNumeric()) continue;
        current = time;
        if (output->hasNewPixelBufferForItemTime(time) && output->copyPixelBufferForItemTime(time) &&
            (!lastCounted || time > *lastCounted)) {
            ++shown;
            lastCounted = time;
        }
    }
    player.pause();

    // The rate divides by the media time reached rather than by wall time. The 0.001 s floor
    // avoids dividing by zero when playback never advanced.
    double mediaSeconds = current.seconds();
    if (!std::isfinite(mediaSeconds) || mediaSeconds < 0.001) mediaSeconds = 0.001;
    const std::int64_t dropped = droppedFrames(mediaSeconds, shown, item->droppedVideoFrameCount());
    double ms = 0;
    {
        const std::lock_guard<std::mutex> hold(FrameRenderer::statLock());
        // Stays 0 when nothing was rendered, rather than dividing by zero.
        if (FrameRenderer::framesRendered() >= 1)
            ms = FrameRenderer::renderSeconds() / static_cast<double>(FrameRenderer::framesRendered()) * 1000;
    }
    // For example, 594 frames shown over 19.9 s of media gives 29.85 fps.
    return Result{static_cast<double>(shown) / mediaSeconds, dropped, ms};
}

// The timeline line and both measurements.
void measureAll(const Project& perf) {
    const OrvSequence& seq = perf.active();
    std::size_t videoClips = 0;
    for (const Track& track : seq.video) videoClips += track.clips.size();
    tooloutput::print(QStringLiteral("timeline: %1 frames, %2 video clips")
                          .arg(static_cast<long long>(seq.duration()))
                          .arg(static_cast<unsigned long long>(videoClips)),
                      true);

    // Proxies are measured first, then originals, each for 20 s on the same project.
    tooloutput::print(resultLine(QStringLiteral("1080p PROXIES "), measure(perf, true, 20.0)), true);
    tooloutput::print(resultLine(QStringLiteral("4K ORIGINALS "), measure(perf, false, 20.0)), true);
}

int run(const fs::path& folder) {
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    // Set before anything creates caches or proxies, so they land under folder/Support.
    AppFolders::baseOverride() = folder / "Support";
    fs::create_directories(folder / "Support", ignored);
    // Line-buffered stdout makes each progress line appear at once, even when piped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    tooloutput::print(QStringLiteral("TAVO Orvanel playback measurement — %1 — %2")
                          .arg(QString::fromStdString(machineModel()),
                               QDateTime::currentDateTimeUtc().toString(Qt::ISODate)));
    std::vector<MediaItem> clips;
    try {
        for (int i = 1; i <= 2; ++i) {
            const std::string name = "synthetic-4k-" + std::to_string(i) + ".mp4";
            const fs::path file = folder / name;
            // An existing movie is reused without being checked.
            if (!fs::exists(file)) {
                const Clock::time_point made = Clock::now();
                Synthetic::keptMovie(Synthetic::measurementClip4K(i), file, true);
                tooloutput::print(tooloutput::format("made %s (10 s 4K) in %.1f s", name.c_str(), secondsSince(made)));
            }
            MediaItem item = MediaProbe::probe(file.string());
            const Clock::time_point proxyStart = Clock::now();
            // A new proxy is made and timed on every run. The rename keeps one proxy file per
            // clip.
            item.proxyPath = replaceProxy(ProxyMaker::make(item), file);
            const ExportCheck proxy = ExportCheck::inspect(*item.proxyPath);
            const double took = secondsSince(proxyStart);
            // The speed is 10 s of media over the time taken; for example, 4 s gives 2.5×. The
            // 0.01 floor avoids dividing by zero.
            tooloutput::print(tooloutput::format("proxy for %s: %lldx%lld in %.1f s (%.1f× real time)", item.name.c_str(),
                                                 static_cast<long long>(proxy.width), static_cast<long long>(proxy.height),
                                                 took, 10.0 / std::max(secondsSince(proxyStart), 0.01)));
            clips.push_back(std::move(item));
        }
    } catch (const std::exception& error) {
        // Any failure while making, probing or proxying ends the run before any playback is
        // measured.
        tooloutput::print(QStringLiteral("Measurement failed: %1").arg(QString::fromUtf8(error.what())));
        return 1;
    }

    try {
        // Both items exist here, because the loop above completed without throwing.
        measureAll(project(clips[0], clips[1]));
    } catch (const std::exception& error) {
        tooloutput::print(QStringLiteral("Measurement failed: %1").arg(QString::fromUtf8(error.what())));
        return 1;
    }
    return 0;
}


}  // namespace orv::OrvPerf
