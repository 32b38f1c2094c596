// Transitions at the nearest cut, J- and L-cuts, nesting, and linking, each with its own undo step.
#include <gtest/gtest.h>

#include "tests/editor/ActionTestSupport.h"

using namespace orv;
using namespace orv::testing;

namespace {

// Checks the controller's commands at cuts. addTransition works at the cut nearest the playhead on
// the target video track, and splitEdit makes J- and L-cuts. nestSelection, linkSelection and
// unlinkSelection are covered too, each giving one named undo step or none. threeShots lays three
// linked picture-and-sound pairs from one movie end to end, so the cuts sit at frames 100 and 200.
// v1 and a1 read clips by index from the active sequence's first video and audio tracks. Layouts
// are compared as start-end@source strings.
class EditorTransitions : public ActionTest {
protected:
    // Three touching shots on V1 (0, 100, 200; 100 frames each, no handles before
    // the first frame) with their sounds on A1, each picture linked to its sound.
    Project threeShots(FrameRate rate = {30, 1}) {
        Project p = EditorModel::defaultProject();
        p.media.push_back(movie);
        p.active().rate = rate;
        for (std::int64_t i = 0; i < 3; ++i) {
            const Uuid link = Uuid::make();
            // Picture and sound of a pair share a start, a source offset and one link id, so every
            // sound cut lines up with its picture cut.
            p.active().video[0].clips.push_back(clipOf(movie, i * 100, 100, i * 100, link));
            p.active().audio[0].clips.push_back(clipOf(movie, i * 100, 100, i * 100, link));
        }
        return p;
    }
    const Clip& v1(std::size_t index) { return active().video[0].clips[index]; }
    const Clip& a1(std::size_t index) { return active().audio[0].clips[index]; }

    MediaItem movie = movieItem("Interview.mov", 10);
};

TEST_F(EditorTransitions, TheNearestCutTakesAOneSecondTransitionAndItsSoundACrossfade) {
    struct Case {
        const char* what;
        std::int64_t playhead;
        std::size_t into;  // index on V1 of the clip after the chosen cut
    };
    // Playhead 150 is equally far from cuts 100 and 200, and the earlier cut wins. 151 is nearer
    // 200. Far past the end, or at 0, the nearest cut is still the last or the first.
    for (const Case& c : {Case{"equally near: the earlier cut", 150, 1}, Case{"nearer to the second", 151, 2},
                          Case{"far after the last", 900, 2}, Case{"before the first", 0, 1}}) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh controller, so transitions from earlier cases do not carry over.
        make(threeShots());
        model->setPlayheadValue(c.playhead);
        model->addTransition(TransitionKind::wipe);
        EXPECT_EQ(undoName(), "Add Wipe");
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            if (i != c.into) {
                EXPECT_FALSE(v1(i).transitionIn);
                EXPECT_FALSE(a1(i).transitionIn);
                continue;
            }
            // The transition lands on the clip after the cut as its transitionIn: 30 frames, one
            // second at 30 fps, with a black colour and left direction. The linked sound gets a
            // crossfade of the same length.
            EXPECT_EQ(v1(i).transitionIn, (Transition{TransitionKind::wipe, 30, RGBA{0, 0, 0, 1}, Direction::left}));
            EXPECT_EQ(a1(i).transitionIn, (Transition{TransitionKind::crossfade, 30, RGBA{0, 0, 0, 1}, Direction::left}));
        }
    }
}

TEST_F(EditorTransitions, OneSecondWhateverTheHandlesTheLockOrTheLength) {
    struct Case {
        const char* what;
        FrameRate rate;
        std::int64_t frames;
    };
    // One second becomes a whole frame count at fractional rates too: 24000/1001 is about 23.98
    // and gives 24, 30000/1001 is about 29.97 and gives 30.
    for (const Case& c : {Case{"30/1", {30, 1}, 30}, Case{"25/1", {25, 1}, 25}, Case{"23.976", {24000, 1001}, 24},
                          Case{"29.97", {30000, 1001}, 30}}) {
        SCOPED_TRACE(c.what);
        // Two 10-frame clips that use their whole source (no handles at all), on a locked track.
        Project p = EditorModel::defaultProject();
        p.active().rate = c.rate;
        const MediaItem shortClip = movieItem("Short.mov", 0.34);
        p.media.push_back(shortClip);
        Clip first = clipOf(shortClip, 0, 10);
        // A sourceLimit of 10 leaves no handle at all. The transition is still one full second,
        // longer than either clip, and neither clip is trimmed to make room.
        first.sourceLimit = 10;
        Clip second = clipOf(shortClip, 10, 10);
        second.sourceLimit = 10;
        p.active().video[0].clips.push_back(first);
        p.active().video[0].clips.push_back(second);
        // The lock on V1 does not stop the transition from being added.
        p.active().video[0].locked = true;
        make(p);
        model->addTransition(TransitionKind::crossfade);
        EXPECT_EQ(undoName(), "Add Crossfade");
        ASSERT_TRUE(v1(1).transitionIn);
        EXPECT_EQ(v1(1).transitionIn->duration, c.frames);
        EXPECT_EQ(v1(1).duration, 10);
    }
}

