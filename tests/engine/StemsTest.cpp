/*
 * Tests the Mixer's stems, the per-track renders written as CAF files into the Mix Cache folder
 * together with their per-bucket peaks. Each test gets a fresh temporary support folder and a
 * MixFixture of in-memory tone and hiss sources. It asks Mixer::stem or Mixer::prepareStem for a
 * track's stem and checks the file, its decoded samples and its peaks against a direct render.
 * Later groups check when a stem file is removed once nothing holds it, how other editors' locks
 * are respected, stopping a render through the stop callback, which edits change the stem key, and
 * the peak and CAF writers on their own.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/Stems.h"
#include "platform/media/AudioDecode.h"
#include "tests/FailingWrites.h"
#include "SoundTestSupport.h"

namespace orv {
namespace {

using namespace soundtest;
namespace fs = std::filesystem;

// Each test runs in its own temporary support folder, set up and removed by TempSupportFolder.
// Because the MixFixture's media come from memory, stems render without decoding any file unless a
// test writes a real WAV and passes no sources.
class Stems : public TempSupportFolder {
protected:
    // Holds the project that stemKey reads, so tests assign fixture.project.sequences before each
    // request. Otherwise the key would be taken against a project that lacks the sequence.
    MixFixture fixture;

    // The 200 % speed check's sequence: 30 frames (1.0 s) at 30/1.
    OrvSequence shortSequence() {
        // Rate 2 over 30 frames at 30/1 makes a 1.0 s sequence, which is 48 000 frames at 48 kHz.
        // StemFileIsTheSequencesLength expects exactly that count.
        return fixture.seqWith([](OrvSequence& s) {
            s.audio[0].clips.mut(0).speed.rate = 2;
            s.audio[0].clips.mut(0).duration = 30;
        });
    }
};

// The names in the Mix Cache folder, hidden working files included.
std::vector<std::string> mixCacheNames() {
    // Lists the folder directly instead of asking the Mixer, so a leftover working file under any
    // name shows up. Sorting makes the comparison with a one-name vector independent of directory
    // order.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(AppFolders::sub("Mix Cache")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Stems, StemFileIsTheSequencesLength) {
    const OrvSequence seq = shortSequence();
    fixture.project.sequences = {seq};
    const auto stem = Mixer::stem(seq.audio[0], seq, fixture.project, fixture.media.sources());
    ASSERT_TRUE(stem);
    // The file name is the 16-digit hex form of the stem key plus ".caf", so the key alone decides
    // which file a request lands on.
    EXPECT_EQ(stem->url, AppFolders::sub("Mix Cache") / (hex16(Mixer::stemKey(seq.audio[0], seq, fixture.project)) + ".caf"));
    const auto decoded = media::decodeAudio(stem->url.string());
    EXPECT_EQ(decoded.frames, 48000);
    // 48 000 frames in 480-frame (10 ms) buckets give 101 entries, 48 000 / 480 + 1. In the same
    // way PerBucketPeaksOfEachSide gets 3 entries from 960 frames.
    EXPECT_EQ(stem->peaksL.size(), 101u);
    EXPECT_EQ(stem->peaksR.size(), 101u);
    // Bucket 50 lies inside the clip, where the centred tone peaks at its amplitude of 0.5.
    EXPECT_NEAR(stem->peaksL[50], 0.5f, 1e-3);

    // The file holds the track's render: clip chain and pan, nothing of the level.
    const auto mixed = Mixer::renderMix(seq, fixture.project, 0, 48000, 0, fixture.media.sources());
    ASSERT_EQ(decoded.samples.size(), mixed.size());
    // Exact float equality rather than a tolerance: any lossy sample conversion on the way into or
    // out of the CAF file would fail here.
    EXPECT_TRUE(decoded.samples == mixed);
}

// A stem is written block after block; its file and peaks are those of the
// track rendered whole. 150 s of clips with effects, crossfades and a nested
// sequence: several blocks, whose edges fall inside 10 ms peak buckets.
TEST_F(Stems, AStemWrittenInBlocksIsTheWholeTrack) {
    OrvSequence inner = fixture.base();
    // The inner sequence's clip gets a compressor, so the nested clips below carry processing of
    // their own.
    inner.audio[0].clips.mut(0).audio.edit().compOn = true;
    OrvSequence seq;
    std::vector<Clip> clips;
    // 75 clips of 60 frames vary their effects by i: every fifth is the hiss, some get EQ, gate or
    // compressor, fades of 0 to 4 frames, volume keys and crossfades. Together they make a 150 s
    // track.
    for (std::int64_t i = 0; i < 75; ++i) {
        Clip clip = mediaClip(i % 5 == 4 ? fixture.hiss : fixture.tone, 60 * i, 60);
        AudioFX& fx = clip.audio.edit();
        fx.eqOn = i % 3 == 0;
        fx.eq[5] = 7;
        fx.gateOn = i % 4 == 1;
        fx.compOn = i % 2 == 0;
        fx.fadeOut = i % 5;
        fx.volumeKeys.set(0, -3.0 * static_cast<double>(i % 4));
        fx.volumeKeys.set(45, 0);
        if (i % 3 == 1) clip.transitionIn = Transition{TransitionKind::crossfade, 9, {}, Direction::left};
        // Replaces the clip whole for i of 3, 10, 17 and so on, so these nested clips drop the
        // effects and transition set just above.
        if (i % 7 == 3) clip = nestedClip(inner, 60 * i, 60);
        clips.push_back(clip);
    }
    seq.audio[0].clips = SharedList<Clip>(std::move(clips));
    seq.audio[0].clips.mut(74).duration = 61;  // 4501 frames: blocks of 900 200 frames
    fixture.project.sequences = {seq, inner};
    const std::int64_t count = Mixer::sampleCount(seq);
    // This guards the test's premise. The sequence has 4501 × 1600 = 7 201 600 sample frames, so
    // an eighth is 900 200, which leaves 200 frames into a 480-frame bucket and puts a block edge
    // inside a bucket. With 4500 frames the eighth would be 900 000, a whole number of buckets,
    // and the split would go untested.
    ASSERT_NE(count / 8 % Mixer::peakFrames, 0);

    const auto stem = Mixer::stem(seq.audio[0], seq, fixture.project, fixture.media.sources());
    ASSERT_TRUE(stem);
    const auto whole = Mixer::renderTrack(seq.audio[0], seq, fixture.project, 0, count, fixture.media.sources());
    const auto decoded = media::decodeAudio(stem->url.string());
    ASSERT_EQ(decoded.frames, count);
    EXPECT_TRUE(decoded.samples == whole);
    // These are the whole render's peaks at the same bucket size, so a bucket split between two
    // written blocks must come out as if it had been measured at once.
    const auto [left, right] = Mixer::peaks(whole, Mixer::peakFrames);
    EXPECT_TRUE(stem->peaksL == left);
    EXPECT_TRUE(stem->peaksR == right);
    EXPECT_EQ(mixCacheNames(), std::vector<std::string>{stem->url.filename().string()}) << "no working file left";
}

TEST_F(Stems, TrackPanIsInTheStemButNotItsLevel) {
    OrvSequence seq = fixture.base();
    // The pan is meant to reach the stem, while the -20 dB track volume and -20 dB master are
    // meant to stay out of it.
    seq.audio[0].pan = -0.5;
    seq.audio[0].volumeDB = -20;
    seq.masterDB = -20;
    fixture.project.sequences = {seq};
    const auto stem = Mixer::stem(seq.audio[0], seq, fixture.project, fixture.media.sources());
    ASSERT_TRUE(stem);
    // Left keeps the tone's 0.5 (-6.02 dB) and right halves to 0.25 (-12.04 dB) at pan -0.5. Had
    // the two -20 dB levels been applied, the peaks would sit near -46 dB.
    EXPECT_NEAR(20 * std::log10(stem->peaksL[50]), -6.02, 0.1);
    EXPECT_NEAR(20 * std::log10(stem->peaksR[50]), -12.04, 0.1);
}

TEST_F(Stems, ReusedWithinARunUntilTheFileDisappears) {
    const OrvSequence seq = shortSequence();
    fixture.project.sequences = {seq};
    const auto first = Mixer::stem(seq.audio[0], seq, fixture.project, fixture.media.sources());
    ASSERT_TRUE(first);
    const auto written = fs::last_write_time(first->url);
    // Backdates the file by an hour; if the second request rewrote the file, its time would move
    // forward again.
    fs::last_write_time(first->url, written - std::chrono::hours(1));
    const auto again = Mixer::stem(seq.audio[0], seq, fixture.project, fixture.media.sources());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *first);
    EXPECT_EQ(fs::last_write_time(first->url), written - std::chrono::hours(1));  // not rendered again

    // Deleting the file behind the Mixer's back must not return a stem that points at nothing: the
    // next request renders again at the same path, with the same peaks.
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
    // A regular file named "Mix Cache" where the folder belongs makes the folder impossible to
    // create, so both entry points must report failure instead of throwing.
    std::ofstream(folder / "support" / "Mix Cache") << "not a folder";
    EXPECT_FALSE(Mixer::stem(seq.audio[0], seq, fixture.project, fixture.media.sources()));
    const Mixer::StemResult result = Mixer::prepareStem(seq.audio[0], seq, fixture.project, fixture.media.sources());
    EXPECT_FALSE(result.stem);
    // prepareStem also tells why, naming the folder in curly quotes; stem only returns an empty
    // optional.
    EXPECT_EQ(result.problem, "the folder \u201CMix Cache\u201D cannot be written to");
}

TEST_F(Stems, AStemThatCannotBeWrittenSaysWhyAndLeavesNothing) {
    const OrvSequence seq = shortSequence();
    fixture.project.sequences = {seq};
    Mixer::StemResult result;
    {
        // The stem needs 48 000 frames × 2 channels × 4 bytes = 384 000 bytes, so a 64 KiB limit
        // cuts it off partway.
        testing::WriteLimit limit(64 * 1024);  // the 384 000-byte stem fails mid-write
        result = Mixer::prepareStem(seq.audio[0], seq, fixture.project, fixture.media.sources());
    }
    EXPECT_FALSE(result.stem);
    // A failed write counts as a problem, not a stop, so a caller can tell the two apart.
    EXPECT_FALSE(result.stopped);
    // The disk itself has room: the folder is named instead.
    EXPECT_EQ(result.problem, "the folder \u201CMix Cache\u201D cannot be written to");
    // The partly written working file must be removed too, not just left without a stem.
    EXPECT_TRUE(mixCacheNames().empty());
    // With room again the next request makes it.
    const Mixer::StemResult again = Mixer::prepareStem(seq.audio[0], seq, fixture.project, fixture.media.sources());
    EXPECT_TRUE(again.stem);
    EXPECT_FALSE(again.problem);
}

TEST_F(Stems, ADecodedSoundThatCannotBeStoredIsSaidAndTheStemMadeAgain) {
    const fs::path wav = folder / "tone.wav";
    {
        // 96 000 frames at 48 kHz make a real 2 s WAV on disk, because this test needs the
        // decoding path that stores into the Audio Cache.
        const auto bytes = *AudioCache::wavData(monoTone(0.5, 1000, 96000), 48000);
        std::ofstream out(wav, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const MediaItem item = audioItem(wav.string(), 2.0);
    fixture.project.media.push_back(item);
    OrvSequence seq;
    seq.audio[0].clips.push_back(mediaClip(item, 0, 30));
    fixture.project.sequences = {seq};

    Mixer::StemResult lacking;
    {
        // The 768 000 bytes of decoded sound cannot be stored; the 384 000-byte stem can.
        testing::WriteLimit limit(500'000);
        // Called without MixSources, so the tone is decoded from the WAV file instead of being
        // taken from the fixture's memory.
        lacking = Mixer::prepareStem(seq.audio[0], seq, fixture.project);
    }
    // The stem is still made and stored; only its media is missing.
    ASSERT_TRUE(lacking.stem);
    EXPECT_EQ(lacking.problem, "the folder \u201CAudio Cache\u201D cannot be written to");
    // Every peak is 0: the clip whose decoded sound could not be stored contributes silence to
    // this stem.
    EXPECT_EQ(*std::max_element(lacking.stem->peaksL.begin(), lacking.stem->peaksL.end()), 0.0f);

    // Not kept as the track's sound: the next request makes it whole.
    const Mixer::StemResult whole = Mixer::prepareStem(seq.audio[0], seq, fixture.project);
    ASSERT_TRUE(whole.stem);
    EXPECT_FALSE(whole.problem);
    // The second request renders the tone at full level, which shows the silent stem was not kept
    // under the track's key.
    EXPECT_NEAR(whole.stem->peaksL[50], 0.5f, 1e-3);
}

TEST_F(Stems, AStopReachesTheFirstDecodingOfItsMedia) {
    const fs::path wav = folder / "long.wav";
    {
        // 10 s of sound gives the decoder several chunks, so a stop after the first one leaves
        // most of the decoding undone.
        const auto bytes = *AudioCache::wavData(monoTone(0.5, 1000, 10 * 48000), 48000);
        std::ofstream out(wav, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const MediaItem item = audioItem(wav.string(), 10.0);
    fixture.project.media.push_back(item);
    OrvSequence seq;
    seq.audio[0].clips.push_back(mediaClip(item, 0, 300));
    fixture.project.sequences = {seq};
    std::atomic<int> asked{0};
    const Mixer::StemResult stopped =
        Mixer::prepareStem(seq.audio[0], seq, fixture.project, {}, [&] { return ++asked >= 2; });
    EXPECT_TRUE(stopped.stopped);
    // Nothing of the partial decoding may be stored in the Audio Cache, and no stem or working
    // file may be left in the Mix Cache.
    EXPECT_TRUE(fs::is_empty(AppFolders::sub("Audio Cache"))) << "the decoding stopped after its first chunk";
    EXPECT_TRUE(mixCacheNames().empty());
}

// ------------------------------------------------------ files let go

TEST_F(Stems, AReplacedStemGoesOnceNothingHoldsIt) {
    const OrvSequence original = shortSequence();
    fixture.project.sequences = {original};
    std::optional<Mixer::Stem> first = Mixer::stem(original.audio[0], original, fixture.project, fixture.media.sources());
    ASSERT_TRUE(first);
    const fs::path firstFile = first->url;

    OrvSequence edited = original;  // an ordinary edit of the track
    // A gain change alters the key, so the edited track gets a second file while the first is
    // still held.
    edited.audio[0].clips.mut(0).audio.edit().gainDB = -3;
    fixture.project.sequences = {edited};
    std::optional<Mixer::Stem> second = Mixer::stem(edited.audio[0], edited, fixture.project, fixture.media.sources());
    ASSERT_TRUE(second);
    ASSERT_NE(second->url, firstFile);
    // A file whose Mixer::Stem is still alive survives, even though it is no longer the newest
    // stem of its track.
    EXPECT_TRUE(fs::exists(firstFile)) << "still held, as by the build that plays it";

    first.reset();  // the build that replaced it is installed: the old one is let go
    // The file goes as soon as the last Mixer::Stem naming it is destroyed, with no trim in
    // between.
    EXPECT_FALSE(fs::exists(firstFile));
    const fs::path secondFile = second->url;
    second.reset();
    // Being the newest stem of its track keeps a file even with no holder, so playback can reopen
    // it later.
    EXPECT_TRUE(fs::exists(secondFile)) << "the newest stem of its track stays, held or not";
    EXPECT_EQ(mixCacheNames(), std::vector<std::string>{secondFile.filename().string()});

    // Forgotten too: asked for again (an undo), it is made anew.
    fixture.project.sequences = {original};
    const auto undone = Mixer::stem(original.audio[0], original, fixture.project, fixture.media.sources());
    ASSERT_TRUE(undone);
    // The undone edit gives back the original key and so the same path, and the file is rendered
    // there anew.
    EXPECT_EQ(undone->url, firstFile);
    EXPECT_TRUE(fs::exists(firstFile));
    // The undo made the edited stem a replaced, unheld one, so it is removed at once.
    EXPECT_FALSE(fs::exists(secondFile)) << "the undone edit's stem went in its turn";
}

TEST_F(Stems, AStemSharedByTwoSequencesStaysWhileEitherNamesIt) {
    OrvSequence a = shortSequence();
    // The copy keeps the track's id and contents and differs only in the sequence id.
    OrvSequence b = a;  // the same track with the same sound in a second sequence
    b.id = Uuid::make();
    fixture.project.sequences = {a, b};
    std::optional<Mixer::Stem> fromA = Mixer::stem(a.audio[0], a, fixture.project, fixture.media.sources());
    std::optional<Mixer::Stem> fromB = Mixer::stem(b.audio[0], b, fixture.project, fixture.media.sources());
    ASSERT_TRUE(fromA && fromB);
    // One file for both, so the key takes the track id and its sound but not the sequence id.
    ASSERT_EQ(fromA->url, fromB->url);
    const fs::path shared = fromA->url;

    a.audio[0].clips.mut(0).audio.edit().gainDB = -3;
    fixture.project.sequences = {a, b};
    const auto changedA = Mixer::stem(a.audio[0], a, fixture.project, fixture.media.sources());
    ASSERT_TRUE(changedA);
    fromA.reset();
    fromB.reset();
    // Sequence b's track still has this stem as its newest, so releasing every holder does not
    // remove the file.
    EXPECT_TRUE(fs::exists(shared)) << "the second sequence's track still names it";

    b.audio[0] = a.audio[0];
    fixture.project.sequences = {a, b};
    const auto changedB = Mixer::stem(b.audio[0], b, fixture.project, fixture.media.sources());
    ASSERT_TRUE(changedB);
    EXPECT_EQ(changedB->url, changedA->url);
    // Once b's track also moves to the new key, no track names the old stem and it goes.
    EXPECT_FALSE(fs::exists(shared));
}

TEST_F(Stems, AnEmptiedOrRemovedTrackLetsItsStemGo) {
    const OrvSequence seq = shortSequence();
    fixture.project.sequences = {seq};
    const fs::path file = Mixer::stem(seq.audio[0], seq, fixture.project, fixture.media.sources())->url;
    // settleTracks gets the ids of the tracks of seq that still have sound. Listing the track
    // keeps its stem.
    Mixer::settleTracks(fixture.project, seq.id, {seq.audio[0].id});
    EXPECT_TRUE(fs::exists(file));
    // An empty list lets every stem of seq's tracks go, removing the file immediately.
    Mixer::settleTracks(fixture.project, seq.id, {});  // a build found the track empty, or gone
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Stems, ASequenceGoneFromTheProjectLetsItsStemsGo) {
    const OrvSequence kept = shortSequence(), deleted = shortSequence();
    fixture.project.sequences = {kept, deleted};
    const fs::path keptFile = Mixer::stem(kept.audio[0], kept, fixture.project, fixture.media.sources())->url;
    const fs::path deletedFile = Mixer::stem(deleted.audio[0], deleted, fixture.project, fixture.media.sources())->url;
    // The deleted sequence is still in the project here, so settling only the kept one must not
    // touch the other's stems.
    Mixer::settleTracks(fixture.project, kept.id, {kept.audio[0].id});
    EXPECT_TRUE(fs::exists(deletedFile)) << "another sequence of the project";

    fixture.project.sequences = {kept};  // deleted, or another project opened
    // Settling any sequence also drops stems of sequences no longer in the project, even though
    // the call names only the kept sequence.
    Mixer::settleTracks(fixture.project, kept.id, {kept.audio[0].id});
    EXPECT_FALSE(fs::exists(deletedFile));
    EXPECT_TRUE(fs::exists(keptFile));
}

// ------------------------------------------------------- other editors

TEST_F(Stems, AStemAnotherEditorIsRemovingIsMadeAgainWithoutWaiting) {
    const OrvSequence seq = shortSequence();
    fixture.project.sequences = {seq};
    const fs::path file = Mixer::stem(seq.audio[0], seq, fixture.project, fixture.media.sources())->url;
    // Let go but still its track's: another editor's remover holds it (a
    // second open of it contends as another process does).
    int remover = ::open(file.c_str(), O_WRONLY);
    ASSERT_EQ(::flock(remover, LOCK_EX), 0);
    std::future<Mixer::StemResult> again = std::async(std::launch::async, [&] {
        return Mixer::prepareStem(seq.audio[0], seq, fixture.project, fixture.media.sources());
    });
    // Only a guard against hanging: a request that waits goes on once the remover lets go.
    const bool answered = again.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // On timeout the lock is released so that get() below cannot hang the test. The EXPECT still
    // records the failure.
    if (!answered) ::close(std::exchange(remover, -1));
    const Mixer::StemResult result = again.get();
    EXPECT_TRUE(answered) << "the request waited for another editor's remover";
    ASSERT_TRUE(result.stem);
    EXPECT_EQ(result.stem->url, file);
    EXPECT_NEAR(result.stem->peaksL[50], 0.5f, 1e-3);
    // The descriptor is still open only when the request answered in time.
    if (remover >= 0) {
        struct stat removing {};
        ASSERT_EQ(::fstat(remover, &removing), 0);
        // A link count of 0 means the file the remover holds is no longer linked anywhere. The
        // stem at the path is therefore a new file, not the locked one.
        EXPECT_EQ(removing.st_nlink, 0u) << "made again under its name";
        ::close(remover);
    }
}

TEST_F(Stems, OnANetworkDiskAStemLetGoIsRemovedUnlessAnotherEditorPlaysIt) {
    // For this scope the cache files' locks go through writersOnlyLockExclusively, which refuses
    // LOCK_EX with EBADF on read-only descriptors. Removing a let-go stem therefore has to succeed
    // under that emulation.
    LockCallScope networkDisk(&writersOnlyLockExclusively);
    OrvSequence seq = shortSequence();
    // Each distinct gain gives a new key, so each call makes a fresh stem and replaces the
    // previous one as the track's newest.
    const auto edit = [&](double gainDB) {
        seq.audio[0].clips.mut(0).audio.edit().gainDB = gainDB;
        fixture.project.sequences = {seq};
        return Mixer::stem(seq.audio[0], seq, fixture.project, fixture.media.sources());
    };
    std::optional<Mixer::Stem> first = edit(0), second = edit(-3);
    ASSERT_TRUE(first && second);
    const fs::path firstFile = first->url, secondFile = second->url;
    first.reset();
    // The replaced, released stem is removed even under the network-disk lock rules.
    EXPECT_FALSE(fs::exists(firstFile)) << "replaced and let go";

    // Another editor (the same project open twice) plays the second.
    const int otherEditor = ::open(secondFile.c_str(), O_RDONLY);
    // The shared lock stands for another editor playing the file. Opened read-only, it is the kind
    // of lock the emulation still allows.
    ASSERT_EQ(::flock(otherEditor, LOCK_SH), 0);
    // The third stem makes the second a replaced one, so releasing it below would normally remove
    // its file.
    const std::optional<Mixer::Stem> third = edit(-6);
    ASSERT_TRUE(third);
    second.reset();
    EXPECT_TRUE(fs::exists(secondFile)) << "left to the editor that plays it";
    ::close(otherEditor);
}

TEST_F(Stems, TwoRendersOfOneStemLeaveTheHeldFileUnderItsName) {
    const OrvSequence seq = shortSequence();
    fixture.project.sequences = {seq};
    // The first request is held up inside its render until the second has stored the same stem.
    std::promise<void> entered, release;
    // The release is shared so that every call of the wrapped lookup can wait on the same signal.
    std::shared_future<void> released = release.get_future().share();
    std::once_flag once;
    MixSources held = fixture.media.sources();
    // Wraps the lookup: the first call signals entry, then every call waits for the release before
    // delegating. call_once matters because setting a promise twice throws std::future_error.
    held.media = [&, inner = held.media](const MediaItem& item) {
        std::call_once(once, [&] { entered.set_value(); });
        released.wait();
        return inner(item);
    };
    std::future<Mixer::StemResult> slow = std::async(std::launch::async, [&] {
        return Mixer::prepareStem(seq.audio[0], seq, fixture.project, held);
    });
    // Waiting here makes sure the slow request is inside its render before the quick one starts.
    entered.get_future().wait();
    const Mixer::StemResult quick = Mixer::prepareStem(seq.audio[0], seq, fixture.project, fixture.media.sources());
    // Released only after the quick request has stored its stem, so the slow render finishes
    // second and stores to a path already in use.
    release.set_value();
    const Mixer::StemResult late = slow.get();
    ASSERT_TRUE(quick.stem && late.stem);
    EXPECT_EQ(late.stem->url, quick.stem->url);
    // The late render leaves one file and no working file of its own behind.
    EXPECT_EQ(mixCacheNames(), std::vector<std::string>{quick.stem->url.filename().string()});

    // Another editor's trim, which knows nothing of this run's table: the file under the name is held.
    const SoundCaches::TrimOutcome outcome =
        SoundCaches::trimFolder(AppFolders::sub("Mix Cache"), ".caf", 0, SoundCaches::removeIfUnchanged);
    EXPECT_EQ(outcome.removedFiles, 0);
    EXPECT_TRUE(fs::exists(quick.stem->url));
}

// ------------------------------------------------------------ stopping

TEST_F(Stems, ARenderStopsMidTrackAndLeavesNothingBehind) {
    // Two minutes of one-second clips on one track.
    OrvSequence seq = fixture.base();
    std::vector<Clip> clips;
    // 120 × 30 frames make 3600 frames, two minutes at 30/1, and replace the base's single clip.
    for (std::int64_t i = 0; i < 120; ++i) clips.push_back(mediaClip(fixture.tone, i * 30, 30));
    seq.audio[0].clips = SharedList<Clip>(std::move(clips));
    fixture.project.sequences = {seq};

    std::atomic<int> asked{0};
    const Mixer::StemResult whole = Mixer::prepareStem(seq.audio[0], seq, fixture.project, fixture.media.sources(),
                                                       [&] { return ++asked, false; });
    ASSERT_TRUE(whole.stem);
    const int wholeAsks = asked.load();
    EXPECT_GT(wholeAsks, 120) << "asked per clip and per stretch of samples";

    // Without a new key the request would reuse the stored stem, as
    // ReusedWithinARunUntilTheFileDisappears shows, instead of rendering.
    seq.audio[0].clips.mut(0).audio.edit().gainDB = -1;  // a stem not made yet
    fixture.project.sequences = {seq};
    // Stops at the first ask, midway, and late in the render, so stops early, midway and late all
    // leave no stem behind.
    for (const int stopAt : {1, wholeAsks / 2, wholeAsks - 2}) {
        SCOPED_TRACE(stopAt);
        asked = 0;
        const Mixer::StemResult stopped = Mixer::prepareStem(seq.audio[0], seq, fixture.project,
                                                             fixture.media.sources(), [&] { return ++asked >= stopAt; });
        EXPECT_TRUE(stopped.stopped);
        EXPECT_FALSE(stopped.stem);
        EXPECT_FALSE(stopped.problem);
        // Each rendering thread may look once more before it hears of the stop.
        EXPECT_LE(asked.load(), stopAt + 16);
        // Only the unstopped run's stem may remain: no stem or working file of any stopped render.
        EXPECT_EQ(mixCacheNames(), std::vector<std::string>{whole.stem->url.filename().string()})
            << "no stem and no working file of the stopped render";
    }
}

// ------------------------------------------------------------------- keys

struct KeyCase {
    // Shown by SCOPED_TRACE so that a failing case names itself.
    const char* name;
    // Edits the copies of the project, the sequence and the track that the loop below hands it.
    std::function<void(Project&, OrvSequence&, Track&)> change;
    // Whether the edit must give a key different from the unedited one.
    bool changesKey;
};

TEST_F(Stems, KeyFollowsWhatTheSoundDependsOn) {
    OrvSequence inner = fixture.base();
    OrvSequence seq = fixture.base();
    // The second clip nests inner, so edits inside a nested sequence can be tested as well.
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
        // Each case starts from fresh copies, so edits never accumulate from one case to the next.
        Project project = fixture.project;
        OrvSequence changed = seq;
        Track track = changed.audio[0];
        c.change(project, changed, track);
        changed.audio[0] = track;
        // The edited track and sequence are written back into the project, so the project stemKey
        // reads agrees with the track and sequence passed in.
        project.sequences[0] = changed;
        EXPECT_EQ(Mixer::stemKey(track, changed, project) != before, c.changesKey);
    }
    // The cases worked on copies, and the key is a pure function of its inputs, so the original's
    // key is unchanged.
    EXPECT_EQ(Mixer::stemKey(seq.audio[0], seq, fixture.project), before);  // stable
}

TEST_F(Stems, TracksDifferingOnlyInIdHaveDifferentKeys) {
    OrvSequence seq = fixture.base();
    Track twin = seq.audio[0];
    twin.id = Uuid::make();
    // Identical sound on two tracks still gives two keys, because the key takes the track id.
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
    // The tone reaches the top track only through two levels of nesting, yet relinking it must
    // still change the top key.
    relinked.media.mut(0).path = "/relinked/tone.wav";
    EXPECT_NE(Mixer::stemKey(top.audio[0], top, relinked), before);
}

TEST_F(Stems, ASequenceNestedInItselfStillGetsAKey) {
    OrvSequence loop = fixture.base();
    // Each nested clip refers to loop's own id, so the sequence contains itself ten times at
    // frames 60 to 69.
    for (int i = 0; i < 10; ++i) loop.audio[1].clips.push_back(nestedClip(loop, 60 + i, 1));
    fixture.project.sequences = {loop};
    // Ten nested clips on each of eight levels: walked once per level, not 10^8 times.
    const auto key = Mixer::stemKey(loop.audio[1], loop, fixture.project);
    EXPECT_EQ(Mixer::stemKey(loop.audio[1], loop, fixture.project), key);
    Project relinked = fixture.project;
    relinked.media.mut(0).path = "/relinked/tone.wav";
    // Even through the self-nesting, the tone's path still enters the key.
    EXPECT_NE(Mixer::stemKey(loop.audio[1], loop, relinked), key);
}

TEST_F(Stems, UnencodableTracksKeepTheirKeyButNeverShareOne) {
    // A clip named after a file whose name is not UTF-8 (Linux allows it),
    // and one whose nested sequence holds such a name.
    OrvSequence inner = fixture.base();
    // A byte that is not valid UTF-8 in a clip name inside a nested sequence.
    inner.audio[0].clips.mut(0).name = "caf\xe9";
    OrvSequence seq = fixture.base();
    seq.audio[1].clips.push_back(nestedClip(inner, 60, 30));
    fixture.project.sequences = {seq, inner};
    Track a = seq.audio[0];
    a.clips.mut(0).name = "take\xff";
    const std::uint64_t key = Mixer::stemKey(a, seq, fixture.project);
    // The key of an unencodable name must be repeatable; otherwise every request would render the
    // stem again.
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
    // A different invalid byte must give a different key, so unencodable texts are told apart by
    // their bytes.
    EXPECT_NE(Mixer::stemKey(other, seq, fixture.project), key) << "another unencodable text";
    Project changedInner = fixture.project;
    changedInner.sequences[1].audio[0].clips.mut(0).audio.edit().gainDB = -2;
    // A change inside the nested sequence that holds the unencodable name still reaches the outer
    // key.
    EXPECT_NE(Mixer::stemKey(seq.audio[1], seq, changedInner), Mixer::stemKey(seq.audio[1], seq, fixture.project));
}

// ----------------------------------------------------------- peaks, CAF

TEST(StemPeaks, PerBucketPeaksOfEachSide) {
    std::vector<float> stereo(2 * 960, 0.0f);
    // Left channel of frame 3, in the first 480-frame bucket; its magnitude 0.5 is what counts.
    stereo[2 * 3] = -0.5f;
    // Right channel of frame 700, in the second bucket (frames 480 to 959).
    stereo[2 * 700 + 1] = 0.25f;
    const auto [left, right] = Mixer::peaks(stereo, 480);
    // 960 frames give three entries: the two buckets of frames plus a last one that no frame
    // reaches, which stays 0.
    EXPECT_EQ(left, (std::vector<float>{0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(right, (std::vector<float>{0.0f, 0.25f, 0.0f}));
    const auto [none, alsoNone] = Mixer::peaks({}, 480);
    // No samples still give one zero entry per side, never an empty vector.
    EXPECT_EQ(none, std::vector<float>{0.0f});
    EXPECT_EQ(alsoNone, std::vector<float>{0.0f});
    // A bucket size of 0 is treated as 1 frame, giving 960 / 1 + 1 = 961 entries instead of a
    // division by zero.
    EXPECT_EQ(Mixer::peaks(stereo, 0).first.size(), 961u);  // a bucket of at least one frame
}

// Peaks taken block after block, in blocks of any size, equal those of the
// whole sound; a run starts afresh after it is finished.
TEST(StemPeaks, BlocksGiveTheWholeSoundsPeaks) {
    std::vector<float> stereo(2 * 5000);
    // Every seventh sample is at full scale and the rest at 0.3, so the peaks differ from bucket
    // to bucket and between channels.
    for (std::size_t i = 0; i < stereo.size(); ++i) stereo[i] = std::sin(static_cast<float>(i) * 0.37f) * (i % 7 == 0 ? 1.0f : 0.3f);
    const auto whole = Mixer::peaks(stereo, 480);
    Mixer::PeakRun run(480);
    const std::span<const float> all(stereo);
    std::size_t at = 0;
    // After 1 + 0 + 479 = 480 frames the run ends exactly on a bucket edge. The 481-frame block
    // ends one frame past the next edge (961), and the 2000-frame block ends midway (2961). The
    // 0-frame block checks an empty add.
    for (const std::size_t frames : {std::size_t{1}, std::size_t{0}, std::size_t{479}, std::size_t{481}, std::size_t{2000}}) {
        run.add(all.subspan(at, 2 * frames));
        at += 2 * frames;
    }
    // The remaining 2039 frames end the sound.
    run.add(all.subspan(at));
    EXPECT_EQ(run.finish(), whole);
    // finish must reset the run: any partial bucket left over would change the second result.
    run.add(all.first(2 * 960));
    EXPECT_EQ(run.finish(), Mixer::peaks(all.first(2 * 960), 480)) << "a second run";
}

TEST_F(Stems, WriteCAFRoundTripsAndReplaces) {
    const fs::path path = folder / "out.caf";
    // 70 000 frames cross the writer's chunk boundary once.
    std::vector<float> samples = stereoOf(monoTone(0.25, 100, 70000));  // more than one 65 536-frame chunk
    // Sets the right sample of frame 0 apart from the left, so a channel swap would fail the exact
    // comparison.
    samples[1] = -0.75f;
    ASSERT_TRUE(Mixer::writeCAF(samples, path));
    auto decoded = media::decodeAudio(path.string());
    EXPECT_EQ(decoded.frames, 70000);
    EXPECT_TRUE(decoded.samples == samples);
    // Writing over the existing 70 000-frame file must succeed and replace it rather than fail
    // because the file exists.
    ASSERT_TRUE(Mixer::writeCAF(std::vector<float>{0.5f}, path));  // fewer than 2 samples: no frames
    EXPECT_TRUE(fs::exists(path));
    // A missing parent folder is not created; the write reports false.
    EXPECT_FALSE(Mixer::writeCAF(samples, folder / "no-such-folder" / "out.caf"));
}

}  // namespace
}  // namespace orv
