// Opening and making sequences, adding and removing tracks.
#include <gtest/gtest.h>

#include "tests/editor/ActionTestSupport.h"

using namespace orv;
using namespace orv::testing;

namespace {

// Checks the controller's sequence and track commands. newSequence adds one undoable step, makes
// the new sequence active and resets the viewer state. openSequence switches sequences with no
// step at all and restarts the build. addTrack and removeEmptyTrack grow and shrink the track
// lists and name the tracks. The names helper turns a track list into its names, so each
// expectation reads as a short list such as V1, V2, V3.
class EditorSequences : public ActionTest {
protected:
    static std::vector<std::string> names(const std::vector<Track>& tracks) {
        std::vector<std::string> out;
        for (const Track& t : tracks) out.push_back(t.name);
        return out;
    }
};

TEST_F(EditorSequences, NewSequenceHasTheDefaultsAndUndoRemovesIt) {
    // makeBuilt installs the first build, so the later finishBuild(0) can only install the build
    // that the new sequence asked for.
    makeBuilt();
    const Project before = model->project();
    // A selection, a playhead at 40 and a mark-in are set up so that newSequence can be seen
    // clearing each of them.
    model->setSelection({before.active().video[0].clips[0].id});
    model->setPlayheadValue(40);
    model->setMarkIn(10);
    model->newSequence("Sequence 2", 1280, 720, FrameRate{25, 1});

    ASSERT_EQ(model->project().sequences.size(), 2u);
    const OrvSequence& s = active();
    EXPECT_EQ(s.id, model->project().sequences[1].id);
    EXPECT_EQ(s.name, "Sequence 2");
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.height, 720);
    EXPECT_EQ(s.rate, (FrameRate{25, 1}));
    EXPECT_EQ(s.sampleRate, 48000);
    // Only the name, size and rate were passed; the three video and three audio tracks, the 48000
    // sample rate and the caption style all come from the defaults.
    EXPECT_EQ(names(s.video), (std::vector<std::string>{"V1", "V2", "V3"}));
    EXPECT_EQ(names(s.audio), (std::vector<std::string>{"A1", "A2", "A3"}));
    for (TrackRef ref : s.allRefs()) {
        const Track& t = *s.track(ref);
        EXPECT_TRUE(t.clips.empty());
        EXPECT_FALSE(t.muted || t.solo || t.locked);
        EXPECT_EQ(t.volumeDB, 0);
        EXPECT_EQ(t.pan, 0);
    }
    EXPECT_TRUE(s.markers.empty());
    EXPECT_TRUE(s.captions.empty());
    EXPECT_EQ(s.captionStyle, (CaptionStyle{"Helvetica Neue", 46, false, true, 0.08}));
    EXPECT_EQ(s.masterDB, 0);
    EXPECT_EQ(undoName(), "New Sequence");
    EXPECT_EQ(model->playhead(), 0);
    EXPECT_TRUE(model->selection().empty());
    EXPECT_FALSE(model->markIn());

    // The rebuild starts at once, for the new sequence.
    finishBuild(0);
    // A zero delay is enough: the latest recorded request is for the new sequence, so this command
    // does not wait out the edit delay.
    EXPECT_EQ(builder->call(builder->count() - 1).sequence.id, s.id);

    // Undo takes out the whole sequence and puts the active id back on the first one.
    model->undo();
    EXPECT_EQ(model->project(), before);
    EXPECT_EQ(active().id, before.active().id);
}

