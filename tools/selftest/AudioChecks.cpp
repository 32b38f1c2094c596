// The sound mix measured: gain staging, summing, mute and solo, pan, fades,
// keyframes, equaliser, dynamics, speed, stems and beats.
#include <cmath>
#include <fstream>
#include <numbers>

#include "engine/AudioCache.h"
#include "engine/BeatDetector.h"
#include "engine/Mixer.h"
#include "engine/Stems.h"
#include "engine/delivery/MediaProbe.h"
#include "tools/media/ExportCheck.h"
#include "tools/media/Synthetic.h"
#include "tools/selftest/OrvSelfTest.h"

namespace orv::OrvSelfTest {

namespace fs = std::filesystem;

namespace {

// The test tracks: A1 carries the clip under test, and A2 carries the second copy of the tone in
// the summing, mute and solo checks.
constexpr TrackRef A1{TrackKind::audio, 0};
constexpr TrackRef A2{TrackKind::audio, 1};
// The peak window is in sample frames at 48 kHz, from 0.1 s to 0.9 s of the 2-second tone, clear
// of the clip's first and last samples.
constexpr std::int64_t steadyFrom = 4800, steadyTo = 43200;

// This is a mono sine at 48 kHz; a level of 0.5 peaks at 20·log10(0.5) ≈ −6.02 dB, the base value
// most checks below start from.
std::vector<float> sine(double level, double hz, std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(level * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 48000));
    return samples;
}

void writeWAV(const fs::path& file, const std::vector<float>& mono) {
    const auto bytes = AudioCache::wavData(mono, 48000);
    // When wavData gives no bytes, no file is written here.
    if (!bytes) return;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
}

// 60 frames at the sequence's 30 fps is 2 s, the whole 96000-sample tone, and sourceLimit matches
// those 60 source frames.
Clip soundClip(std::string name, const MediaItem& item) {
    Clip clip;
    clip.source = ClipSource::media(item.id);
    clip.name = std::move(name);
    clip.start = 0;
    clip.duration = 60;
    clip.sourceIn = 0;
    clip.sourceLimit = 60;
    return clip;
}

// It is built anew on each call, so every check starts from the same empty 30 fps, 48 kHz
// sequence.
OrvSequence mixSequence() {
    OrvSequence seq;
    seq.name = "Mix";
    seq.width = 1920;
    seq.height = 1080;
    seq.rate = FrameRate{30, 1};
    seq.sampleRate = 48000;
    return seq;
}

// Largest |sample| of one channel (0 left, 1 right) over frames [from, to), in dB.
double channelPeakDB(const std::vector<float>& stereo, int channel, std::int64_t from, std::int64_t to) {
    float peak = 0;
    // Samples are interleaved left/right, so frame i of a channel is at 2·i + channel; the size
    // test stops a window that runs past the buffer.
    for (std::int64_t i = from; i < to && 2 * i + channel < static_cast<std::int64_t>(stereo.size()); ++i)
        peak = std::max(peak, std::abs(stereo[static_cast<std::size_t>(2 * i + channel)]));
    // The peak is floored at 1e-9 (−180 dB), so silence gives a finite number the pan check can
    // compare with −120.
    return 20 * std::log10(std::max(static_cast<double>(peak), 1e-9));
}

bool near(double measured, double expected, double tolerance) { return std::abs(measured - expected) < tolerance; }

}  // namespace

