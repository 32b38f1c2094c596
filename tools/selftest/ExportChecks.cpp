// Exports with the built-in presets, read back from the written files.
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cmath>

#include "engine/delivery/Exporter.h"
#include "engine/delivery/MediaProbe.h"
#include "engine/delivery/RenderQueue.h"
#include "tools/media/ExportCheck.h"
#include "tools/media/Synthetic.h"
#include "tools/selftest/OrvSelfTest.h"

namespace orv::OrvSelfTest {

namespace fs = std::filesystem;

namespace {

// One frame at the 30 fps timelines used here (about 0.0333 s); it serves as the tolerance for
// durations and sync.
constexpr double oneFrame = 1.0 / 30;

// Looks up a built-in preset by id and throws ExportError::cannotStart for an unknown id. Inside
// exportTo that throw becomes a reported error string rather than ending the run.
ExportPreset preset(std::string_view id) {
    if (auto found = ExportPreset::withID(id)) return *found;
    throw ExportError::cannotStart("no built-in preset \"" + std::string(id) + "\"");
}

// Exports and reports the error text, or nothing when the file was written.
std::optional<std::string> exportTo(const Project& project, const OrvSequence& seq, std::string_view presetID,
                                    const fs::path& to) {
    // Every exception is turned into text, so one failed export never stops the group. Callers
    // that drop the result leave the verdict to the inspected file.
    try {
        Exporter::exportSequence(project, seq, preset(presetID), to);
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    } catch (...) {
        return std::string("unknown error");
    }
}

// A sequence with no clips yet, at 30/1 and 48 kHz, so frame counts convert to seconds by dividing
// by 30.
OrvSequence timeline(std::string name, std::int64_t width, std::int64_t height) {
    OrvSequence seq;
    seq.name = std::move(name);
    seq.width = width;
    seq.height = height;
    seq.rate = FrameRate{30, 1};
    seq.sampleRate = 48000;
    return seq;
}

// Turns the main run loop in slices of 0.05 s until `done` or 30 s have passed.
void waitFor(const std::function<bool()>& done) {
    // The loop ends on success or on the deadline alike. A timeout is only noticed when the caller
    // checks the result afterwards.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        // A fresh local event loop per slice lets queued events and timers run even though the
        // application's main loop has not started.
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

}  // namespace

void exports(CTest& t, const fs::path& folder) {
    CTest::header("Export: duration, size, frame rate and A/V sync (read back with FFmpeg)");
    const bool sab = sabotage();

    // 90 frames at 30 fps make a 3 s source. The flash and the beep both sit on frame 45 (1.5 s),
    // and the sound is silent apart from the beep, so each can be found and compared.
    Synthetic::VideoSpec spec;
    spec.width = 640;
    spec.height = 360;
    spec.fps = 30;
    spec.frames = 90;
    spec.label = "CLIP";
    spec.hue = 0.6;
    spec.flashFrames = {45};
    spec.toneHz = std::nullopt;
    spec.toneLevel = 0.25f;
    spec.beepFrames = {45};
    spec.silentExceptBeeps = true;
    spec.codec = media::VideoCodec::h264;
    spec.bitrate = 6000000;
    MediaItem item;
    try {
        // Any failure to make or probe the movie ends the group, because every later check exports
        // clips cut from it.
        item = MediaProbe::probe(Synthetic::movie(spec, folder / "sync.mov", true).string());
    } catch (...) {
        t.fail("synthetic sync movie made");
        return;
    }
    t.check(item.hasVideo && item.hasAudio && item.width == 640 && std::abs(item.duration - 3.0) < 0.05,
            "synthetic sync movie: 640×360, 3 s, picture + sound");

    OrvSequence sync = timeline("Sync", 1280, 720);
    // Turns the probed duration into a frame count: 3.0 s × 30 = 90. The 0.000001 keeps a duration
    // read as 2.99999 from flooring to 89.
    const std::int64_t L = static_cast<std::int64_t>(std::floor(item.duration * 30 + 0.000001));
    const Uuid link = Uuid::make();
    // The same 90 frames go on V1 and A1 at timeline frame 15, sharing one link id. The sequence
    // therefore ends at frame 105 (3.5 s), and source frame 45 lands on timeline frame 60 (2.0 s).
    for (const TrackKind kind : {TrackKind::video, TrackKind::audio}) {
        Clip clip;
        clip.source = ClipSource::media(item.id);
        clip.name = kind == TrackKind::video ? "v" : "a";
        clip.start = 15;
        clip.duration = 90;
        clip.sourceIn = 0;
        clip.sourceLimit = L;
        clip.linkID = link;
        sync.tracks(kind)[0].clips = SharedList<Clip>{clip};
    }
    Project syncProject = project(sync, "Sync");
    // The clips point at item.id, so the probed item is put into the project's media.
    syncProject.media = SharedList<MediaItem>{item};

    const fs::path yt = folder / "sync-yt.mp4";
    const auto started = std::chrono::steady_clock::now();
    if (const auto error = exportTo(syncProject, sync, "yt1080", yt)) {
        t.fail("YouTube 1080p export: " + *error);
        return;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const ExportCheck ytCheck = ExportCheck::inspect(yt);
    // Expects 105 frames = 3.5 s within one frame. Sabotage expects 106 frames (3.533 s) instead,
    // so this check fails.
    t.check(std::abs(ytCheck.duration - (sab ? 3.533333333333333 : 3.5)) <= oneFrame,
            selftest::format("duration 105 frames = 3.50 s (got %.3f s, exported in %.1f s)", ytCheck.duration, elapsed));
    // The 1280×720 sequence must come out scaled to 1920×1080 with the H.264 sample tag "avc1".
    t.check(ytCheck.width == 1920 && ytCheck.height == 1080 && std::abs(ytCheck.fps - 30) < 0.05 &&
                ytCheck.codec == "avc1" && ytCheck.hasAudio,
            "1920×1080, 30 fps, H.264 (" + ytCheck.codec + "), with sound");

    const std::optional<double> flash = flashTime(yt), beep = beepTime(yt);
    CTest::line(selftest::format("      flash at %.4f s, beep at %.4f s (expected 2.000 s)", flash.value_or(-1),
                                 beep.value_or(-1)));
    if (!flash || !beep) {
        t.fail("flash and beep found in the export");
    } else {
        // The tolerance is one frame plus 0.000001 s. Sabotage moves the expected flash to 2.2 s.
        t.check(std::abs(*flash - (sab ? 2.2 : 2.0)) <= 0.033334333333333334,
                "the flash frame lands at 2.00 s (timeline frame 60)");
        t.check(std::abs(*flash - *beep) <= oneFrame,
                selftest::format("A/V sync within one frame (%.1f ms apart)", std::abs(*flash - *beep) * 1000));
    }

    const fs::path vertical = folder / "sync-vertical.mp4";
    // The export result is ignored here; only the dimensions and duration read back from the file
    // decide the check.
    exportTo(syncProject, sync, "vertical", vertical);
    const ExportCheck verticalCheck = ExportCheck::inspect(vertical);
    t.check(verticalCheck.width == 1080 && verticalCheck.height == (sab ? 1921 : 1920) &&
                std::abs(verticalCheck.duration - 3.5) <= oneFrame,
            "Instagram / TikTok 9:16: 1080×1920, 3.50 s");

    const fs::path prores = folder / "sync-prores.mov";
    exportTo(syncProject, sync, "prores", prores);
    const ExportCheck proresCheck = ExportCheck::inspect(prores);
    // Unlike the YouTube preset, the ProRes master keeps the sequence's own 1280×720 size.
    t.check(proresCheck.codec == "apcn" && proresCheck.width == 1280 && proresCheck.height == 720 &&
                std::abs(proresCheck.fps - 30) < 0.05,
            "ProRes 422 master: apcn, 1280×720 (sequence size), 30 fps");
    const std::optional<double> proresFlash = flashTime(prores), proresBeep = beepTime(prores);
    // Sync is only checked when both the flash and the beep are detected; a missing one is not
    // reported as a failure.
    if (proresFlash && proresBeep)
        t.check(std::abs(*proresFlash - *proresBeep) <= oneFrame,
                selftest::format("ProRes: A/V sync within one frame (%.1f ms)", std::abs(*proresFlash - *proresBeep) * 1000));

    const fs::path hevc = folder / "sync-hevc.mp4";
    // An HEVC export error is reported as a skip, not a failure.
    if (const auto error = exportTo(syncProject, sync, "hevc", hevc)) {
        t.skip("HEVC export not available on this computer: " + *error);
    } else {
        const ExportCheck hevcCheck = ExportCheck::inspect(hevc);
        t.check(hevcCheck.codec == "hvc1" && hevcCheck.width == 1280 && std::abs(hevcCheck.duration - 3.5) <= oneFrame,
                "HEVC master: hvc1, 3.50 s");
    }

    const fs::path wav = folder / "sync.wav", m4a = folder / "sync.m4a";
    exportTo(syncProject, sync, "wav", wav);
    exportTo(syncProject, sync, "m4a", m4a);
    const ExportCheck wavCheck = ExportCheck::inspect(wav), m4aCheck = ExportCheck::inspect(m4a);
    // WAV must match 3.5 s within 0.5 ms. M4A may read up to 66 ms longer, which leaves room for
    // AAC padding.
    t.check(std::abs(wavCheck.duration - 3.5) < 0.0005 && !wavCheck.hasVideo,
            selftest::format("audio only: WAV is exactly 3.500 s, no picture (%.4f s)", wavCheck.duration));
    t.check(m4aCheck.duration >= 3.499 && m4aCheck.duration < 3.566 && !m4aCheck.hasVideo,
            selftest::format("audio only: M4A is 3.50 s plus AAC padding (%.4f s)", m4aCheck.duration));
    // WAV must place the beep within 2 ms of 2.0 s and M4A within one frame. Each check runs only
    // when the beep was found.
    if (const auto wavBeep = beepTime(wav))
        t.check(std::abs(*wavBeep - 2.0) < 0.002, selftest::format("audio only WAV: the beep is at 2.000 s (%.4f)", *wavBeep));
    if (const auto m4aBeep = beepTime(m4a))
        t.check(std::abs(*m4aBeep - 2.0) <= oneFrame,
                selftest::format("audio only M4A: the beep is at 2.000 s within a frame (%.4f) — AAC delay is trimmed",
                                 *m4aBeep));

    // A 320×180 timeline: solid red A on frames 0–29, solid blue B on 30–59, with a 10-frame
    // crossfade into B.
    OrvSequence X = timeline("X", 320, 180);
    Clip a;
    a.source = ClipSource::color(RGBA{200.0 / 255, 0, 0, 1});
    a.name = "A";
    a.start = 0;
    a.duration = 30;
    Clip b;
    b.source = ClipSource::color(RGBA{0, 0, 200.0 / 255, 1});
    b.name = "B";
    b.start = 30;
    b.duration = 30;
    b.transitionIn = Transition{TransitionKind::crossfade, 10, RGBA{0, 0, 0, 1}, Direction::left};
    X.track(TrackRef{TrackKind::video, 0})->clips = SharedList<Clip>{a, b};
    const fs::path xfade = folder / "xfade.mov";
    exportTo(project(X, "X"), X, "prores", xfade);
    if (const auto color = frameColor(xfade, 29, 30)) {
        const std::array<int, 3>& c = *color;
        // Each channel of frame 29 must be within 8 of the expected value.
        t.check(std::abs(c[0] - 109) <= 8 && std::abs(c[1]) <= 8 && std::abs(c[2] - 90) <= 8,
                "exported crossfade frame 29 has the expected colors (got " + selftest::list(c) + ")");
    } else {
        t.fail("read back exported crossfade frame");
    }

    t.run("render queue finishes a job in the background", [&] {
        RenderQueue queue;
        auto job = std::make_shared<RenderJob>("q", preset("wav"), folder / "queued.wav", syncProject, sync);
        // The callback holds its own copy of the shared pointer, so the flag it sets stays alive
        // as long as the queue keeps the callback.
        auto finished = std::make_shared<bool>(false);
        queue.append(job);
        queue.onFinish = [finished](const RenderJobPtr&) { *finished = true; };
        // The queue is started only when it is not already running.
        if (!queue.running()) queue.start();
        waitFor([&] { return *finished; });
        // The error_code form of exists returns false on a filesystem error instead of throwing.
        std::error_code ignored;
        return job->status() == RenderJob::Status::done() && fs::exists(job->url, ignored);
    });
}

}  // namespace orv::OrvSelfTest
