/*
 * Tests the mixer by rendering sequences and comparing the results either with expected peak
 * levels or, sample for sample, with the same sound rendered another way. The level table, pan,
 * gate, speed and silence tests build on the fixture's base sequence, a tone clip on the first
 * audio track, and mix two seconds of interleaved stereo at 48000 frames a second, so one frame at
 * 30 fps is 1600 sample frames. The transition, chain, block and nesting tests call addClip,
 * renderTrack, renderMix and the streaming calls directly. They check that windows, block sizes,
 * threads and neighbouring clips never change a sample. The effect, peakDB and label tests call
 * those pieces on their own.
 */
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

#include "engine/Mixer.h"
#include "engine/MixerEffects.h"
#include "SoundTestSupport.h"

namespace orv {
namespace {

using namespace soundtest;

// ------------------------------------------------------------ level table

struct LevelCase {
    // Shown by SCOPED_TRACE so a failing row can be identified.
    const char* name;
    // Edits the fixture's base sequence before it is mixed; an empty lambda leaves the plain tone.
    std::function<void(OrvSequence&)> change;
    // Sample frames at 48 kHz, not video frames: 4800 to 43200 is 0.1 s to 0.9 s, clear of the
    // clip's edges.
    std::int64_t from, to;  // frames measured, `to` excluded
    // The peak in dB must fall within toleranceDB of expectedDB.
    double expectedDB, toleranceDB;
};

// The first clip of the first audio track, taken through clips.mut so the changes land in the
// sequence passed in.
Clip& t1(OrvSequence& seq) { return seq.audio[0].clips.mut(0); }

// Only the duration is set; every other transition field keeps its default, and these tests use it
// as the crossfade between abutting clips.
Transition crossfade(std::int64_t frames) {
    Transition transition;
    transition.duration = frames;
    return transition;
}

// The base tone peaks at -6.02 dB, so each row's expected value is that level plus the change: a
// -6 dB fader or master gives -12.04, +3 dB of clip gain gives -3.02, and a second copy of the
// same tone on track 2 adds in phase, doubling the amplitude to 0 dB.
TEST(MixerLevels, MeasuredLevelsMatchTheMixChecks) {
    MixFixture fixture;
    const std::int64_t steadyFrom = 4800, steadyTo = 43200;
    auto secondTone = [&](OrvSequence& seq) { seq.audio[1].clips.push_back(mediaClip(fixture.tone, 0, 60, "t2")); };
    // In the fade-in row, 15 frames at 1600 samples each are 24000 samples, and halfway is sample
    // 12000. The 11760 to 12240 window sits on it, where half the amplitude reads 6 dB down,
    // -12.04.
    const std::vector<LevelCase> cases = {
        {"one clip: a -6 dB tone plays at -6.0 dB", [](OrvSequence&) {}, steadyFrom, steadyTo, -6.02, 0.1},
        {"track fader -6 dB", [](OrvSequence& s) { s.audio[0].volumeDB = -6; }, steadyFrom, steadyTo, -12.04, 0.1},
        {"clip gain +3 dB", [](OrvSequence& s) { t1(s).audio.edit().gainDB = 3; }, steadyFrom, steadyTo, -3.02, 0.1},
        {"master -6 dB", [](OrvSequence& s) { s.masterDB = -6; }, steadyFrom, steadyTo, -12.04, 0.1},
        {"two tracks add up", secondTone, steadyFrom, steadyTo, 0.0, 0.1},
        {"mute track 2", [&](OrvSequence& s) { secondTone(s); s.audio[1].muted = true; }, steadyFrom, steadyTo, -6.02, 0.1},
        {"solo track 1", [&](OrvSequence& s) { secondTone(s); s.audio[0].solo = true; }, steadyFrom, steadyTo, -6.02, 0.1},
        {"fade-in 15 frames, halfway", [](OrvSequence& s) { t1(s).audio.edit().fadeIn = 15; }, 11760, 12240, -12.04, 0.4},
        {"volume key -20 dB, after the key",
         [](OrvSequence& s) {
             // Keys at frame 0 (0 dB) and frame 30 (-20 dB). Samples 72000 to 76800 are frames 45
             // to 48, past the last key, so the tone plays 20 dB lower: -26.02.
             t1(s).audio.edit().volumeKeys.set(0, 0);
             t1(s).audio.edit().volumeKeys.set(30, -20);
         },
         72000, 76800, -26.02, 0.2},
        {"halfway between keys 0 and -20 dB",
         [](OrvSequence& s) {
             // Samples 23500 to 24500 sit around frame 15, halfway between the keys. The expected
             // -16.02 is the tone 10 dB down, halfway between 0 and -20 dB.
             t1(s).audio.edit().volumeKeys.set(0, 0);
             t1(s).audio.edit().volumeKeys.set(30, -20);
         },
         23500, 24500, -16.02, 0.4},
        {"EQ +12 dB at 1 kHz on a 1 kHz tone",
         [](OrvSequence& s) {
             t1(s).audio.edit().eqOn = true;
             // Band 5 is the 1 kHz band in the label list at the end, so the 1 kHz tone gains 12
             // dB: -6.02 + 12 = 5.98.
             t1(s).audio.edit().eq[5] = 12;
         },
         steadyFrom, steadyTo, 5.98, 0.3},
        {"compressor 3:1 at -18 dB",
         [](OrvSequence& s) {
             t1(s).audio.edit().compOn = true;
             // The -6 dB tone is 12 dB over the -18 dB threshold; at 3:1 it keeps 4 dB of that, so
             // the output settles near -14 dB once the attack has passed, which is why only the
             // second half is measured.
             t1(s).audio.edit().compThresholdDB = -18;
             t1(s).audio.edit().compRatio = 3;
         },
         24000, 48000, -14.0, 0.7},
        {"gate at -45 dB lets the tone through",
         [](OrvSequence& s) {
             t1(s).audio.edit().gateOn = true;
             // The -6 dB tone is far above -45 dB, so the gate stays open and the level is
             // unchanged.
             t1(s).audio.edit().gateThresholdDB = -45;
         },
         24000, 48000, -6.02, 0.2},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mixed = fixture.mix(fixture.seqWith(c.change));
        // 96000 stereo frames, two floats each: the fixture's two seconds.
        ASSERT_EQ(mixed.size(), 2u * 96000);
        EXPECT_NEAR(Mixer::peakDB(mixed, c.from, c.to), c.expectedDB, c.toleranceDB);
    }
}

// The right channel (odd indices) must be exactly zero, not merely quiet, while the left keeps the
// full -6.02 dB.
TEST(MixerLevels, PanFullLeftSilencesTheRightExactly) {
    MixFixture fixture;
    const auto mixed = fixture.mix(fixture.seqWith([](OrvSequence& s) { t1(s).audio.edit().pan = -1; }));
    EXPECT_NEAR(channelPeakDB(mixed, 0, 4800, 43200), -6.02, 0.1);
    EXPECT_LT(channelPeakDB(mixed, 1, 4800, 43200), -120);
    for (std::size_t i = 1; i < mixed.size(); i += 2) ASSERT_EQ(mixed[i], 0.0f);
}

// A positive track pan scales only the left channel by 1 - pan, here 0.5, another 6 dB down. The
// right is left as it was, the same rule the hand-built mix in
// TracksSumLikeTheirClipsWithPanAndGain applies.
TEST(MixerLevels, TrackPanIsALinearBalance) {
    MixFixture fixture;
    const auto mixed = fixture.mix(fixture.seqWith([](OrvSequence& s) { s.audio[0].pan = 0.5; }));
    EXPECT_NEAR(channelPeakDB(mixed, 0, 4800, 43200), -6.02 - 6.02, 0.1);  // left times 0.5
    EXPECT_NEAR(channelPeakDB(mixed, 1, 4800, 43200), -6.02, 0.1);         // near side never raised
}

// The hiss source stays below the -45 dB threshold, so the closed gate must bring it below -90 dB.
TEST(MixerLevels, GateSilencesQuietHiss) {
    MixFixture fixture;
    OrvSequence seq = fixture.base();
    seq.audio[0].clips.set(0, mediaClip(fixture.hiss, 0, 60, "q"));
    seq.audio[0].clips.mut(0).audio.edit().gateOn = true;
    seq.audio[0].clips.mut(0).audio.edit().gateThresholdDB = -45;
    const auto mixed = fixture.mix(seq);
    EXPECT_LT(Mixer::peakDB(mixed, 24000, 48000), -90);
}

// Counts sign changes between successive frames of the left channel (even indices). A sine changes
// sign twice per cycle, so the count over a stretch gives its frequency.
std::int64_t zeroCrossings(const std::vector<float>& stereo) {
    std::int64_t n = 0;
    const auto frames = static_cast<std::int64_t>(stereo.size() / 2);
    for (std::int64_t i = 1; i < frames; ++i) {
        const float a = stereo[static_cast<std::size_t>(2 * (i - 1))], b = stereo[static_cast<std::size_t>(2 * i)];
        if ((a < 0) != (b < 0)) ++n;
    }
    return n;
}

TEST(MixerLevels, DoubleSpeedDoublesThePitch) {
    MixFixture fixture;
    const auto seq = fixture.seqWith([](OrvSequence& s) {
        t1(s).speed.rate = 2;
        t1(s).duration = 30;
    });
    // Mixes 24000 frames, half a second. Crossings divided by 2 give cycles, and those over 0.5 s
    // give hertz. The 1 kHz tone at double speed must read 2000 Hz within 40 Hz.
    const auto mixed = fixture.mix(seq, 24000);
    const double hz = static_cast<double>(zeroCrossings(mixed)) / 2 / 0.5;
    EXPECT_LT(std::abs(hz - 2000), 40) << hz;
}

TEST(MixerLevels, FrozenClipIsSilent) {
    MixFixture fixture;
    // -180 dB is the value peakDB reports when every sample is zero.
    const auto mixed = fixture.mix(fixture.seqWith([](OrvSequence& s) { t1(s).speed.freeze = true; }));
    EXPECT_EQ(Mixer::peakDB(mixed), -180);
}

// A constant 0.5 source makes the gain easy to read off. At -100 dB the factor would be 1e-5, but
// the test expects exactly 1e-10 times the sample, a factor used for every gain below -90 dB.
TEST(MixerLevels, GainBelowMinus90DBIsTenToTheMinusTen) {
    MixFixture fixture;
    fixture.media.byPath[fixture.tone.path] = PCMSource::fromSamples(std::vector<float>(2 * 96000, 0.5f));
    const auto mixed = fixture.mix(fixture.seqWith([](OrvSequence& s) { t1(s).audio.edit().gainDB = -100; }));
    EXPECT_FLOAT_EQ(mixed[2 * 1000], 0.5f * static_cast<float>(1e-10));
}

// Every change must leave the mix exactly silent: a muted clip, a disabled clip, a colour source
// that has no sound, and media or nested sources whose freshly made ID matches nothing in the
// project.
TEST(MixerLevels, MutedOrDisabledClipsAndMissingSoundAreSilent) {
    MixFixture fixture;
    const std::vector<std::function<void(OrvSequence&)>> changes = {
        [](OrvSequence& s) { t1(s).audio.edit().muted = true; },
        [](OrvSequence& s) { t1(s).enabled = false; },
        [](OrvSequence& s) { t1(s).source = ClipSource::color(RGBA{1, 0, 0, 1}); },
        [](OrvSequence& s) { t1(s).source = ClipSource::media(Uuid::make()); },
        [](OrvSequence& s) { t1(s).source = ClipSource::nested(Uuid::make()); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Mixer::peakDB(fixture.mix(fixture.seqWith(changes[i]))), -180);
    }
    MixFixture noSound;
    // A second fixture, so its media item can say it has no audio without touching the first.
    noSound.project.media.mut(0).hasAudio = false;
    EXPECT_EQ(Mixer::peakDB(noSound.mix(noSound.base())), -180);
}

// Length in 48 kHz sample frames. An empty sequence counts as one frame at 30 fps, 1600 samples. A
// clip ending at frame 30 gives 30 × 1600 = 48000. At 30000/1001 the same 30 frames last 1.001 s,
// 48048 samples. A zero rate gives nothing.
TEST(MixerLength, SampleCount) {
    OrvSequence empty;
    EXPECT_EQ(Mixer::sampleCount(empty), 1600);  // counts as one frame at 30/1
    OrvSequence seq;
    Clip title;
    title.start = 10;
    title.duration = 20;
    seq.video[0].clips.push_back(title);
    EXPECT_EQ(Mixer::sampleCount(seq), 48000);
    seq.rate = FrameRate{30000, 1001};
    EXPECT_EQ(Mixer::sampleCount(seq), 48048);  // 1001 * 30 / 30000 * 48000
    seq.rate = FrameRate{0, 1};
    EXPECT_EQ(Mixer::sampleCount(seq), 0);
}

// --------------------------------------------------- transitions' overlaps

struct Overlap {
    // -1 in either field means no sample passed the threshold.
    std::int64_t firstNonzero = -1, lastNonzero = -1;
};

// Looks at the left channel only and reports the first and last frame whose magnitude is above
// `above`; the default of 0 finds any nonzero sample.
Overlap extent(const std::vector<float>& stereo, float above = 0) {
    Overlap o;
    for (std::size_t i = 0; i < stereo.size(); i += 2) {
        if (std::abs(stereo[i]) > above) {
            if (o.firstNonzero < 0) o.firstNonzero = static_cast<std::int64_t>(i / 2);
            o.lastNonzero = static_cast<std::int64_t>(i / 2);
        }
    }
    return o;
}

// The cut is at frame 100, sample 160000. A 10-frame transition is split 5 before and 5 after. A
// 9-frame one is split 4 before and 5 after, so the odd frame falls after the cut.
TEST(MixerTransitions, AbuttingClipsOverlapOverTheTransition) {
    struct Case {
        std::int64_t frames, before, after;
    };
    for (const Case c : {Case{10, 5, 5}, Case{9, 4, 5}}) {
        SCOPED_TRACE(c.frames);
        MixFixture fixture;
        // Twenty seconds of constant 0.5, so any change in level comes from the clip gains alone.
        fixture.media.byPath[fixture.tone.path] = PCMSource::fromSamples(std::vector<float>(2 * 48000 * 20, 0.5f));
        OrvSequence seq;
        Clip a = mediaClip(fixture.tone, 0, 100, "A");
        Clip b = mediaClip(fixture.tone, 100, 100, "B");
        // With no source limit, B reading from source frame 200 still finds sound on both sides of
        // the cut.
        a.sourceLimit = b.sourceLimit = std::nullopt;
        b.sourceIn = 200;
        b.transitionIn = crossfade(c.frames);
        seq.audio[0].clips.push_back(a);
        seq.audio[0].clips.push_back(b);
        fixture.project.sequences = {seq};
        const std::int64_t count = Mixer::sampleCount(seq);
        std::vector<float> onlyA(2 * count, 0.0f), onlyB(2 * count, 0.0f);
        // Arguments: the clip, its previous and next neighbour (null for none), the sequence, the
        // project, the buffer to add into, the first sample frame, the count, an unnamed 0 and the
        // sources. Each clip goes into its own buffer, so its share of the overlap can be read
        // alone.
        Mixer::addClip(a, nullptr, &b, seq, fixture.project, onlyA, 0, count, 0, fixture.media.sources());
        Mixer::addClip(b, &a, nullptr, seq, fixture.project, onlyB, 0, count, 0, fixture.media.sources());
        const std::int64_t cut = 100 * 1600;
        // A sounds until the window's end; B from the window's start, its first
        // 32-frame gain block at sin(0) (give or take rounding).
        EXPECT_EQ(extent(onlyA).lastNonzero, cut + c.after * 1600 - 1);
        EXPECT_GE(extent(onlyB).firstNonzero, cut - c.before * 1600);
        EXPECT_EQ(extent(onlyB, 1e-6f).firstNonzero, cut - c.before * 1600 + 32);
        // B ends where its 100 frames end, at frame 200, sample 320000, so its last sample is 2 ×
        // cut - 1.
        EXPECT_EQ(extent(onlyB).lastNonzero, 2 * cut - 1);
        // Constant power across the overlap (both clips share the block grid here).
        for (std::int64_t f = cut - c.before * 1600; f < cut + c.after * 1600; f += 97) {
            const double l = onlyA[2 * f], r = onlyB[2 * f];
            ASSERT_NEAR(l * l + r * r, 0.25, 1e-4) << f;
        }
    }
}

// B starts at frame 101, one frame after A ends, so the clips don't touch. Neither transition may
// extend a clip: A has no previous clip and B's gap leaves nothing to fade against.
TEST(MixerTransitions, NoOverlapAfterAGapOrOnTheFirstClip) {
    MixFixture fixture;
    fixture.media.byPath[fixture.tone.path] = PCMSource::fromSamples(std::vector<float>(2 * 48000 * 20, 0.5f));
    OrvSequence seq;
    Clip a = mediaClip(fixture.tone, 0, 100, "A");
    Clip b = mediaClip(fixture.tone, 101, 100, "B");
    a.transitionIn = crossfade(10);
    b.transitionIn = crossfade(10);
    const std::int64_t count = 201 * 1600;
    std::vector<float> onlyA(2 * count, 0.0f), onlyB(2 * count, 0.0f);
    Mixer::addClip(a, nullptr, &b, seq, fixture.project, onlyA, 0, count, 0, fixture.media.sources());
    Mixer::addClip(b, &a, nullptr, seq, fixture.project, onlyB, 0, count, 0, fixture.media.sources());
    EXPECT_EQ(extent(onlyA).firstNonzero, 0);
    EXPECT_EQ(extent(onlyA).lastNonzero, 100 * 1600 - 1);
    EXPECT_EQ(extent(onlyB).firstNonzero, 101 * 1600);
}

// ------------------------------------------------ chunked, windowed, parallel
// The mixer renders a clip in chunks, only the window asked for, with the
// effects' state begun at the clip's own start: any range equals the same
// range of the whole clip, and a track is the sum of its clips.

std::vector<float> noise(std::int64_t frames, std::uint32_t seed) {
    // A linear congruential generator: its top 24 bits, scaled by 2^24 and shifted, give values in
    // [-0.5, 0.5). The sine of the float index over 9000 switches between full and 0.01 level
    // about every 28000 floats, some 14000 frames, so the gate and compressor keep opening and
    // closing.
    std::vector<float> out(static_cast<std::size_t>(2 * frames));
    for (float& s : out) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<float>(static_cast<double>(seed >> 8) / 16777216.0 - 0.5) *
            (std::sin(static_cast<double>(&s - out.data()) / 9000.0) > 0 ? 1.0f : 0.01f);
    }
    return out;
}

struct ChainCase {
    const char* name;
    std::function<void(Clip&)> change;
};

// Renders the middle clip whole, then renders three windows of it alone and requires each to match
// the same samples bit for bit. The 29.97 fps rate puts B at about 14.35 s to 31.03 s. The windows
// at 21 s (inside), 14 s to 16 s (across its start) and 30 s to 33 s (across its end and the
// crossfade into C) cover each kind of boundary.
TEST(MixerChain, AnyRangeEqualsTheSameRangeOfTheWholeClip) {
    SyntheticMedia media;
    MediaItem item = audioItem("/synthetic/noise.wav", 40);
    media.byPath[item.path] = PCMSource::fromSamples(noise(48000 * 40, 7));
    Project project;
    project.media.push_back(item);
    OrvSequence seq;
    seq.rate = FrameRate{30000, 1001};

    // Turns on the equaliser with ten band gains, some beyond the 12 dB limit and one within 0.01
    // dB of zero, together with the gate and the compressor with makeup.
    auto all = [](Clip& c) {
        c.audio.edit().eqOn = true;
        c.audio.edit().eq = {3, -4, 0.005, 12, -12, 6, 20, -1, 2, -30};
        c.audio.edit().gateOn = true;
        c.audio.edit().gateThresholdDB = -30;
        c.audio.edit().compOn = true;
        c.audio.edit().compThresholdDB = -20;
        c.audio.edit().compRatio = 4;
        c.audio.edit().compMakeupDB = 2;
    };
    const std::vector<ChainCase> cases = {
        {"plain", [](Clip&) {}},
        {"effects", all},
        {"ramp and keys",
         [&](Clip& c) {
             all(c);
             c.speed.rate = 0.7;
             c.speed.rampTo = 1.9;
             c.audio.edit().volumeKeys.set(3, -6);
             c.audio.edit().volumeKeys.set(200, 4);
             c.audio.edit().panKeys.set(10, -0.8);
             c.audio.edit().panKeys.set(300, 0.6);
             c.audio.edit().fadeIn = 17;
             c.audio.edit().fadeOut = 40;
         }},
        {"reverse", [&](Clip& c) {
             c.speed.reverse = true;
             c.speed.rate = 1.3;
             c.audio.edit().pan = 0.3;
             c.audio.edit().fadeOut = 12;
         }},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clip a = mediaClip(item, 30, 400, "A");
        Clip b = mediaClip(item, 430, 500, "B");
        Clip next = mediaClip(item, 930, 50, "C");
        a.sourceLimit = b.sourceLimit = next.sourceLimit = std::nullopt;
        b.sourceIn = 100;
        b.transitionIn = crossfade(15);
        next.transitionIn = crossfade(9);
        c.change(b);
        // The whole span, then ranges starting inside the clip (the effects'
        // state must still begin at the span's start) and crossing its ends.
        const std::int64_t whole = 48000 * 35;
        std::vector<float> all(static_cast<std::size_t>(2 * whole), 0.0f);
        // The whole 35 s buffer starts at sample 0, so a window starting at `from` matches the
        // floats from 2 × from on.
        Mixer::addClip(b, &a, &next, seq, project, all, 0, whole, 0, media.sources());
        EXPECT_GT(extent(all).lastNonzero, extent(all).firstNonzero);
        for (const auto& [from, count] : {std::pair<std::int64_t, std::int64_t>{48000 * 21 + 13, 48000 * 3 + 5},
                                         std::pair<std::int64_t, std::int64_t>{48000 * 14 + 1, 48000 * 2},
                                         std::pair<std::int64_t, std::int64_t>{48000 * 30 + 7, 48000 * 3}}) {
            std::vector<float> got(static_cast<std::size_t>(2 * count), 0.0f);
            Mixer::addClip(b, &a, &next, seq, project, got, from, count, 0, media.sources());
            std::size_t mismatches = 0;
            for (std::size_t i = 0; i < got.size(); ++i) mismatches += got[i] != all[static_cast<std::size_t>(2 * from) + i];
            EXPECT_EQ(mismatches, 0u) << "from " << from;
        }
    }
}

// Six audio tracks of five abutting 130-frame clips. Each track starts 7 frames later than the one
// before. Faders fall 3 dB per track and pans cycle through -0.4, 0 and 0.4. Every clip after the
// first has an 8-frame crossfade, the equaliser is on for alternate clips, and every clip has the
// compressor and -2 dB of gain.
OrvSequence busySequence(const MediaItem& item) {
    OrvSequence seq;
    seq.audio.clear();
    for (int t = 0; t < 6; ++t) {
        Track track = Track::make(TrackKind::audio, "A" + std::to_string(t + 1));
        track.volumeDB = -3.0 * t;
        track.pan = (t % 3 - 1) * 0.4;
        for (int c = 0; c < 5; ++c) {
            Clip clip = mediaClip(item, c * 130 + t * 7, 130, "c");
            clip.sourceLimit = std::nullopt;
            clip.sourceIn = 11 * c + t;
            if (c > 0) clip.transitionIn = crossfade(8);
            clip.audio.edit().eqOn = c % 2 == 0;
            clip.audio.edit().eq[3] = 6;
            clip.audio.edit().compOn = true;
            clip.audio.edit().gainDB = -2;
            track.clips.push_back(clip);
        }
        seq.audio.push_back(track);
    }
    seq.masterDB = -1.5;
    return seq;
}

// Builds the expected mix by hand. Each track is the sum of its clips, each rendered with its real
// neighbours. A positive track pan scales the left channel by 1 - pan and a negative one scales
// the right by 1 + pan. Then the track is scaled by master times fader gain and added to the
// running total in track order.
TEST(MixerChain, TracksSumLikeTheirClipsWithPanAndGain) {
    SyntheticMedia media;
    MediaItem item = audioItem("/synthetic/noise.wav", 40);
    media.byPath[item.path] = PCMSource::fromSamples(noise(48000 * 40, 3));
    Project project;
    project.media.push_back(item);
    const OrvSequence seq = busySequence(item);
    const std::int64_t count = Mixer::sampleCount(seq);
    const auto got = Mixer::renderMix(seq, project, 0, count, 0, media.sources());
    std::vector<float> want(static_cast<std::size_t>(2 * count), 0.0f);
    const float master = static_cast<float>(std::pow(10.0, seq.masterDB / 20));
    for (const Track& track : seq.audio) {
        std::vector<float> buffer(want.size(), 0.0f);
        for (std::size_t i = 0; i < track.clips.size(); ++i) {
            std::vector<float> one(want.size(), 0.0f);
            Mixer::addClip(track.clips[i], i ? &track.clips[i - 1] : nullptr,
                           i + 1 < track.clips.size() ? &track.clips[i + 1] : nullptr, seq, project, one, 0, count, 0,
                           media.sources());
            for (std::size_t s = 0; s < buffer.size(); ++s) buffer[s] += one[s];
        }
        for (std::size_t s = 0; s < buffer.size(); s += 2) {
            if (track.pan > 0) buffer[s] *= static_cast<float>(1 - track.pan);
            if (track.pan < 0) buffer[s + 1] *= static_cast<float>(1 + track.pan);
        }
        const float gain = master * static_cast<float>(std::pow(10.0, track.volumeDB / 20));
        // Written as buffer × gain + want, in that order, because float results depend on the
        // order of operations and the comparison below allows no difference at all.
        for (std::size_t s = 0; s < buffer.size(); ++s) want[s] = buffer[s] * gain + want[s];
    }
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < got.size(); ++i) mismatches += got[i] != want[i];
    EXPECT_EQ(mismatches, 0u);
}

