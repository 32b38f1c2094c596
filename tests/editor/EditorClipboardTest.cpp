// Copy and paste through the controller's clipboard, select all, the deletes,
// blade and close gap at the playhead, and paste attributes.
#include <gtest/gtest.h>

#include "tests/editor/ActionTestSupport.h"

using namespace orv;
using namespace orv::testing;

namespace {

class EditorClipboard : public ActionTest {
protected:
    // A linked picture at 120 on V1 and its sound at 130 on A1, 100 frames each.
    Project linkedPair() {
        Project p = EditorModel::defaultProject();
        p.media.push_back(movie);
        const Uuid link = Uuid::make();
        p.active().video[0].clips.push_back(clipOf(movie, 120, 100, 0, link));
        p.active().audio[0].clips.push_back(clipOf(movie, 130, 100, 0, link));
        return p;
    }
    // Shorthands for the id of a clip by its track and index in the active sequence.
    Uuid v(int track, std::size_t index) { return active().video[static_cast<std::size_t>(track)].clips[index].id; }
    Uuid a(int track, std::size_t index) { return active().audio[static_cast<std::size_t>(track)].clips[index].id; }

    MediaItem movie = movieItem("Interview.mov", 100);
};

TEST_F(EditorClipboard, PasteRelinksCopiedClipsOnTheTracksTheyCameFrom) {
    make(linkedPair());
    model->setSelection({v(0, 0), a(0, 0)});
    model->copySelection();
    EXPECT_EQ(model->status(), "Copied 2 clips");
    ASSERT_TRUE(model->attributeSource());
    EXPECT_EQ(model->attributeSource()->start, 120);  // the first copied clip as it stands

    // Paste places the earliest copied clip at the playhead and keeps the offsets between clips,
    // so the sound lands at 510. The playhead then moves to the clipboard's end: 500 plus the
    // 110-frame extent gives 610.
    model->setPlayheadValue(500);
    model->paste();
    EXPECT_EQ(undoName(), "Paste");
    EXPECT_EQ(layout(active().video[0]), "120-220@0 500-600@0");
    EXPECT_EQ(layout(active().audio[0]), "130-230@0 510-610@0");
    EXPECT_EQ(model->playhead(), 610);
    const Clip& picture = active().video[0].clips[1];
    const Clip& sound = active().audio[0].clips[1];
    ASSERT_TRUE(picture.linkID);
    EXPECT_EQ(picture.linkID, sound.linkID);
    EXPECT_NE(picture.linkID, active().video[0].clips[0].linkID);
    EXPECT_EQ(model->selection(), (ClipIDs{picture.id, sound.id}));
    EXPECT_EQ(model->selection().order(), (std::vector<Uuid>{picture.id, sound.id}));

    // A second paste of the same clipboard: its own ids and link id.
    model->setPlayheadValue(1000);
    model->paste();
    const Clip& again = active().video[0].clips[2];
    EXPECT_EQ(again.start, 1000);
    EXPECT_NE(again.id, picture.id);
    EXPECT_NE(again.linkID, picture.linkID);
    EXPECT_EQ(again.linkID, active().audio[0].clips[2].linkID);
}

// The clipboard spans 120 to 350 on V1, V2 and A1. The target sequence has only one video track
// and a locked A1.
TEST_F(EditorClipboard, PasteOntoOtherSequencesSkipsMissingTracksAndLockedOnes) {
    Project p = linkedPair();
    p.active().video[1].clips.push_back(colorClip(300, 50, "V2"));
    OrvSequence small = OrvSequence::make("Small", 1920, 1080, FrameRate{30, 1});
    small.video.resize(1);
    small.audio[0].locked = true;
    small.audio[0].clips.push_back(colorClip(0, 1000, "bed"));
    p.sequences.push_back(small);
    make(p);
    model->setSelection({v(0, 0), v(1, 0), a(0, 0)});
    model->copySelection();
    EXPECT_EQ(model->status(), "Copied 3 clips");

    model->openSequence(small.id);
    model->setPlayheadValue(0);
    // Pasting at 0 shifts every clip by -120, so the picture goes to 0-100. The V2 clip has no
    // track to land on, and the sound is blocked by the lock.
    model->paste();
    // V1 gets the picture; V2 does not exist; A1 is locked.
    EXPECT_EQ(layout(active().video[0]), "0-100@0");
    EXPECT_EQ(active().video.size(), 1u);
    EXPECT_EQ(layout(active().audio[0]), "0-1000@0");
    EXPECT_EQ(undoName(), "Paste");
    EXPECT_EQ(model->selection().size(), 3u);  // the unplaced ids too
    // The playhead advances by the full 230-frame extent even though only one clip was placed.
    EXPECT_EQ(model->playhead(), 230);  // after the clipboard's extent
}

TEST_F(EditorClipboard, CopyCountsOneClipWithoutPluralAndNothingWithoutSelection) {
    make(linkedPair());
    // With nothing selected, copy leaves the status and the attribute source untouched. Pasting an
    // empty clipboard then records no undo step.
    model->copySelection();
    EXPECT_EQ(model->status(), "Ready");
    EXPECT_FALSE(model->attributeSource());
    model->paste();  // empty clipboard
    EXPECT_TRUE(model->history().undo.empty());

    model->setSelection({a(0, 0)});
    model->copySelection();
    EXPECT_EQ(model->status(), "Copied 1 clip");
}

// Each case runs deleteSelection on the same pair plus a clip at 300-350. With no selection, clips
// at 0-100 are added, and In/Out decide between lift and extract.
TEST_F(EditorClipboard, DeletesAndRangeRemovals) {
    struct Case {
        const char* what;
        bool select;     // the picture clip at 120
        bool linkedSel;  // linkedSelection
        bool ripple;
        std::optional<std::int64_t> in, out;
        const char* undo;
        std::string v1, a1;
        bool selectionKept;
    };
    // Lift 100-200 trims the 120 clip to 200-220 and advances its source offset to 80, and trims
    // the sound to 200-230@70. Extract does the same and then moves everything after 200 left by
    // 100 frames. An empty range records no step, and its undo name is "".
    const std::vector<Case> cases = {
        {"delete with linked selection", true, true, false, {}, {}, "Delete", "300-350@0", "", false},
        {"delete without", true, false, false, {}, {}, "Delete", "300-350@0", "130-230@0", false},
        {"ripple delete", true, true, true, {}, {}, "Ripple Delete", "200-250@0", "", false},
        {"lift In ... Out", false, true, false, 100, 200, "Lift", "0-100@0 200-220@80 300-350@0", "0-100@0 200-230@70", true},
        {"extract In ... Out", false, true, true, 100, 200, "Extract", "0-100@0 100-120@80 200-250@0", "0-100@0 100-130@70",
         true},
        {"an empty range does nothing", false, true, true, 100, 100, "", "0-100@0 120-220@0 300-350@0",
         "0-100@0 130-230@0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = linkedPair();
        p.active().video[0].clips.push_back(colorClip(300, 50));
        if (!c.select) {
            p.active().video[0].clips.insert(0, clipOf(movie, 0, 100));
            p.active().audio[0].clips.insert(0, clipOf(movie, 0, 100));
        }
        make(p);
        if (c.select) model->setSelection({v(0, 0)});
        model->setLinkedSelection(c.linkedSel);
        model->setMarkIn(c.in);
        model->setMarkOut(c.out);
        model->deleteSelection(c.ripple);
        EXPECT_EQ(undoName(), c.undo);
        EXPECT_EQ(layout(active().video[0]), c.v1);
        EXPECT_EQ(layout(active().audio[0]), c.a1);
        // With a selection, every case here clears it. Without one, it stays empty.
        EXPECT_EQ(model->selection().empty(), !c.select || !c.selectionKept);
        EXPECT_EQ(model->markIn(), c.in);
    }
}

// A ripple that would touch a locked track records no undo step, and the selection is left as it
// was.
TEST_F(EditorClipboard, RippleDeleteOnALockedTrackChangesNothingAndKeepsTheSelection) {
    Project p = linkedPair();
    p.active().video[0].locked = true;
    make(p);
    const Uuid picture = v(0, 0);
    model->setSelection({picture});
    model->setLinkedSelection(false);
    model->deleteSelection(true);
    EXPECT_TRUE(model->history().undo.empty());
    EXPECT_EQ(model->selection(), ClipIDs{picture});
}

TEST_F(EditorClipboard, BladeAndCloseGapAtThePlayhead) {
    Project p = EditorModel::defaultProject();
    OrvSequence& s = p.active();
    s.video[0].clips.push_back(colorClip(0, 100));
    s.video[1].clips.push_back(colorClip(50, 100));
    s.audio[0].clips.push_back(colorClip(0, 60));
    s.audio[0].clips.push_back(colorClip(100, 50));
    s.audio[1].clips.push_back(colorClip(40, 100));
    s.audio[1].locked = true;
    make(p);

    // At 80 only the target tracks V1 and A1 are cut. A1 has a gap there (60-100), so only V1
    // splits, and its second part starts at source offset 80.
    model->setPlayheadValue(80);
    model->bladeAtPlayhead(false);  // V1 and A1, the targets
    EXPECT_EQ(undoName(), "Blade");
    EXPECT_EQ(layout(active().video[0]), "0-80@0 80-100@80");
    EXPECT_EQ(layout(active().video[1]), "50-150@0");
    EXPECT_EQ(layout(active().audio[0]), "0-60@0 100-150@0");
    model->bladeAtPlayhead(true);  // every unlocked track; V1 already cut there
    EXPECT_EQ(layout(active().video[1]), "50-80@0 80-150@30");
    EXPECT_EQ(layout(active().audio[1]), "40-140@0");  // locked
    EXPECT_EQ(model->history().undo.size(), 2u);
    // A blade at a frame where clips only start has nothing to split, so no step is recorded.
    model->bladeAtPlayhead(true);  // every clip starts at the playhead now: nothing to cut, no step
    EXPECT_EQ(model->history().undo.size(), 2u);

    // The playhead in a 40-frame gap on A1 and over clips on V1 and V2.
    make(p);
    model->setPlayheadValue(70);
    // Frame 70 lies in A1's 40-frame gap, so the clip at 100 moves to 60. V1 covers 70 and A2 is
    // locked, so both stay as they are.
    model->closeGapAtPlayhead();
    EXPECT_EQ(undoName(), "Close Gap");
    EXPECT_EQ(layout(active().audio[0]), "0-60@0 60-110@0");
    EXPECT_EQ(layout(active().video[0]), "0-100@0");
    EXPECT_EQ(layout(active().audio[1]), "40-140@0");
}

TEST_F(EditorClipboard, PasteAttributesCopiesTheChosenSettingsOnly) {
    Project p = linkedPair();
    Clip& source = p.active().video[0].clips.mut(0);
    source.grade.edit().saturation = 0.2;
    source.transform.scale = 2;
    source.audio.edit().gainDB = -6;
    source.speed.rate = 2;
    Clip target = clipOf(movie, 0, 100);
    target.sourceLimit = 120;
    p.active().video[1].clips.push_back(target);
    make(p);

    // With nothing copied, the paste raises an alert instead of recording a step.
    model->pasteAttributes();
    ASSERT_TRUE(model->alert());
    EXPECT_EQ(model->alert()->title, "Nothing copied");
    EXPECT_EQ(model->alert()->message, "Select a clip and choose Edit \u25B8 Copy first.");

    model->setSelection({v(0, 0)});
    model->copySelection();
    model->setSelection({v(1, 0)});
    // Only the grade is pasted. The target's transform, audio gain, speed and transition stay at
    // their defaults, and the grade value is shared with the source rather than duplicated.
    model->setPasteWhat(AttributeSet::grade);
    model->pasteAttributes();
    EXPECT_EQ(undoName(), "Paste Attributes");
    const Clip& pasted = active().video[1].clips[0];
    EXPECT_EQ(pasted.grade->saturation, 0.2);
    EXPECT_TRUE(pasted.grade.sharesValueWith(active().video[0].clips[0].grade));
    EXPECT_EQ(pasted.transform.scale, 1);
    EXPECT_EQ(pasted.audio->gainDB, 0);
    EXPECT_EQ(pasted.speed.rate, 1);
    EXPECT_FALSE(pasted.transitionIn);

    // Speed limits the length to what the source allows at the new rate.
    model->setPasteWhat(AttributeSet::speed);
    // The pasted rate of 2 over a 120-frame source limit allows at most 60 frames, so the clip
    // shrinks from 100 to 60.
    model->pasteAttributes();
    EXPECT_EQ(layout(active().video[1]), "0-60@0");
}

TEST_F(EditorClipboard, SelectAllTakesEveryClipInTrackOrderLockedOnesIncluded) {
    Project p = linkedPair();
    p.active().audio[0].locked = true;
    make(p);
    // Select all includes clips on locked tracks, orders them by track, and records no undo step.
    model->selectAll();
    EXPECT_EQ(model->selection().order(), (std::vector<Uuid>{v(0, 0), a(0, 0)}));
    EXPECT_TRUE(model->history().undo.empty());
}

}  // namespace
