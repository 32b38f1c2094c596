// The edit wrapper (equality test, coalescing, dirty flag, status, rebuild or
// mix swap), undo and redo, and the drag protocol.
#include <gtest/gtest.h>

#include "tests/editor/EditorTestSupport.h"

using namespace orv;
using namespace orv::testing;

namespace {

// Adds two helpers to the shared editor fixture. One is a rename edit whose undo name and coalesce
// flag each test chooses. The other is the first clip of the active sequence's first video track.
class EditorEdits : public EditorTest {
protected:
    // A change that always alters the project.
    void rename(const std::string& name, bool coalesce) {
        // Appending "+" makes every call a real change, so each call either opens an undo step or
        // joins the last one. The third argument true takes the rebuild path; the mute test passes
        // false there.
        model->edit(name, coalesce, true, [](Project& p) { p.name += "+"; });
    }
    // This requires the active sequence's first video track to hold at least one clip, because
    // front() on an empty list is undefined.
    const Clip& firstClip() { return model->project().active().video[0].clips.front(); }
};

// The blade at frame 100000 falls past the clips and leaves the sequence equal to before. Together
// with the empty lambda it shows that an equal result pushes no step, sets no dirty flag, keeps
// the status and schedules no build.
TEST_F(EditorEdits, AnUnchangedProjectRecordsNothingAndKeepsTheWindowClosed) {
    makeBuilt();
    const Project before = model->project();
    model->edit("Nothing", false, true, [](Project&) {});
    model->editSeq("Nothing", false, true, [](OrvSequence& s) { s.blade(100000, s.unlockedRefs()); });
    EXPECT_EQ(model->project(), before);
    EXPECT_TRUE(model->history().undo.empty());
    EXPECT_FALSE(model->dirty());
    EXPECT_EQ(model->status(), "Ready");
    // A full second lets any pending rebuild timer fire. The count staying at 1 shows the no-op
    // edits queued none.
    scheduler->advance(1);
    EXPECT_EQ(builder->count(), 1);  // the first build only

    // An unchanged edit does not renew the coalescing window either.
    rename("Title Size", true);
    // Trace of this block: the rename at t opens a window, the no-op comes at t+0.6 and the rename
    // at t+1.2. Had the no-op renewed the window, the last rename would be 0.6 s after it and
    // would join, giving 1 step instead of 2.
    scheduler->advance(0.6);
    model->edit("Title Size", true, true, [](Project&) {});
    scheduler->advance(0.6);
    rename("Title Size", true);
    EXPECT_EQ(model->history().undo.size(), 2u);
}

// Each row gives a trace label, a timed run of renames and the undo stack size that must result.
struct CoalesceCase {
    const char* what;
    struct Edit {
        double after;  // seconds after the previous edit
        const char* name;
        bool coalesce;
    };
    std::vector<Edit> edits;
    std::size_t steps;
};

// The rows fix the rules. Ten renames 0.9 s apart span 8.1 s and still form one step, because each
// one is measured from the previous edit. An exact 1.0 s gap splits, so the window is strictly
// under a second. The coalesce flag of the later edit decides whether it joins.
TEST_F(EditorEdits, CoalescingJoinsEditsOfOneNameWhileEachFollowsTheLastWithinASecond) {
    const std::vector<CoalesceCase> cases = {
        {"two 0.5 s apart", {{0, "Title Size", true}, {0.5, "Title Size", true}}, 1},
        {"a sliding window: ten, each 0.9 s after the last",
         {{0, "Gain", true}, {0.9, "Gain", true}, {0.9, "Gain", true}, {0.9, "Gain", true}, {0.9, "Gain", true},
          {0.9, "Gain", true}, {0.9, "Gain", true}, {0.9, "Gain", true}, {0.9, "Gain", true}, {0.9, "Gain", true}},
         1},
        {"1.0 s apart opens a step", {{0, "Gain", true}, {1.0, "Gain", true}}, 2},
        {"another name opens a step", {{0, "Gain", true}, {0.1, "Pan", true}}, 2},
        {"a coalescing edit joins a plain one of its name", {{0, "Gain", false}, {0.5, "Gain", true}}, 1},
        {"plain edits never join", {{0, "Gain", false}, {0.1, "Gain", false}}, 2},
    };
    for (const CoalesceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The model is rebuilt for each row, so the step counts start from an empty history.
        makeBuilt();
        const Project original = model->project();
        for (const auto& e : c.edits) {
            scheduler->advance(e.after);
            rename(e.name, e.coalesce);
        }
        // ASSERT rather than EXPECT: a wrong count stops the test before front() reads the stack.
        ASSERT_EQ(model->history().undo.size(), c.steps);
        // The first step keeps the project as it was before the first edit.
        EXPECT_EQ(model->history().undo.front().project, original);
        // The status takes the last edit's name even when that edit joined an earlier step.
        EXPECT_EQ(model->status(), c.edits.back().name);
        EXPECT_TRUE(model->dirty());
    }
}

TEST_F(EditorEdits, TheThousandAndFirstStepDropsTheOldest) {
    makeBuilt();
    // 1001 plain renames against a cap of 1000 steps: Step 0 is dropped, so the oldest step left
    // is Step 1.
    for (int i = 0; i < 1001; ++i) rename("Step " + std::to_string(i), false);
    ASSERT_EQ(model->history().undo.size(), 1000u);
    EXPECT_EQ(model->history().undo.front().name, "Step 1");
}

TEST_F(EditorEdits, UndoAndRedoRestoreSnapshotsWithTheirNames) {
    makeBuilt();
    // Undo with nothing to undo only beeps; the status and the dirty flag stay as after the build.
    model->undo();
    EXPECT_EQ(host->beeps, 1);
    EXPECT_EQ(model->status(), "Ready");
    EXPECT_FALSE(model->dirty());

    const Project before = model->project();
    model->editSeq("Blade", false, true, [](OrvSequence& s) { s.blade(40, s.unlockedRefs()); });
    const Project after = model->project();
    ASSERT_NE(before, after);
    model->setDirty(false);  // as after a save: undo still marks the project dirty

    model->undo();
    EXPECT_EQ(model->project(), before);
    // Undo sets the status to "Undo" plus the step name and moves the step onto the redo stack,
    // where redoTitle reads it.
    EXPECT_EQ(model->status(), "Undo Blade");
    EXPECT_TRUE(model->dirty());
    EXPECT_EQ(model->history().redoTitle(), "Redo Blade");

    model->redo();
    EXPECT_EQ(model->project(), after);
    EXPECT_EQ(model->status(), "Redo Blade");
    EXPECT_TRUE(model->dirty());
    // A second redo finds the redo stack empty and beeps again.
    model->redo();
    EXPECT_EQ(host->beeps, 2);

    // Undo rebuilds after 0.15 s.
    const int builds = builder->count();
    // finishBuild lets the scheduled rebuild run; one more build than before shows that undo and
    // redo requested one.
    finishBuild();
    EXPECT_EQ(builder->count(), builds + 1);
}

// Only the selected ids that the restored sequence still contains survive an undo. The unselected
// "other" clip checks that nothing is added back to the selection.
TEST_F(EditorEdits, UndoDropsSelectedClipsTheRestoredSequenceLacks) {
    Project project = projectWithClip(100);
    Clip other;
    other.start = 200;
    project.active().video[0].clips.push_back(other);  // in the restored sequence, not selected
    makeBuilt(project);
    const Uuid kept = firstClip().id;
    Clip added;
    added.start = 500;
    added.duration = 10;
    // The added clip goes to the second video track. Undoing "Add" restores a sequence without it,
    // so its id must leave the selection while kept stays.
    model->editSeq("Add", false, true, [&](OrvSequence& s) { s.video[1].clips.push_back(added); });
    model->setSelection({kept, added.id});
    model->undo();
    EXPECT_EQ(model->selection(), ClipIDs{kept});

    // After coalescing is cut by undo, the next coalescing edit opens its own step.
    rename("Gain", true);
    model->undo();
    rename("Gain", true);
    // The first rename's step went to redo on undo. The second rename opens a fresh step rather
    // than joining the one undo took away, so the count is 1.
    EXPECT_EQ(model->history().undo.size(), 1u);
}

TEST_F(EditorEdits, WithoutRebuildOnlyTheAudioMixIsSwapped) {
    Project project = projectWithClip();
    const Uuid a1 = project.active().audio[0].id;
    // The fake builder is told that a1 carries sound, so the build lists it among its audio
    // tracks.
    builder->soundTracks = {a1};
    makeBuilt(project);
    const auto item = model->player().currentItem();
    ASSERT_TRUE(item);
    // This is the player track id the build gave the first audio track; the mix keys its volumes
    // by this id.
    const int track = model->build()->audioTracks.at(0).second;
    EXPECT_EQ(item->audioMix().volumeByTrackID.at(track), 1.0f);

    model->editSeq("Mute", false, false, [](OrvSequence& s) { s.audio[0].muted = true; });
    // The same item pointer means no new player item was made: only its mix volume changed, from 1
    // to 0.
    EXPECT_EQ(model->player().currentItem(), item);
    EXPECT_EQ(item->audioMix().volumeByTrackID.at(track), 0.0f);
    // A second later only the launch build has run, so an edit with the rebuild flag off scheduled
    // none.
    scheduler->advance(1);
    EXPECT_EQ(builder->count(), 1);
    EXPECT_EQ(model->status(), "Mute");
}

// With make() no build is installed yet, so even a no-rebuild edit must request one to have
// anything to play.
TEST_F(EditorEdits, WithoutAnInstalledBuildAnEditStillRebuilds) {
    make();
    model->editSeq("Mute", false, false, [](OrvSequence& s) { s.audio[0].muted = true; });
    finishBuild();
    ASSERT_EQ(builder->count(), 1);  // the first request was superseded before it ran
    EXPECT_TRUE(builder->call(0).sequence.audio[0].muted);
    EXPECT_EQ(model->build()->duration, 1);
}

TEST_F(EditorEdits, EditsThatCannotApplyRecordNothing) {
    makeBuilt();
    const Project before = model->project();
    // Giving the sequence a new id makes the whole edit be dropped, the rename included, as the
    // equality check below shows.
    model->editSeq("New Id", false, true, [](OrvSequence& s) {
        s.id = Uuid::make();
        s.name = "Renamed";
    });
    model->updateClip(Uuid::make(), "Opacity", false, true, [](Clip& c) { c.transform.opacity = 0.5; });
    model->edit("Remove Everything", false, true, [](Project& p) { p.sequences.clear(); });
    EXPECT_EQ(model->project(), before);
    EXPECT_TRUE(model->history().undo.empty());

    // A clip that exists: the edit applies, and although coalesce is true it opens the first step,
    // since the history is empty.
    model->updateClip(firstClip().id, "Opacity", true, true, [](Clip& c) { c.transform.opacity = 0.5; });
    EXPECT_EQ(firstClip().transform.opacity, 0.5);
    EXPECT_EQ(model->history().undoTitle(), "Undo Opacity");
}

// commitStep records a step from explicit before and after projects. A coalescing rename of the
// same name 0.5 s later joins it and leaves one step.
TEST_F(EditorEdits, AComposedStepCoalescesLikeAnEdit) {
    makeBuilt();
    const Project before = model->project();
    Project after = before;
    after.name = "Nested";
    model->commitStep("Nest Clips", before, after);
    EXPECT_EQ(model->project(), after);
    EXPECT_EQ(model->status(), "Nest Clips");
    EXPECT_TRUE(model->dirty());
    scheduler->advance(0.5);
    rename("Nest Clips", true);
    EXPECT_EQ(model->history().undo.size(), 1u);
}

TEST_F(EditorEdits, ADragPreviewsFromItsSnapshotAndRecordsOneStep) {
    Project project = projectWithClip();
    project.active().video[0].clips.mut(0).start = 50;
    makeBuilt(project);
    const Uuid id = firstClip().id;
    const Project base = model->project();
    // Returns an edit that moves the clip by the given frames. id and frames are captured by value
    // so the edit can run after moveBy returns.
    auto moveBy = [&](std::int64_t frames) {
        return [id, frames](OrvSequence& s) { s.move({id}, frames, 0, false); };
    };

    model->previewDrag(moveBy(5));  // no drag: nothing
    EXPECT_EQ(model->project(), base);

    model->beginDrag();
    EXPECT_TRUE(model->dragPreview());
    model->previewDrag(moveBy(5));
    // Each preview is applied to the snapshot taken at beginDrag, so the second offset replaces
    // the first instead of adding to it.
    model->previewDrag(moveBy(3));
    EXPECT_EQ(firstClip().start, 53);  // base + 3, not base + 8
    EXPECT_FALSE(model->dirty());
    EXPECT_TRUE(model->history().undo.empty());

    // Ending the drag records one step whose saved project is the snapshot, and it marks the
    // project dirty.
    model->endDrag("Move Clips");
    EXPECT_FALSE(model->dragPreview());
    EXPECT_TRUE(model->dirty());
    EXPECT_EQ(model->status(), "Move Clips");
    ASSERT_EQ(model->history().undo.size(), 1u);
    EXPECT_EQ(model->history().undo.back().project, base);
    finishBuild();
    // The last build request carries the final position 53, so ending the drag rebuilds from where
    // the clip was dropped.
    EXPECT_EQ(builder->call(builder->count() - 1).sequence.video[0].clips.front().start, 53);

    // Released without movement: the snapshot comes back, nothing is recorded.
    const Project moved = model->project();
    model->beginDrag();
    model->previewDrag(moveBy(-20));
    // cancelDrag restores the drag's snapshot even though the preview moved the clip by -20
    // frames.
    model->cancelDrag();
    EXPECT_EQ(model->project(), moved);
    EXPECT_FALSE(model->dragPreview());

    // Ended where it began: no step, dirty and status untouched.
    model->setDirty(false);
    model->beginDrag();
    model->previewDrag(moveBy(0));
    // A zero move leaves the project equal to its snapshot, so endDrag records no step.
    model->endDrag("Move Clips");
    EXPECT_EQ(model->history().undo.size(), 1u);
    EXPECT_FALSE(model->dirty());
    EXPECT_FALSE(model->dragPreview());
    model->endDrag("Move Clips");  // no drag: nothing
    EXPECT_EQ(model->history().undo.size(), 1u);
}

}  // namespace