TEST_F(EditorTransitions, SoundWithoutACutInFrontAndReplacingTransitions) {
    Project p = threeShots();
    // Move the second sound away from the first: no cut in front of it.
    p.active().audio[0].clips.mut(1).start = 105;
    p.active().audio[0].clips.mut(1).duration = 95;
    make(p);
    model->setPlayheadValue(100);
    model->addTransition(TransitionKind::push);
    EXPECT_EQ(v1(1).transitionIn->kind, TransitionKind::push);
    EXPECT_FALSE(a1(1).transitionIn);

    // A second transition at the same cut replaces the first and records its own step, so there
    // are two steps.
    model->addTransition(TransitionKind::dipToColor);
    EXPECT_EQ(undoName(), "Add Dip to Color");
    EXPECT_EQ(v1(1).transitionIn->kind, TransitionKind::dipToColor);
    EXPECT_EQ(model->history().undo.size(), 2u);

    // These kinds have undo names that are not just "Add" and the kind.
    for (auto [kind, name] : {std::pair{TransitionKind::zoom, "Add Zoom Through"},
                              std::pair{TransitionKind::slide, "Add Slide Over"}}) {
        model->addTransition(kind);
        EXPECT_EQ(undoName(), name);
    }
}

TEST_F(EditorTransitions, NoCutOrNoTargetTrack) {
    Project p = EditorModel::defaultProject();
    p.active().video.resize(1);
    // The one-frame gap between frames 100 and 101 means no two clips touch, so No cut here is
    // raised, naming the target track V1.
    p.active().video[0].clips.push_back(colorClip(0, 100));
    p.active().video[0].clips.push_back(colorClip(101, 100));
    make(p);
    model->addTransition(TransitionKind::crossfade);
    ASSERT_TRUE(model->alert());
    EXPECT_EQ(model->alert()->title, "No cut here");
    EXPECT_EQ(model->alert()->message,
              "Transitions go between two clips that touch on track V1. Move the playhead near a cut.");

    model->setAlert(std::nullopt);
    // Targeting a V2 that does not exist does nothing: no alert and no step.
    model->setTargetVideo(1);  // no V2
    model->addTransition(TransitionKind::crossfade);
    EXPECT_FALSE(model->alert());
    EXPECT_TRUE(model->history().undo.empty());
}

TEST_F(EditorTransitions, SplitEditsRollTheSoundCutFifteenFrames) {
    struct Case {
        const char* what;
        bool jCut;
        const char* undo;
        std::string a1;
    };
    // The J-cut rolls the sound cut 15 frames earlier, from 100 to 85, and the L-cut rolls it
    // later, to 115. Each rolled sound keeps its source in line with its start, while the picture
    // cut stays at 100.
    for (const Case& c : {Case{"J-cut: the second sound starts early", true, "J-Cut", "0-85@0 85-200@85 200-300@200"},
                          Case{"L-cut: the first sound runs on", false, "L-Cut", "0-115@0 115-200@115 200-300@200"}}) {
        SCOPED_TRACE(c.what);
        make(threeShots());
        // The sound selected first: the first selected picture clip is used.
        model->setSelection({a1(1).id, v1(1).id});
        model->splitEdit(c.jCut, 15);
        EXPECT_EQ(undoName(), c.undo);
        EXPECT_EQ(layout(active().audio[0]), c.a1);
        EXPECT_EQ(layout(active().video[0]), "0-100@0 100-200@100 200-300@200");
    }
}

TEST_F(EditorTransitions, SplitEditNeedsAPictureAndRoom) {
    make(threeShots());
    // With only a sound clip selected, splitEdit has no picture and asks for the shot after the
    // cut.
    model->setSelection({a1(1).id});
    model->splitEdit(true, 15);
    ASSERT_TRUE(model->alert());
    EXPECT_EQ(model->alert()->title, "Select the second shot");
    EXPECT_EQ(model->alert()->message, "Select the video clip AFTER the cut, then choose J-Cut or L-Cut.");

    // The first shot has no cut in front of its sound: nothing, no step, no alert.
    model->setAlert(std::nullopt);
    model->setSelection({v1(0).id});
    model->splitEdit(true, 15);
    EXPECT_FALSE(model->alert());
    EXPECT_TRUE(model->history().undo.empty());
}