// A task arena of one thread forces a serial render. The result must equal the default parallel
// one exactly, so how work is split across threads changes no sample.
TEST(MixerChain, SameMixOnOneThreadAndOnMany) {
    SyntheticMedia media;
    MediaItem item = audioItem("/synthetic/noise.wav", 40);
    media.byPath[item.path] = PCMSource::fromSamples(noise(48000 * 40, 5));
    Project project;
    project.media.push_back(item);
    const OrvSequence seq = busySequence(item);
    const std::int64_t count = Mixer::sampleCount(seq);
    const auto many = Mixer::renderMix(seq, project, 0, count, 0, media.sources());
    std::vector<float> one;
    tbb::task_arena single(1);
    single.execute([&] { one = Mixer::renderMix(seq, project, 0, count, 0, media.sources()); });
    EXPECT_TRUE(one == many);
    // A range equals the same range of the full mix.
    const std::int64_t from = 123457, part = 54321;
    const auto range = Mixer::renderMix(seq, project, from, part, 0, media.sources());
    EXPECT_TRUE(std::equal(range.begin(), range.end(), many.begin() + 2 * from));
}

// Runs the same equaliser, gate and compressor over the whole buffer in one call and, on fresh
// copies, in 777-frame pieces; process takes a start and end frame within the buffer. The samples
// must match, and the gate and compressor must end in equal states, so state carried between calls
// matches state carried within one.
TEST(MixerChain, EffectStateCarriesAcrossCalls) {
    const auto input = noise(20000, 11);
    const std::vector<double> gains = {0, 6, 0, -9, 0, 12, 0, 0, 3, 0};
    auto whole = input;
    Equaliser eq(gains);
    NoiseGate gate = NoiseGate::make(-20);
    Compressor comp = Compressor::make(-24, 5, 3);
    eq.process(whole, 0, 20000);
    gate.process(whole, 0, 20000);
    comp.process(whole, 0, 20000);
    auto pieces = input;
    Equaliser eq2(gains);
    NoiseGate gate2 = NoiseGate::make(-20);
    Compressor comp2 = Compressor::make(-24, 5, 3);
    for (std::int64_t a = 0; a < 20000; a += 777) {
        const std::int64_t b = std::min<std::int64_t>(20000, a + 777);
        eq2.process(pieces, a, b);
        gate2.process(pieces, a, b);
        comp2.process(pieces, a, b);
    }
    EXPECT_TRUE(pieces == whole);
    EXPECT_EQ(gate2, gate);
    EXPECT_EQ(comp2, comp);
}

