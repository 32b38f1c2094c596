#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

#include "engine/Stems.h"
#include "platform/media/AudioDecode.h"
#include "SoundTestSupport.h"

namespace orv {
namespace {

using namespace soundtest;
namespace fs = std::filesystem;

class Stems : public TempSupportFolder {
protected:
    MixFixture fixture;

    // The 200 % speed check's sequence: 30 frames (1.0 s) at 30/1.
    OrvSequence shortSequence() {
        return fixture.seqWith([](OrvSequence& s) {
            s.audio[0].clips.mut(0).speed.rate = 2;
            s.audio[0].clips.mut(0).duration = 30;
        });
    }
};

TEST_F(Stems, StemFileIsTheSequencesLength) {
    const OrvSequence seq = shortSequence();
    fixture.project.sequences = {seq};
    const auto stem = Mixer::stem(seq.audio[0], seq, fixture.project, fixture.media.sources());
    ASSERT_TRUE(stem);
    EXPECT_EQ(stem->url, AppFolders::sub("Mix Cache") / (hex16(Mixer::stemKey(seq.audio[0], seq, fixture.project)) + ".caf"));
    const auto decoded = media::decodeAudio(stem->url.string());
    EXPECT_EQ(decoded.frames, 48000);
    EXPECT_EQ(stem->peaksL.size(), 101u);
    EXPECT_EQ(stem->peaksR.size(), 101u);
    EXPECT_NEAR(stem->peaksL[50], 0.5f, 1e-3);

    // The file holds the track's render: clip chain and pan, nothing of the level.
    const auto mixed = Mixer::renderMix(seq, fixture.project, 0, 48000, 0, fixture.media.sources());
    ASSERT_EQ(decoded.samples.size(), mixed.size());
    EXPECT_TRUE(decoded.samples == mixed);
}

TEST_F(Stems, TrackPanIsInTheStemButNotItsLevel) {
    OrvSequence seq = fixture.base();
    seq.audio[0].pan = -0.5;
    seq.audio[0].volumeDB = -20;
    seq.masterDB = -20;
    fixture.project.sequences = {seq};
    const auto stem = Mixer::stem(seq.audio[0], seq, fixture.project, fixture.media.sources());
    ASSERT_TRUE(stem);
    EXPECT_NEAR(20 * std::log10(stem->peaksL[50]), -6.02, 0.1);
    EXPECT_NEAR(20 * std::log10(stem->peaksR[50]), -12.04, 0.1);
}

TEST_F(Stems, ReusedWithinARunUntilTheFileDisappears) {
    const OrvSequence seq = shortSequence();
    fixture.project.sequences = {seq};
    const auto first = Mixer::stem(seq.audio[0], seq, fixture.project, fixture.media.sources());
    ASSERT_TRUE(first);
    const auto written = fs::last_write_time(first->url);
    fs::last_write_time(first->url, written - std::chrono::hours(1));
    const auto again = Mixer::stem(seq.audio[0], seq, fixture.project, fixture.media.sources());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *first);
    EXPECT_EQ(fs::last_write_time(first->url), written - std::chrono::hours(1));  // not rendered again