TEST_F(EditorTransitions, NestingIsOneStepThatUndoRestoresWhole) {
    Project p = threeShots();
    p.sequences.push_back(OrvSequence::make("Two", 1280, 720, FrameRate{25, 1}));
    p.sequences.push_back(OrvSequence::make("Three", 1280, 720, FrameRate{25, 1}));
    make(p);
    const Project before = model->project();
    // Both remaining pairs are selected on both tracks, so picture and sound are nested together.
    model->setSelection({v1(1).id, a1(1).id, v1(2).id, a1(2).id});
    model->nestSelection();

    EXPECT_EQ(undoName(), "Nest Clips");
    EXPECT_EQ(model->status(), "Nest Clips");
    EXPECT_TRUE(model->dirty());
    EXPECT_TRUE(model->selection().empty());
    ASSERT_EQ(model->project().sequences.size(), 4u);
    const OrvSequence& nested = model->project().sequences.back();
    // The name carries the sequence count after nesting, 4, and the active sequence stays the one
    // that was open.
    EXPECT_EQ(nested.name, "Nested 4");
    EXPECT_EQ(model->project().activeSequenceID, before.activeSequenceID);
    // Inside the nested sequence the clips start at 0 but keep their movie source at 100 and 200.
    EXPECT_EQ(layout(nested.video[0]), "0-100@100 100-200@200");
    // In the active sequence one nested clip replaces both shots on V1 and on A1, spanning 100 to
    // 300 from source 0, and the picture and sound stay linked.
    EXPECT_EQ(layout(active().video[0]), "0-100@0 100-300@0");
    EXPECT_EQ(layout(active().audio[0]), "0-100@0 100-300@0");
    EXPECT_EQ(v1(1).source, ClipSource::nested(nested.id));
    EXPECT_EQ(v1(1).linkID, a1(1).linkID);

    model->undo();
    EXPECT_EQ(model->project(), before);
    // The undo status puts Undo before the step name.
    EXPECT_EQ(model->status(), "Undo Nest Clips");

    // Nothing that can be nested (a locked track): no step, but the selection goes.
    Project locked = threeShots();
    locked.active().video[0].locked = true;
    make(locked);
    model->setSelection({v1(0).id});
    model->nestSelection();
    EXPECT_TRUE(model->history().undo.empty());
    EXPECT_TRUE(model->selection().empty());
    EXPECT_EQ(model->project().sequences.size(), 1u);
}

TEST_F(EditorTransitions, LinkAndUnlinkAreOneStepEachAndNothingChangedIsNoStep) {
    Project p = threeShots();
    for (Track* track : {&p.active().video[0], &p.active().audio[0]})
        for (std::size_t i = 0; i < track->clips.size(); ++i) track->clips.mut(i).linkID.reset();
    make(p);

    // Link the second picture with the third sound: one step "Link", both share a new id.
    model->setSelection({v1(1).id, a1(2).id});
    model->linkSelection();
    EXPECT_EQ(undoName(), "Link");
    EXPECT_EQ(model->history().undo.size(), 1u);
    ASSERT_TRUE(v1(1).linkID);
    EXPECT_EQ(v1(1).linkID, a1(2).linkID);
    EXPECT_FALSE(v1(0).linkID);

    // Linked, the picture drags its sound along; after Unlink it moves alone.
    OrvSequence moved = active();
    // The move is done on a copy, not through the controller: shifting the linked picture by 5
    // also takes the third sound from 200 to 205.
    moved.move({v1(1).id}, 5, 0, true);
    EXPECT_EQ(moved.audio[0].clips[2].start, 205);

    model->setSelection({v1(1).id, a1(2).id});
    model->unlinkSelection();
    EXPECT_EQ(undoName(), "Unlink");
    EXPECT_EQ(model->history().undo.size(), 2u);
    EXPECT_FALSE(v1(1).linkID);
    EXPECT_FALSE(a1(2).linkID);
    moved = active();
    moved.move({v1(1).id}, 5, 0, true);
    // After unlinking, the same move shifts only the picture, from 100 to 105, and the sound stays
    // at 200.
    EXPECT_EQ(moved.video[0].clips[1].start, 105);
    EXPECT_EQ(moved.audio[0].clips[2].start, 200);

    // Unlinking clips that have no link, or linking nothing, changes nothing: no step.
    model->unlinkSelection();
    model->setSelection({});
    model->linkSelection();
    EXPECT_EQ(model->history().undo.size(), 2u);

    // Undoing Unlink gives both clips their shared id back.
    model->undo();
    EXPECT_EQ(v1(1).linkID, a1(2).linkID);
    EXPECT_TRUE(v1(1).linkID);
}

}  // namespace