// ------------------------------------------------------ block after block

// A track of 40 s whose clips use every stateful part of the chain, on
// noise so the equaliser, gate and compressor keep working: equaliser, gate,
// compressor (alone and together), fades, speed, a ramp, reverse,
// crossfades, volume and pan keys, and a nested sequence with effects of its own.
struct BusyTrack {
    // Noise from seed 7 fills 60 s of source, more than the clips below read.
    SyntheticMedia media;
    MediaItem item = audioItem("/synthetic/noise.wav", 60);
    Project project;
    OrvSequence seq;

    BusyTrack() {
        media.byPath[item.path] = PCMSource::fromSamples(noise(48000 * 60, 7));
        project.media.push_back(item);
        OrvSequence inner;
        Clip innerClip = mediaClip(item, 0, 200, "inner");
        innerClip.sourceLimit = std::nullopt;
        innerClip.audio.edit().compOn = true;
        innerClip.audio.edit().compThresholdDB = -30;
        innerClip.audio.edit().eqOn = true;
        innerClip.audio.edit().eq[1] = 9;
        // The inner sequence, nested at the end of track 1, has a clip with its own compressor and
        // equaliser, so nesting also carries effect state.
        inner.audio[0].clips.push_back(innerClip);

        const std::vector<std::function<void(Clip&)>> settings = {
            [](Clip& c) { c.audio.edit().eqOn = true, c.audio.edit().eq = {3, -6, 12, 0, 4, -12, 0, 6, 0, 2}; },
            [](Clip& c) { c.audio.edit().gateOn = true, c.audio.edit().gateThresholdDB = -12; },
            [](Clip& c) { c.audio.edit().compOn = true, c.audio.edit().compThresholdDB = -20, c.audio.edit().compRatio = 6; },
            [](Clip& c) { c.audio.edit().fadeIn = 20, c.audio.edit().fadeOut = 31; },
            [](Clip& c) { c.speed.rate = 1.37; },
            [](Clip& c) { c.speed.rate = 0.8, c.speed.rampTo = 1.6; },
            [](Clip& c) { c.speed.reverse = true, c.speed.rate = 1.2; },
            [](Clip& c) {
                c.audio.edit().volumeKeys.set(0, -12), c.audio.edit().volumeKeys.set(40, 3);
                c.audio.edit().panKeys.set(10, -0.7), c.audio.edit().panKeys.set(70, 0.6);
            },
            [](Clip& c) {
                AudioFX& fx = c.audio.edit();
                fx.eqOn = fx.gateOn = fx.compOn = true;
                fx.eq[4] = 8, fx.gateThresholdDB = -18, fx.compThresholdDB = -15, fx.compMakeupDB = 4;
            },
        };
        // Nine 113-frame clips abut from frame 0. Each reads from 37 frames further into the
        // source than the one before, and all but every third clip have a 12-frame crossfade.
        std::int64_t at = 0;
        for (std::size_t i = 0; i < settings.size(); ++i) {
            Clip clip = mediaClip(item, at, 113, "c" + std::to_string(i));
            clip.sourceLimit = std::nullopt;
            clip.sourceIn = 37 * static_cast<std::int64_t>(i);
            if (i % 3 != 0) clip.transitionIn = crossfade(12);
            settings[i](clip);
            seq.audio[0].clips.push_back(clip);
            at += 113;
        }
        // Starts at frame 1017, right after the ninth clip, and runs 150 frames, ending near 38.9
        // s.
        Clip nested = nestedClip(inner, at, 150);
        nested.transitionIn = crossfade(10);
        nested.audio.edit().gateOn = true;
        nested.audio.edit().gateThresholdDB = -25;
        seq.audio[0].clips.push_back(nested);
        seq.audio[0].pan = -0.3;
        // A second track over the first for the mix.
        for (int i = 0; i < 4; ++i) {
            // Four 260-frame clips every 290 frames from frame 45 leave 30-frame gaps; compressor
            // and equaliser alternate between them.
            Clip clip = mediaClip(item, 45 + 290 * i, 260, "b" + std::to_string(i));
            clip.sourceLimit = std::nullopt;
            clip.audio.edit().compOn = i % 2 == 0;
            clip.audio.edit().eqOn = i % 2 == 1;
            clip.audio.edit().eq[6] = -9;
            seq.audio[1].clips.push_back(clip);
        }
        seq.audio[1].volumeDB = -4;
        seq.masterDB = -2;
        project.sequences = {seq, inner};
    }
};