    fs::remove(first->url);
    const auto remade = Mixer::stem(seq.audio[0], seq, fixture.project, fixture.media.sources());
    ASSERT_TRUE(remade);
    EXPECT_TRUE(fs::exists(remade->url));
    EXPECT_EQ(remade->peaksL, first->peaksL);
}

TEST_F(Stems, UnwritableFolderGivesNoStem) {
    const OrvSequence seq = shortSequence();
    fixture.project.sequences = {seq};
    // A file where the folder should be: nothing can be written into it.
    fs::create_directories(folder / "support");
    std::ofstream(folder / "support" / "Mix Cache") << "not a folder";
    EXPECT_FALSE(Mixer::stem(seq.audio[0], seq, fixture.project, fixture.media.sources()));
}

// ------------------------------------------------------------------- keys

struct KeyCase {
    const char* name;
    std::function<void(Project&, OrvSequence&, Track&)> change;
    bool changesKey;
};

TEST_F(Stems, KeyFollowsWhatTheSoundDependsOn) {
    OrvSequence inner = fixture.base();
    OrvSequence seq = fixture.base();
    seq.audio[0].clips.push_back(nestedClip(inner, 60, 30));
    fixture.project.sequences = {seq, inner};
    const std::uint64_t before = Mixer::stemKey(seq.audio[0], seq, fixture.project);

    const std::vector<KeyCase> cases = {
        {"volume", [](Project&, OrvSequence&, Track& t) { t.volumeDB = -12; }, false},
        {"mute", [](Project&, OrvSequence&, Track& t) { t.muted = true; }, false},
        {"solo", [](Project&, OrvSequence&, Track& t) { t.solo = true; }, false},
        {"lock", [](Project&, OrvSequence&, Track& t) { t.locked = true; }, false},
        {"name", [](Project&, OrvSequence&, Track& t) { t.name = "Dialogue"; }, false},
        {"master", [](Project&, OrvSequence& s, Track&) { s.masterDB = -3; }, false},
        {"another track", [](Project&, OrvSequence& s, Track&) { s.audio[1].volumeDB = 4; }, false},
        {"pan", [](Project&, OrvSequence&, Track& t) { t.pan = 0.25; }, true},
        {"clip gain", [](Project&, OrvSequence&, Track& t) { t.clips.mut(0).audio.edit().gainDB = 1; }, true},
        {"clip fade", [](Project&, OrvSequence&, Track& t) { t.clips.mut(0).audio.edit().fadeOut = 3; }, true},
        {"clip speed", [](Project&, OrvSequence&, Track& t) { t.clips.mut(0).speed.rate = 1.5; }, true},
        {"clip name", [](Project&, OrvSequence&, Track& t) { t.clips.mut(0).name = "other"; }, true},
        {"rate", [](Project&, OrvSequence& s, Track&) { s.rate = FrameRate{25, 1}; }, true},
        {"length", [](Project&, OrvSequence& s, Track&) { s.video[0].clips.push_back(mediaClip(MediaItem{}, 200, 5)); }, true},
        {"media path", [](Project& p, OrvSequence&, Track&) { p.media.mut(0).path = "/elsewhere/tone.wav"; }, true},
        {"unused media path", [](Project& p, OrvSequence&, Track&) { p.media.mut(1).path = "/elsewhere/quiet.wav"; }, false},
        {"nested content",
         [](Project& p, OrvSequence&, Track&) { p.sequences[1].audio[0].clips.mut(0).audio.edit().gainDB = -1; }, true},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Project project = fixture.project;
        OrvSequence changed = seq;
        Track track = changed.audio[0];
        c.change(project, changed, track);
        changed.audio[0] = track;
        project.sequences[0] = changed;
        EXPECT_EQ(Mixer::stemKey(track, changed, project) != before, c.changesKey);
    }
    EXPECT_EQ(Mixer::stemKey(seq.audio[0], seq, fixture.project), before);  // stable
}

TEST_F(Stems, TracksDifferingOnlyInIdHaveDifferentKeys) {
    OrvSequence seq = fixture.base();
    Track twin = seq.audio[0];
    twin.id = Uuid::make();
    EXPECT_NE(Mixer::stemKey(twin, seq, fixture.project), Mixer::stemKey(seq.audio[0], seq, fixture.project));
}

TEST_F(Stems, RelinkingMediaInsideNestedSequencesChangesTheKey) {
    // top -> middle -> inner -> tone: the tone's path enters the top track's key.
    OrvSequence inner = fixture.base();
    OrvSequence middle;
    middle.audio[0].clips.push_back(nestedClip(inner, 0, 60));
    OrvSequence top;
    top.audio[0].clips.push_back(nestedClip(middle, 0, 60));
    fixture.project.sequences = {top, middle, inner};
    const auto before = Mixer::stemKey(top.audio[0], top, fixture.project);
    Project relinked = fixture.project;
    relinked.media.mut(0).path = "/relinked/tone.wav";
    EXPECT_NE(Mixer::stemKey(top.audio[0], top, relinked), before);
}

TEST_F(Stems, ASequenceNestedInItselfStillGetsAKey) {
    OrvSequence loop = fixture.base();
    for (int i = 0; i < 10; ++i) loop.audio[1].clips.push_back(nestedClip(loop, 60 + i, 1));
    fixture.project.sequences = {loop};
    // Ten nested clips on each of eight levels: walked once per level, not 10^8 times.
    const auto key = Mixer::stemKey(loop.audio[1], loop, fixture.project);
    EXPECT_EQ(Mixer::stemKey(loop.audio[1], loop, fixture.project), key);
    Project relinked = fixture.project;
    relinked.media.mut(0).path = "/relinked/tone.wav";
    EXPECT_NE(Mixer::stemKey(loop.audio[1], loop, relinked), key);
}

TEST_F(Stems, UnencodableTracksKeepTheirKeyButNeverShareOne) {
    // A clip named after a file whose name is not UTF-8 (Linux allows it),
    // and one whose nested sequence holds such a name.
    OrvSequence inner = fixture.base();
    inner.audio[0].clips.mut(0).name = "caf\xe9";
    OrvSequence seq = fixture.base();
    seq.audio[1].clips.push_back(nestedClip(inner, 60, 30));
    fixture.project.sequences = {seq, inner};
    Track a = seq.audio[0];
    a.clips.mut(0).name = "take\xff";
    const std::uint64_t key = Mixer::stemKey(a, seq, fixture.project);
    EXPECT_EQ(Mixer::stemKey(a, seq, fixture.project), key) << "the same track keeps its key: its stem is not rendered again";
    EXPECT_EQ(Mixer::stemKey(seq.audio[1], seq, fixture.project), Mixer::stemKey(seq.audio[1], seq, fixture.project))
        << "likewise through an unencodable nested sequence";

    Track louder = a;
    louder.clips.mut(0).audio.edit().gainDB = 3;
    EXPECT_NE(Mixer::stemKey(louder, seq, fixture.project), key) << "a changed setting changes the key";
    Track twin = a;
    twin.id = Uuid::make();
    EXPECT_NE(Mixer::stemKey(twin, seq, fixture.project), key) << "another track";
    Track other = a;
    other.clips.mut(0).name = "take\xfe";
    EXPECT_NE(Mixer::stemKey(other, seq, fixture.project), key) << "another unencodable text";
    Project changedInner = fixture.project;
    changedInner.sequences[1].audio[0].clips.mut(0).audio.edit().gainDB = -2;
    EXPECT_NE(Mixer::stemKey(seq.audio[1], seq, changedInner), Mixer::stemKey(seq.audio[1], seq, fixture.project));
}

// ----------------------------------------------------------- peaks, CAF

TEST(StemPeaks, PerBucketPeaksOfEachSide) {
    std::vector<float> stereo(2 * 960, 0.0f);
    stereo[2 * 3] = -0.5f;
    stereo[2 * 700 + 1] = 0.25f;
    const auto [left, right] = Mixer::peaks(stereo, 480);
    EXPECT_EQ(left, (std::vector<float>{0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(right, (std::vector<float>{0.0f, 0.25f, 0.0f}));
    const auto [none, alsoNone] = Mixer::peaks({}, 480);
    EXPECT_EQ(none, std::vector<float>{0.0f});
    EXPECT_EQ(alsoNone, std::vector<float>{0.0f});
    EXPECT_EQ(Mixer::peaks(stereo, 0).first.size(), 961u);  // a bucket of at least one frame
}

TEST_F(Stems, WriteCAFRoundTripsAndReplaces) {
    const fs::path path = folder / "out.caf";
    std::vector<float> samples = stereoOf(monoTone(0.25, 100, 70000));  // more than one 65 536-frame chunk
    samples[1] = -0.75f;
    ASSERT_TRUE(Mixer::writeCAF(samples, path));
    auto decoded = media::decodeAudio(path.string());
    EXPECT_EQ(decoded.frames, 70000);
    EXPECT_TRUE(decoded.samples == samples);
    ASSERT_TRUE(Mixer::writeCAF(std::vector<float>{0.5f}, path));  // fewer than 2 samples: no frames
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(Mixer::writeCAF(samples, folder / "no-such-folder" / "out.caf"));
}

}  // namespace
}  // namespace orv