void audioMix(CTest& t, const fs::path& folder) {
    CTest::header("Audio mix levels");
    // With sab set, several expected values below are moved off the true level, so those checks
    // fail.
    const bool sab = sabotage();

    const fs::path tonePath = folder / "tone.wav";
    writeWAV(tonePath, sine(0.5, 1000, 96000));
    MediaItem tone;
    try {
        tone = MediaProbe::probe(tonePath.string());
    } catch (...) {
        t.fail("tone WAV imports");
        return;
    }

    Project mixProject = project(mixSequence(), "Mix");
    mixProject.media = SharedList<MediaItem>{tone};
    // Each sequence under test is fresh: the tone on A1 as clip t1, then the change passed in.
    auto seqWith = [&](const std::function<void(OrvSequence&)>& change) {
        OrvSequence seq = mixSequence();
        seq.track(A1)->clips = SharedList<Clip>{soundClip("t1", tone)};
        change(seq);
        return seq;
    };
    auto mix = [&](const OrvSequence& seq, std::int64_t count = 96000) {
        // This makes the sequence the project's only and active one before rendering, so renderMix
        // resolves it; 96000 samples is the tone's 2 s.
        mixProject.sequences = {seq};
        mixProject.activeSequenceID = seq.id;
        return Mixer::renderMix(seq, mixProject, 0, count, 0);
    };
    auto peak = [&](const OrvSequence& seq, std::int64_t from = steadyFrom, std::int64_t to = steadyTo) {
        return Mixer::peakDB(mix(seq), from, to);
    };
    // mut(0) hands back a writable reference to A1's first clip, which the lambdas below change in
    // place.
    auto clipT1 = [](OrvSequence& seq) -> Clip& { return seq.track(A1)->clips.mut(0); };
    auto secondTrack = [&](OrvSequence& seq) { seq.track(A2)->clips = SharedList<Clip>{soundClip("t2", tone)}; };
    const auto none = [](OrvSequence&) {};

    t.check(tone.kind == MediaKind::audio && std::abs(tone.duration - 2.0) < 0.01, "a 2-second WAV imports as sound");
    t.run("one clip: a −6 dB tone plays at −6.0 dB", [&] { return near(peak(seqWith(none)), sab ? -5.02 : -6.02, 0.1); });
    t.run("track fader −6 dB → −12.0 dB", [&] {
        // −6.02 dB from the tone plus −6 dB from the fader gives the −12.04 expected; the same
        // addition yields −3.02 for the clip gain and −12.04 for the master.
        return near(peak(seqWith([](OrvSequence& s) { s.track(A1)->volumeDB = -6; })), -12.04, 0.1);
    });
    t.run("clip volume +3 dB → −3.0 dB", [&] {
        return near(peak(seqWith([&](OrvSequence& s) { clipT1(s).audio.edit().gainDB = 3; })), -3.02, 0.1);
    });
    t.run("master −6 dB → −12.0 dB", [&] {
        return near(peak(seqWith([](OrvSequence& s) { s.masterDB = -6; })), sab ? -10.04 : -12.04, 0.1);
    });
    // Two in-phase copies of a 0.5 sine sum to amplitude 1.0, which is 0 dB.
    t.run("two tracks with the same tone add up: 0.0 dB", [&] { return near(peak(seqWith(secondTrack)), 0.0, 0.1); });
    t.run("mute track 2 → −6.0 dB", [&] {
        return near(peak(seqWith([&](OrvSequence& s) {
                        secondTrack(s);
                        s.track(A2)->muted = true;
                    })),
                    -6.02, 0.1);
    });
    // Soloing A1 leaves A2 unheard, so only one copy remains at −6.02 dB.
    t.run("solo track 1 → −6.0 dB", [&] {
        return near(peak(seqWith([&](OrvSequence& s) {
                        secondTrack(s);
                        s.track(A1)->solo = true;
                    })),
                    -6.02, 0.1);
    });
    t.run("pan full left: left −6.0 dB, right silent", [&] {
        const std::vector<float> out = mix(seqWith([&](OrvSequence& s) { clipT1(s).audio.edit().pan = -1; }));
        if (!near(channelPeakDB(out, 0, steadyFrom, steadyTo), -6.02, 0.1)) return false;
        // With the floor at −180 dB, a right channel below −120 dB counts as silent.
        return channelPeakDB(out, 1, steadyFrom, steadyTo) < (sab ? 80.0 : -120.0);
    });
    t.run("fade-in (15 frames): halfway the level is −12 dB", [&] {
        // The 15-frame fade lasts 0.5 s, which is 24000 samples; its midpoint is sample 12000,
        // read over ±240 samples, and −12.04 = −6.02 − 6.02 means a gain of one half there.
        return near(peak(seqWith([&](OrvSequence& s) { clipT1(s).audio.edit().fadeIn = 15; }), 11760, 12240), -12.04, 0.4);
    });
    // There are keys at frame 0 (0 dB) and frame 30 (−20 dB); frame 30 is sample 48000.
    const OrvSequence keyed = seqWith([&](OrvSequence& s) {
        AudioFX& audio = clipT1(s).audio.edit();
        audio.volumeKeys.set(0, 0);
        audio.volumeKeys.set(30, -20);
    });
    // Samples 72000–76800 (1.5–1.6 s) lie past the last key, so the level is −6.02 − 20 = −26.02.
    t.run("volume keyframe −20 dB → −26.0 dB after the key",
          [&] { return near(peak(keyed, 72000, 76800), sab ? -23.02 : -26.02, 0.2); });
    // Around sample 24000 (frame 15), the expected −16.02 is −6.02 plus −10, halfway between the
    // keys in dB.
    t.run("halfway between keys (−10 dB) → −16.0 dB", [&] { return near(peak(keyed, 23500, 24500), -16.02, 0.4); });
    t.runNamed("EQ +12 dB at 1 kHz on a 1 kHz tone → +6.0 dB (got ", [&] {
        const double got = peak(seqWith([&](OrvSequence& s) {
            AudioFX& audio = clipT1(s).audio.edit();
            audio.eqOn = true;
            audio.eq.assign(equaliserBandCount, 0.0);
            // This check treats band 5 as 1 kHz and boosts it +12 dB with every other band at 0,
            // so −6.02 + 12 = 5.98.
            audio.eq[5] = 12;
        }));
        return std::pair{near(got, 5.98, 0.3),
                         "EQ +12 dB at 1 kHz on a 1 kHz tone → +6.0 dB (got " + selftest::format("%.2f", got) + ")"};
    });
    // The tone sits 12 dB above the −18 dB threshold; at 3:1 that becomes 4 dB, so −18 + 4 = −14.
    // The window 24000–48000 starts half a second into the tone.
    t.runNamed("compressor 3:1 at −18 dB: a −6 dB tone comes out near −14 dB (got ", [&] {
        const double got = peak(seqWith([&](OrvSequence& s) {
                                    AudioFX& audio = clipT1(s).audio.edit();
                                    audio.compOn = true;
                                    audio.compThresholdDB = -18;
                                    audio.compRatio = 3;
                                }),
                                24000, 48000);
        return std::pair{near(got, sab ? -11.0 : -14.0, 0.7),
                         "compressor 3:1 at −18 dB: a −6 dB tone comes out near −14 dB (got " +
                             selftest::format("%.2f", got) + ")"};
    });

    const fs::path quietPath = folder / "quiet.wav";
    // Level 0.001 is −60 dB, 15 dB under the gate's −45 dB threshold.
    writeWAV(quietPath, sine(0.001, 300, 96000));
    std::optional<MediaItem> hiss;
    try {
        hiss = MediaProbe::probe(quietPath.string());
    } catch (...) {
        hiss.reset();
    }
    // If the quiet file does not import, both gate checks are left out without a SKIP line.
    if (hiss) {
        // The hiss is added to the project's media so that its clip can be found when the mix is
        // rendered.
        mixProject.media.push_back(*hiss);
        t.run("noise gate (−45 dB) silences a −60 dB hiss", [&] {
            OrvSequence G = mixSequence();
            Clip q = soundClip("q", *hiss);
            q.audio.edit().gateOn = true;
            q.audio.edit().gateThresholdDB = -45;
            G.track(A1)->clips = SharedList<Clip>{q};
            // Below −90 dB counts as silenced.
            return peak(G, 24000, 48000) < -90;
        });
        t.run("the gate lets a −6 dB tone through untouched", [&] {
            return near(peak(seqWith([&](OrvSequence& s) {
                                 clipT1(s).audio.edit().gateOn = true;
                                 clipT1(s).audio.edit().gateThresholdDB = -45;
                             }),
                             24000, 48000),
                        -6.02, 0.2);
        });
    }

    // At rate 2, the clip's 30 frames (1 s) consume all 60 source frames of the tone.
    const OrvSequence fast = seqWith([&](OrvSequence& s) {
        clipT1(s).speed.rate = 2.0;
        clipT1(s).duration = 30;
    });
    t.runNamed("200% speed: the 1 kHz tone plays at 2 kHz (", [&] {
        const std::vector<float> out = mix(fast, 24000);
        std::int64_t crossings = 0;
        // This counts sign changes on the left channel (even indices) over the first 24000
        // samples, which is 0.5 s.
        for (std::size_t i = 1; i < 24000 && 2 * i < out.size(); ++i) {
            const bool before = out[2 * (i - 1)] < 0, now = out[2 * i] < 0;
            if (before != now) ++crossings;
        }
        // A sine crosses zero twice per cycle, so 2000 crossings in 0.5 s give 2000 / 2 / 0.5 =
        // 2000 Hz.
        const double hz = static_cast<double>(crossings) / 2 / 0.5;
        return std::pair{std::abs(hz - (sab ? 2500 : 2000)) < 40,
                         "200% speed: the 1 kHz tone plays at 2 kHz (" + std::to_string(crossings) +
                             " zero crossings in 0.5 s)"};
    });
    t.runNamed("track stem file is the sequence's length (1.00 s, got ", [&] {
        mixProject.sequences = {fast};
        mixProject.activeSequenceID = fast.id;
        // The stem for A1 of the 1-second sequence must itself last 1 s; no stem gives 0 s and
        // fails.
        const std::optional<Mixer::Stem> stem = Mixer::stem(*fast.track(A1), fast, mixProject);
        const double seconds = stem ? ExportCheck::inspect(stem->url).duration : 0.0;
        return std::pair{std::abs(seconds - 1.0) < 0.01,
                         "track stem file is the sequence's length (1.00 s, got " + selftest::format("%.3f", seconds) + ")"};
    });
    t.runNamed("beat detection: 120 BPM → a beat every 0.50 s (", [&] {
        const std::vector<float> music = Synthetic::music(120, 6);
        std::vector<float> stereo(music.size() * 2);
        // The mono music is copied into both channels of an interleaved stereo buffer.
        for (std::size_t i = 0; i < music.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = music[i];
        const std::vector<double> beats = BeatDetector::beats(stereo, 0.25);
        const auto count = static_cast<std::int64_t>(beats.size());
        bool even = true;
        // Every gap between consecutive beats must be within 0.03 s of 0.5 s, the spacing of 120
        // BPM.
        for (std::size_t i = 1; i < beats.size(); ++i)
            if (!(std::abs(beats[i] - beats[i - 1] - 0.5) < 0.03)) even = false;
        const bool ok = count >= (sab ? 12 : 11) && count <= 13 && even;
        return std::pair{ok, "beat detection: 120 BPM → a beat every 0.50 s (" + std::to_string(count) + " found)"};
    });
}

}  // namespace orv::OrvSelfTest