// Gathers a streamed render, checking that its blocks come in order, each
// where the last ended and none longer than asked.
struct Gathered {
    std::vector<float> samples;
    std::int64_t longest = 0;
    bool inOrder = true;
    // The returned callback points at this Gathered, so the object must outlive the stream. Each
    // block must start where the gathered frames end: `from` plus half the floats so far. The sink
    // returns true so the stream goes on.
    Mixer::BlockSink sink(std::int64_t from) {
        return [this, from](std::span<const float> block, std::int64_t at) {
            inOrder = inOrder && at == from + static_cast<std::int64_t>(samples.size() / 2);
            longest = std::max(longest, static_cast<std::int64_t>(block.size() / 2));
            samples.insert(samples.end(), block.begin(), block.end());
            return true;
        };
    }
};

std::size_t mismatches(const std::vector<float>& a, const std::vector<float>& b) {
    // A size difference counts as that many mismatches, so a short render still fails.
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    std::size_t count = 0;
    // memcmp compares bit patterns, so -0 and 0 count as different and two identical NaNs as
    // equal.
    for (std::size_t i = 0; i < a.size(); ++i) count += std::memcmp(&a[i], &b[i], sizeof(float)) != 0;
    return count;
}

// The effects carry their state from block to block, so blocks of any size
// (a few frames, odd sizes that cut every clip, crossfade and effect in
// turn, the mixer's own) give the whole render's samples bit for bit.
TEST(MixerBlocks, ATrackAndAMixInBlocksEqualTheWholeRender) {
    // Block sizes of 4801 and 48007 frames cut clips, crossfades and effect runs at odd points,
    // and 333333 spans several clips. 0 leaves the choice to the mixer, whose blocks may then be
    // up to longestBlockFrames.
    BusyTrack busy;
    const OrvSequence& seq = busy.seq;
    const std::int64_t count = Mixer::sampleCount(seq);
    const auto wholeTrack = Mixer::renderTrack(seq.audio[0], seq, busy.project, 0, count, busy.media.sources());
    const auto wholeMix = Mixer::renderMix(seq, busy.project, 0, count, 0, busy.media.sources());
    // Makes sure the track is far from silent, so that matching samples mean something.
    ASSERT_GT(Mixer::peakDB(wholeTrack), -40);
    for (const std::int64_t block : {std::int64_t{4801}, std::int64_t{48000 + 7}, std::int64_t{333333}, std::int64_t{0}}) {
        SCOPED_TRACE(block);
        Gathered track, mix;
        ASSERT_TRUE(Mixer::streamTrack(seq.audio[0], seq, busy.project, 0, count, track.sink(0), busy.media.sources(), block));
        ASSERT_TRUE(Mixer::streamMix(seq, busy.project, 0, count, mix.sink(0), busy.media.sources(), block));
        EXPECT_EQ(mismatches(track.samples, wholeTrack), 0u);
        EXPECT_EQ(mismatches(mix.samples, wholeMix), 0u);
        EXPECT_TRUE(track.inOrder && mix.inOrder);
        EXPECT_LE(track.longest, block > 0 ? block : Mixer::longestBlockFrames);
    }
    // A range starting inside the clips streams as that range of the whole.
    const std::int64_t from = 48000 * 7 + 11, part = 48000 * 9;
    Gathered range;
    ASSERT_TRUE(Mixer::streamMix(seq, busy.project, from, part, range.sink(from), busy.media.sources(), 9999));
    EXPECT_EQ(mismatches(range.samples, std::vector<float>(wholeMix.begin() + 2 * from,
                                                          wholeMix.begin() + 2 * (from + part))), 0u);
}