TEST_F(EditorSequences, OpenSequenceResetsTheViewerWithoutAStep) {
    Project p = projectWithClip(100);
    p.sequences.push_back(OrvSequence::make("Two", 1920, 1080, FrameRate{30, 1}));
    const Uuid two = p.sequences[1].id;
    makeBuilt(p);
    model->setSelection({active().video[0].clips[0].id});
    model->setPlayheadValue(40);
    model->setMarkIn(5);
    model->setMarkOut(9);
    model->setSourceIn(3);
    model->play(1);
    // The count is taken after setup so that the opens below can be measured against it.
    const int builds = builder->count();

    // An id that matches no sequence is ignored: playback at rate 1 and the playhead at 40 are
    // untouched.
    model->openSequence(Uuid::make());  // unknown: nothing, playback goes on
    EXPECT_EQ(model->playRate(), 1);
    EXPECT_EQ(model->playhead(), 40);

    // Reopening the sequence that is already active resets just the same. Playback stops and the
    // selection, playhead and marks clear, while the source in point 3 survives. Nothing is
    // recorded, so the project stays clean with an empty undo list.
    for (const Uuid& id : {model->project().active().id, two}) {
        model->openSequence(id);
        EXPECT_EQ(active().id, id);
        EXPECT_EQ(model->playRate(), 0);
        EXPECT_TRUE(model->selection().empty());
        EXPECT_EQ(model->playhead(), 0);
        EXPECT_FALSE(model->markIn());
        EXPECT_FALSE(model->markOut());
        EXPECT_EQ(model->sourceIn(), 3);
        EXPECT_FALSE(model->dirty());
        EXPECT_TRUE(model->history().undo.empty());
    }
    finishBuild(0);
    // Two opens produced only one more build, because the second request replaced the first before
    // the queue ran.
    EXPECT_EQ(builder->count(), builds + 1);  // the second request replaced the first
    EXPECT_EQ(builder->call(builder->count() - 1).sequence.id, two);
}

TEST_F(EditorSequences, TracksAreAddedWithTheNextNumberAndOnlyEmptyOnesRemoved) {
    Project p = projectWithClip(100);  // a clip on V1
    // Audio starts with two tracks, so one addTrack makes three and the removals below can reach
    // the last audio track.
    p.active().audio.resize(2);
    // V2 is empty but locked, which shows that a lock does not block removing an empty track.
    p.active().video[1].locked = true;
    make(p);

    model->addTrack(TrackKind::video);
    model->addTrack(TrackKind::audio);
    EXPECT_EQ(names(active().video), (std::vector<std::string>{"V1", "V2", "V3", "V4"}));
    EXPECT_EQ(names(active().audio), (std::vector<std::string>{"A1", "A2", "A3"}));
    EXPECT_EQ(undoName(), "Add Track");

    // A locked empty V2 goes; V3 moves down and keeps its name; a new track is a second V4.
    model->removeEmptyTrack(TrackRef{TrackKind::video, 1});
    EXPECT_EQ(undoName(), "Remove Track");
    EXPECT_EQ(names(active().video), (std::vector<std::string>{"V1", "V3", "V4"}));
    model->addTrack(TrackKind::video);
    // A new track is numbered one past the current count, not past the highest name. With three
    // video tracks left, it is named V4 again.
    EXPECT_EQ(names(active().video), (std::vector<std::string>{"V1", "V3", "V4", "V4"}));

    // Refused: a track with a clip, an index past the end, the last track of a kind.
    const auto steps = model->history().undo.size();
    // V1 holds the colour clip, so this is refused.
    model->removeEmptyTrack(TrackRef{TrackKind::video, 0});
    model->removeEmptyTrack(TrackRef{TrackKind::audio, 7});
    // A3 and then A2 are empty and removed, one step each, leaving A1.
    model->removeEmptyTrack(TrackRef{TrackKind::audio, 2});
    model->removeEmptyTrack(TrackRef{TrackKind::audio, 1});
    EXPECT_EQ(names(active().audio), (std::vector<std::string>{"A1"}));
    // A1 is now the only audio track, so it stays.
    model->removeEmptyTrack(TrackRef{TrackKind::audio, 0});
    EXPECT_EQ(names(active().audio), (std::vector<std::string>{"A1"}));
    EXPECT_EQ(model->history().undo.size(), steps + 2);
    EXPECT_EQ(active().video[0].clips.size(), 1u);
}

}  // namespace