// However long the sequence, a streamed render holds at most a minute of
// sound at a time; a false from the taker or a stop ends it.
TEST(MixerBlocks, BlocksStayShortAndTheTakerOrAStopEndsTheRender) {
    MixFixture fixture;
    OrvSequence seq = fixture.base();
    // At 30 fps, 36000 frames are 20 minutes. The sample count grows to match while the tone lasts
    // only two seconds at the end.
    seq.audio[0].clips.mut(0).start = 30 * 60 * 20;  // 20 minutes in
    fixture.project.sequences = {seq};
    const std::int64_t count = Mixer::sampleCount(seq);
    Gathered gathered;
    ASSERT_TRUE(Mixer::streamTrack(seq.audio[0], seq, fixture.project, 0, count, gathered.sink(0),
                                   fixture.media.sources()));
    EXPECT_EQ(static_cast<std::int64_t>(gathered.samples.size()), 2 * count);
    // The whole range is longer than a block, so at least one block is exactly longestBlockFrames
    // long.
    EXPECT_EQ(gathered.longest, Mixer::longestBlockFrames);
    // The last 48000 frames fall inside the tone's second second, so the end of the stream still
    // carries it at -6.02 dB.
    EXPECT_NEAR(Mixer::peakDB(gathered.samples, count - 48000), -6.02, 0.1);

    int blocks = 0;
    // The taker returns false on its third block, and that third block ends the render: streamMix
    // reports false and calls the taker no more.
    EXPECT_FALSE(Mixer::streamMix(seq, fixture.project, 0, count,
                                  [&](std::span<const float>, std::int64_t) { return ++blocks < 3; },
                                  fixture.media.sources()));
    EXPECT_EQ(blocks, 3);
    blocks = 0;
    // The comma expression counts the block and still returns true, so only the stop check ends
    // this render. It turns true once two blocks have been taken, and no third is delivered. The 0
    // before it leaves the block size to the mixer.
    EXPECT_FALSE(Mixer::streamMix(seq, fixture.project, 0, count,
                                  [&](std::span<const float>, std::int64_t) { return ++blocks, true; },
                                  fixture.media.sources(), 0, [&] { return blocks >= 2; }));
    EXPECT_EQ(blocks, 2);
}

// --------------------------------------------------------------- effects

TEST(MixerEffects, EqualiserBandsAtOrBelowAHundredthOfADecibelChangeNothing) {
    // Gains of ±0.01 dB and zeros must leave the samples bit for bit as they were, and so must an
    // empty list. A list of only six bands is accepted too, and 0.02 dB on band 5 is enough to
    // change the sound.
    const auto input = noise(4800, 2);
    auto out = input;
    Mixer::applyEQ(std::vector<double>{0.01, -0.01, 0, 0, 0, 0, 0, 0, 0, 0}, out);
    EXPECT_TRUE(out == input);
    Mixer::applyEQ(std::vector<double>{}, out);  // no bands at all
    EXPECT_TRUE(out == input);
    Mixer::applyEQ(std::vector<double>{0, 0, 0, 0, 0, 0.02}, out);
    EXPECT_FALSE(out == input);
}

TEST(MixerEffects, EqualiserGainIsLimitedToTwelveDecibels) {
    // A 1 kHz tone at 0.01 amplitude, far below full scale, so 12 dB more cannot clip.
    const auto tone = stereoOf(monoTone(0.01, 1000, 48000));
    auto at12 = tone, at30 = tone;
    Mixer::applyEQ(std::vector<double>{0, 0, 0, 0, 0, 12}, at12);
    Mixer::applyEQ(std::vector<double>{0, 0, 0, 0, 0, 30}, at30);
    // A 30 dB band setting gives the same samples as 12 dB, and the level measured from sample
    // 24000 on rises by 12 dB.
    EXPECT_TRUE(at12 == at30);
    EXPECT_NEAR(Mixer::peakDB(at12, 24000), Mixer::peakDB(tone, 24000) + 12, 0.05);
}

TEST(MixerEffects, CoefficientsAreTheRoundedExponentials) {
    using namespace MixerConstants;
    // Each coefficient is a one-pole step for a time constant at 48 kHz: gate decay 50 ms, opening
    // 1 ms, closing 40 ms, compressor decay 80 ms, attack 5 ms, release 80 ms. Exact equality
    // means each is worked out in double and then rounded to float.
    EXPECT_EQ(gateDecay, static_cast<float>(std::exp(-1 / (0.050 * 48000))));
    EXPECT_EQ(gateOpen, static_cast<float>(1 - std::exp(-1 / (0.001 * 48000))));
    EXPECT_EQ(gateClose, static_cast<float>(1 - std::exp(-1 / (0.040 * 48000))));
    EXPECT_EQ(compressorDecay, static_cast<float>(std::exp(-1 / (0.080 * 48000))));
    EXPECT_EQ(compressorAttack, static_cast<float>(1 - std::exp(-1 / (0.005 * 48000))));
    EXPECT_EQ(compressorRelease, static_cast<float>(1 - std::exp(-1 / (0.080 * 48000))));
}

TEST(MixerEffects, GateOpensFromSilenceAndHoldsThirtyMilliseconds) {
    std::vector<float> loud(2 * 4000, 0.5f);
    for (std::size_t i = 2 * 2000; i < loud.size(); ++i) loud[i] = 0;  // silent after frame 2000
    NoiseGate gate = NoiseGate::make(-45);
    gate.process(loud, 0, 4000);
    // The gate starts closed, so its first gain is one opening step from 0 toward 1, gateOpen.
    EXPECT_NEAR(loud[0], 0.5f * MixerConstants::gateOpen, 1e-7);  // rises from closed
    EXPECT_GT(loud[2 * 1000], 0.49f);
    // The envelope needs about 0.22 s to decay below -45 dB: still held open.
    EXPECT_EQ(gate.hold, 1439);
    EXPECT_GT(gate.gain, 0.5f);
}

TEST(MixerEffects, CompressorAttacksInFiveMillisecondsAndReleasesInEighty) {
    // 0.5 s at full scale (0 dB, 16 dB over a -20 dB threshold at 5:1), then
    // a -80 dB signal: the gain applied is output / input, sample by sample.
    constexpr std::int64_t loudFrames = 24000, frames = 48000;
    constexpr float quiet = 1e-4f;
    std::vector<float> input(2 * frames);
    // Both channels carry the same value: 1.0 for the first 24000 frames, then 1e-4, 80 dB down.
    for (std::int64_t k = 0; k < frames; ++k) input[2 * k] = input[2 * k + 1] = k < loudFrames ? 1.0f : quiet;
    auto out = input;
    // Threshold -20 dB, ratio 5, no makeup. The full-scale input is 20 dB over the threshold; 5:1
    // keeps 4 dB of that, a reduction of 16 dB.
    Compressor::make(-20, 5, 0).process(out, 0, frames);
    const auto reductionDB = [&](std::int64_t k) {
        // output / input per sample, in dB, taken positive as the reduction.
        return -20 * std::log10(static_cast<double>(out[2 * k]) / input[2 * k]);
    };
    // Attack: one time constant (240 frames) covers 1 - 1/e of the 16 dB step;
    // an 80 ms attack would have covered under 1 dB.
    EXPECT_NEAR(reductionDB(239), 16 * (1 - std::exp(-1.0)), 0.3);
    EXPECT_NEAR(reductionDB(loudFrames - 1), 16, 0.01);
    // Release: the envelope falls 8.7 dB in 80 ms and the reduction lags it
    // by the 80 ms release, so it still holds about 13.4 dB; a 5 ms release
    // would follow the envelope down to about 9.5 dB.
    EXPECT_NEAR(reductionDB(loudFrames + 3840), 13.4, 0.4);
    EXPECT_NEAR(reductionDB(frames - 1), 0, 0.5) << "released by the end";
}

// A ratio of 0.5 must leave a loud tone untouched. A -60 dB tone, below the -18 dB threshold,
// still gets the full 6 dB of makeup: -54 dB.
TEST(MixerEffects, CompressorBelowOneDoesNotCompressAndMakeupAlwaysApplies) {
    auto tone = stereoOf(monoTone(0.5, 1000, 48000));
    auto expanded = tone;
    Compressor::make(-18, 0.5, 0).process(expanded, 0, 48000);
    EXPECT_TRUE(expanded == tone);
    auto madeUp = stereoOf(monoTone(0.001, 1000, 48000));
    Compressor::make(-18, 3, 6).process(madeUp, 0, 48000);
    EXPECT_NEAR(Mixer::peakDB(madeUp, 24000), -60 + 6, 0.05);
}

// ----------------------------------------------------------------- nesting

TEST(MixerNesting, ANestedSequenceIsHeardThroughEightLevels) {
    // Builds levels + 1 sequences, each nesting the next, with the tone in the last. With 8 levels
    // between the top and the tone it is heard at full level; with 9 the top mix is exactly
    // silent.
    for (const int levels : {8, 9}) {
        SCOPED_TRACE(levels);
        MixFixture fixture;
        std::vector<OrvSequence> chain(static_cast<std::size_t>(levels + 1));
        chain.back() = fixture.base();  // the tone, `levels` below the top
        for (int i = levels - 1; i >= 0; --i)
            chain[static_cast<std::size_t>(i)].audio[0].clips.push_back(nestedClip(chain[static_cast<std::size_t>(i + 1)], 0, 60));
        fixture.project.sequences = chain;
        const auto mixed =
            Mixer::renderMix(chain.front(), fixture.project, 0, 96000, 0, fixture.media.sources());
        if (levels == 8) EXPECT_NEAR(Mixer::peakDB(mixed, 4800, 43200), -6.02, 0.1);
        else EXPECT_EQ(Mixer::peakDB(mixed), -180);
    }
}

TEST(MixerNesting, NestedClipPlaysItsRangeAtItsOwnSourceIn) {
    MixFixture fixture;
    OrvSequence inner = fixture.base();
    inner.audio[0].clips.mut(0).audio.edit().fadeIn = 30;  // rises over the first second
    OrvSequence outer;
    Clip nested = nestedClip(inner, 0, 30);
    // Source frame 30 of the inner sequence is where its 30-frame fade-in ends, so the nested clip
    // starts at full level and even its first 0.1 s reads -6.02 dB.
    nested.sourceIn = 30;  // starts after the fade
    outer.audio[0].clips.push_back(nested);
    fixture.project.sequences = {outer, inner};
    const auto mixed = Mixer::renderMix(outer, fixture.project, 0, 48000, 0, fixture.media.sources());
    EXPECT_NEAR(Mixer::peakDB(mixed, 0, 4800), -6.02, 0.1);
}

TEST(MixerNesting, ASequenceNestedInItselfManyTimesFinishesTheSameWayEveryTime) {
    MixFixture fixture;
    OrvSequence loop = fixture.base();
    // The tone is shortened to two frames, so the nested clips placed from frame 2 onward are the
    // only other sound.
    loop.audio[0].clips.mut(0).duration = 2;
    // Even i goes to track 1 and odd i to track 0, at frames 2 to 5, one frame each. The list of
    // sequences is only set afterwards, so each nested clip refers to a sequence that itself holds
    // these clips.
    for (int i = 0; i < 4; ++i) loop.audio[1 - i % 2].clips.push_back(nestedClip(loop, 2 + i, 1));
    fixture.project.sequences = {loop};
    const std::int64_t count = Mixer::sampleCount(loop);
    // 4 nested clips on each of 8 levels would be 4^8 renders; the budget stops it.
    const auto first = Mixer::renderMix(loop, fixture.project, 0, count, 0, fixture.media.sources());
    std::vector<float> second;
    tbb::task_arena single(1);
    single.execute([&] { second = Mixer::renderMix(loop, fixture.project, 0, count, 0, fixture.media.sources()); });
    EXPECT_TRUE(first == second);
    // Track 0 holds the clips at frames 3 and 5, so the first nested clip in track order is at
    // frame 3, samples 4800 to 6400.
    EXPECT_GT(Mixer::peakDB(first, 3 * 1600, 4 * 1600), -100);  // the first nested clip in track order is heard
}

// ------------------------------------------------------------------ peakDB

TEST(MixerPeakDB, LevelsOfStretchesOfAMix) {
    // The loudest sample is 0.5 in magnitude, -6.0206 dB.
    std::vector<float> half = {0.1f, -0.5f, 0.25f, 0.0f};
    EXPECT_NEAR(Mixer::peakDB(half), -6.0206, 1e-3);
    EXPECT_EQ(Mixer::peakDB(std::vector<float>(100, 0.0f)), -180);
    // From and to are stereo frames: 1 to 1 is empty and gives the -180 floor, while from 1 alone
    // covers the floats 0.25 and 0, 20 log10(0.25).
    EXPECT_EQ(Mixer::peakDB(half, 1, 1), -180);
    EXPECT_NEAR(Mixer::peakDB(half, 1), 20 * std::log10(0.25), 1e-6);
    EXPECT_EQ(Mixer::peakDB(std::vector<float>{1.0f, 1.0f}), 0);
    // Not-a-number values are passed over; ranges beyond the samples are clamped.
    std::vector<float> odd = {std::nanf(""), 0.5f, 0.125f, 0.0f};
    EXPECT_NEAR(Mixer::peakDB(odd), -6.0206, 1e-3);
    EXPECT_NEAR(Mixer::peakDB(odd, -5, 99), -6.0206, 1e-3);
    EXPECT_EQ(Mixer::peakDB(odd, 7, 3), -180);
    EXPECT_EQ(Mixer::peakDB({}, 0, 10), -180);
}

// ------------------------------------------------------------------ labels

TEST(EQModeLabel, BandTexts) {
    // Whole thousands print as "1k", "8k" or "16k", a fractional thousand as "2.5k". Values below
    // a thousand print as they are, with a decimal only when fractional. Negative zero prints "0".
    // For 1e300 only the trailing 'k' is checked.
    const std::vector<std::pair<double, std::string>> cases = {
        {500, "500"}, {1000, "1k"}, {16000, "16k"}, {2500, "2.5k"}, {31.5, "31.5"}, {31, "31"},
        {62, "62"},   {125, "125"}, {8000, "8k"},   {0, "0"},       {-0.0, "0"},    {1e300, std::string()},
    };
    for (const auto& [hz, text] : cases) {
        if (text.empty()) {
            EXPECT_EQ(EQMode::label(hz).back(), 'k');  // enormous whole values still print without overflow
            continue;
        }
        EXPECT_EQ(EQMode::label(hz), text) << hz;
    }
    std::vector<std::string> bands;
    for (double hz : equaliserBandsHz) bands.push_back(EQMode::label(hz));
    // The ten equaliser bands in order; index 5 is 1k, the band the level table raises on the 1
    // kHz tone.
    EXPECT_EQ(bands, (std::vector<std::string>{"31", "62", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"}));
}

}  // namespace
}  // namespace orv
