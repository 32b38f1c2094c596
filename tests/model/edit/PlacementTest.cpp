/*
 * Tests the placement edits of OrvSequence: insert, overwrite, append, lift, ripple delete,
 * extract, lift range, clear and close gap. A table applies each edit to a fresh fixture and
 * compares the V1 and A1 layouts, the returned value and the sequence length. Further tests cover
 * gaps kept by ripple delete, many ids, append onto empty tracks, link ids of cut pieces, shared
 * storage of untouched tracks, order within one overwrite, and locked tracks and bad items.
 */
#include <gtest/gtest.h>

#include "EditFixture.h"

using namespace orv;
using namespace orv::test;

namespace {

Uuid id(const OrvSequence& s, const char* name) { return idNamed(s, name); }

// The 30-frame colour clip "X" of the placement cases.
const Clip& x() {
    // Built on the first call and shared by every case.
    static const Clip clip = colorClip("X", 30);
    return clip;
}

struct PlacementCase {
    const char* name;
    std::function<std::int64_t(OrvSequence&)> edit;
    std::int64_t result;
    Layout v1, a1;
    std::int64_t duration;
};

}  // namespace

TEST(Placement, Table) {
    // Worked rows: insert X at 150 cuts B there; its right part moves to 180 with sourceIn 50 + 50
    // = 100, C moves to 230, and A1 is cut and shifted the same way without X, so the length is
    // 330. Overwrite at 150 keeps B's part from 180 with sourceIn 50 + 80 = 130. Extract 50 to 150
    // removes 100 frames on both tracks, so B's part from 150 lands at 50. Lift range names V1
    // twice and an absent audio track, and only V1 is emptied there.
    const std::vector<PlacementCase> cases = {
        {"insert X at 150", [](OrvSequence& s) { s.insert({{V1, x()}}, 150); return 0; }, 0,
         {{0, 100, 0}, {100, 50, 50}, {150, 30, 0}, {180, 50, 100}, {230, 100, 0}},
         {{0, 100, 0}, {100, 50, 50}, {180, 50, 100}, {230, 100, 0}}, 330},
        {"overwrite X at 150", [](OrvSequence& s) { s.overwrite({{V1, x()}}, 150); return 0; }, 0,
         {{0, 100, 0}, {100, 50, 50}, {150, 30, 0}, {180, 20, 130}, {200, 100, 0}}, baseLayout, 300},
        {"append X", [](OrvSequence& s) { s.append({{V1, x()}}); return 0; }, 0,
         {{0, 100, 0}, {100, 100, 50}, {200, 100, 0}, {300, 30, 0}}, baseLayout, 330},
        {"lift B, linked", [](OrvSequence& s) { s.lift({id(s, "B")}, true); return 0; }, 0,
         {{0, 100, 0}, {200, 100, 0}}, {{0, 100, 0}, {200, 100, 0}}, 300},
        {"lift B, not linked", [](OrvSequence& s) { s.lift({id(s, "B")}, false); return 0; }, 0,
         {{0, 100, 0}, {200, 100, 0}}, baseLayout, 300},
        {"ripple delete B, linked", [](OrvSequence& s) { s.rippleDelete({id(s, "B")}, true); return 0; }, 0,
         {{0, 100, 0}, {100, 100, 0}}, {{0, 100, 0}, {100, 100, 0}}, 200},
        {"ripple delete B, not linked", [](OrvSequence& s) { s.rippleDelete({id(s, "B")}, false); return 0; }, 0,
         {{0, 100, 0}, {100, 100, 0}}, baseLayout, 300},
        {"extract 50-150", [](OrvSequence& s) { s.extract(50, 150); return 0; }, 0,
         {{0, 50, 0}, {50, 50, 100}, {100, 100, 0}}, {{0, 50, 0}, {50, 50, 100}, {100, 100, 0}}, 200},
        {"extract an empty range", [](OrvSequence& s) { s.extract(150, 150); return 0; }, 0, baseLayout, baseLayout, 300},
        {"lift range 50-150 on V1", [](OrvSequence& s) { s.liftRange(50, 150, {V1, V1, TrackRef{TrackKind::audio, 5}}); return 0; }, 0,
         {{0, 50, 0}, {150, 50, 100}, {200, 100, 0}}, baseLayout, 300},
        {"close gap after lifting B", [](OrvSequence& s) { s.lift({id(s, "B")}, true); return s.closeGap(150, V1); }, 100,
         {{0, 100, 0}, {100, 100, 0}}, {{0, 100, 0}, {200, 100, 0}}, 300},
        {"close gap exactly at A's end after lifting B", [](OrvSequence& s) { s.lift({id(s, "B")}, true); return s.closeGap(100, V1); }, 100,
         {{0, 100, 0}, {100, 100, 0}}, {{0, 100, 0}, {200, 100, 0}}, 300},
        {"close gap at the gap's last frame", [](OrvSequence& s) { s.lift({id(s, "B")}, true); return s.closeGap(199, V1); }, 100,
         {{0, 100, 0}, {100, 100, 0}}, {{0, 100, 0}, {200, 100, 0}}, 300},
        {"close gap at A's end where B begins", [](OrvSequence& s) { return s.closeGap(100, V1); }, 0, baseLayout, baseLayout, 300},
        {"close gap inside a clip", [](OrvSequence& s) { return s.closeGap(150, V1); }, 0, baseLayout, baseLayout, 300},
        {"close gap after the last clip", [](OrvSequence& s) { return s.closeGap(400, V1); }, 0, baseLayout, baseLayout, 300},
        {"close gap on a locked track", [](OrvSequence& s) { s.lift({id(s, "B")}, true); s.track(V1)->locked = true; return s.closeGap(150, V1); }, 0,
         {{0, 100, 0}, {200, 100, 0}}, {{0, 100, 0}, {200, 100, 0}}, 300},
        {"close gap out of range", [](OrvSequence& s) { return s.closeGap(150, TrackRef{TrackKind::video, 9}); }, 0, baseLayout, baseLayout, 300},
    };
    // Close gap returns the frames it shifted: after lifting B, any frame from 100 to 199 closes
    // the 100-frame gap on V1 only, so A1 still ends at 300. A frame with no gap, a locked track
    // or an absent track returns 0 and changes nothing.
    for (const auto& c : cases) {
        OrvSequence s = base();
        EXPECT_EQ(c.edit(s), c.result) << c.name;
        EXPECT_EQ(layout(s, V1), c.v1) << c.name;
        EXPECT_EQ(layout(s, A1), c.a1) << c.name;
        EXPECT_EQ(s.duration(), c.duration) << c.name;
    }
}

// P, Q and R sit at 0, 150 and 250; deleting P and Q shifts R back by their 200 frames only, so
// the 50-frame gap between them stays and R lands at 50.
TEST(Placement, RippleDeleteKeepsGapsThatWereThere) {
    OrvSequence s;
    const Clip p = mediaClip("P", 0, 100, 0), q = mediaClip("Q", 150, 100, 0), r = mediaClip("R", 250, 100, 0);
    s.track(V1)->clips = SharedList<Clip>{p, q, r};
    s.rippleDelete({p.id, q.id}, true);
    EXPECT_EQ(layout(s, V1), (Layout{{50, 100, 0}}));
}

TEST(Placement, LargeSelections) {
    OrvSequence s = base();
    ClipIDs ids{idNamed(s, "A"), idNamed(s, "C")};
    for (int i = 0; i < 40; ++i) ids.insert(Uuid::make());
    // The 40 ids of no clip are ignored; B and b both close up to 0.
    s.rippleDelete(ids, true);
    EXPECT_EQ(layout(s, V1), (Layout{{0, 100, 50}}));
    EXPECT_EQ(layout(s, A1), (Layout{{0, 100, 50}}));
}

TEST(Placement, AppendToEmptyTracksLandsAtZero) {
    OrvSequence s = base();
    // Both named tracks are empty, so X lands at 0 although V1 ends at 300.
    s.append({{V2, x()}, {A2, x()}});
    EXPECT_EQ(layout(s, V2), (Layout{{0, 30, 0}}));
    EXPECT_EQ(layout(s, A2), (Layout{{0, 30, 0}}));
}

TEST(Placement, ClosesTheGapAtTheStartOfATrack) {
    OrvSequence s;
    s.track(V1)->clips.push_back(mediaClip("late", 40, 10, 0));
    // The gap from 0 to 40 holds frame 10, so the clip moves 40 back to 0.
    EXPECT_EQ(s.closeGap(10, V1), 40);
    EXPECT_EQ(layout(s, V1), (Layout{{0, 10, 0}}));
}

TEST(Placement, InsertCutsUnlinksAndKeepsSoundInStep) {
    OrvSequence s = base();
    s.insert({{V1, x()}}, 150);
    // The two right-hand pieces of B are cut by separate calls: not linked to each other or to the left pieces.
    const auto& pictureRight = clipAt(s, V1, 3);
    const auto& soundRight = clipAt(s, A1, 2);
    ASSERT_TRUE(pictureRight.linkID && soundRight.linkID);
    // Picture and sound right parts carry different link ids, and neither shares the left parts'
    // id.
    EXPECT_NE(pictureRight.linkID, soundRight.linkID);
    EXPECT_NE(pictureRight.linkID, clipAt(s, V1, 1).linkID);
    // The left parts keep the link that B and b had.
    EXPECT_EQ(clipAt(s, V1, 1).linkID, clipAt(s, A1, 1).linkID);
    EXPECT_EQ(clipAt(s, V1, 2).name, "X");
    // X is placed as its own clip, not as a piece of B.
    EXPECT_NE(clipAt(s, V1, 2).id, clipAt(s, V1, 1).id);
}

TEST(Placement, OverwriteLeavesOtherTracksIdentical) {
    OrvSequence s = base();
    const OrvSequence before = s;
    s.overwrite({{V1, x()}}, 150);
    EXPECT_EQ(s.audio, before.audio);
    // Overwrite on V1 leaves A1's clip storage shared with the copy, not just equal.
    EXPECT_TRUE(s.track(A1)->clips.sharesStorageWith(before.track(A1)->clips));
}

TEST(Placement, OverwriteLaterItemOnTheSameTrackWins) {
    OrvSequence s;
    Clip first = colorClip("first", 50), second = colorClip("second", 20);
    // Both items target V1 at 10: first covers 10 to 60, then second covers 10 to 30, leaving
    // first's tail at 30 with sourceIn 20.
    s.overwrite({{V1, first}, {V1, second}}, 10);
    EXPECT_EQ(names(s, V1), (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(layout(s, V1), (Layout{{10, 20, 0}, {30, 30, 20}}));
}

TEST(Placement, LockedTracksAndBadItems) {
    struct Case { const char* name; std::function<void(OrvSequence&)> edit; Layout v1, v2, a1; };
    const Clip empty = colorClip("empty", 0);
    // Locked tracks are skipped but still shape the edit: insert and extract move the unlocked
    // tracks, so V1 and A1 drift out of step, and append still starts at a locked track's end of
    // 300. A locked sound stays when its linked picture is lifted or ripple deleted.
    const std::vector<Case> cases = {
        {"insert for a locked track moves the others", [](OrvSequence& s) {
             s.track(V1)->locked = true;
             s.insert({{V1, x()}}, 150);
         }, baseLayout, {}, {{0, 100, 0}, {100, 50, 50}, {180, 50, 100}, {230, 100, 0}}},
        {"append whose only target is locked", [](OrvSequence& s) {
             s.track(V1)->locked = true;
             s.append({{V1, x()}});
         }, baseLayout, {}, baseLayout},
        {"append: a locked track's end still counts", [](OrvSequence& s) {
             s.track(V1)->locked = true;
             s.append({{V1, x()}, {V2, x()}});
         }, baseLayout, {{300, 30, 0}}, baseLayout},
        {"overwrite onto a locked track", [](OrvSequence& s) {
             s.track(V1)->locked = true;
             s.overwrite({{V1, x()}, {V2, x()}}, 150);
         }, baseLayout, {{150, 30, 0}}, baseLayout},
        {"clear of a locked track", [](OrvSequence& s) {
             s.track(V1)->locked = true;
             s.clear(0, 300, V1);
         }, baseLayout, {}, baseLayout},
        {"lift range over a locked track", [](OrvSequence& s) {
             s.track(A1)->locked = true;
             s.liftRange(0, 300, {V1, A1});
         }, {}, {}, baseLayout},
        {"extract leaves a locked track out of step", [](OrvSequence& s) {
             s.track(A1)->locked = true;
             s.extract(50, 150);
         }, {{0, 50, 0}, {50, 50, 100}, {100, 100, 0}}, {}, baseLayout},
        {"lift: a locked victim stays, its partner goes", [](OrvSequence& s) {
             s.track(A1)->locked = true;
             s.lift({idNamed(s, "b")}, true);
         }, {{0, 100, 0}, {200, 100, 0}}, {}, baseLayout},
        {"ripple delete skips a locked track", [](OrvSequence& s) {
             s.track(A1)->locked = true;
             s.rippleDelete({idNamed(s, "B")}, true);
         }, {{0, 100, 0}, {100, 100, 0}}, {}, baseLayout},
        {"insert at a negative frame does nothing", [](OrvSequence& s) { s.insert({{V1, x()}}, -5); }, baseLayout, {}, baseLayout},
        {"overwrite at a negative frame does nothing", [](OrvSequence& s) { s.overwrite({{V1, x()}}, -5); }, baseLayout, {}, baseLayout},
        {"items shorter than one frame are skipped", [empty](OrvSequence& s) {
             // empty has 0 frames, so each of the three calls skips it and V2 stays empty.
             s.overwrite({{V2, empty}}, 10);
             s.insert({{V2, empty}}, 10);
             s.append({{V2, empty}});
         }, baseLayout, {}, baseLayout},
        {"two inserts for one track place only the first", [](OrvSequence& s) {
             Clip longer = colorClip("long", 60);
             // Only X is placed on V2, and V1 and A1 move by X's 30 frames.
             s.insert({{V2, x()}, {V2, longer}, {A2, colorClip("s", 10)}}, 0);
         }, {{30, 100, 0}, {130, 100, 50}, {230, 100, 0}}, {{0, 30, 0}}, {{30, 100, 0}, {130, 100, 50}, {230, 100, 0}}},
        {"insert for an invalid track still moves every unlocked track", [](OrvSequence& s) {
             // Video track -1 names no track, yet every unlocked track still shifts by X's 30
             // frames.
             s.insert({{TrackRef{TrackKind::video, -1}, x()}}, 0);
         }, {{30, 100, 0}, {130, 100, 50}, {230, 100, 0}}, {}, {{30, 100, 0}, {130, 100, 50}, {230, 100, 0}}},
    };
    // Each case edits a fresh fixture; V1, V2 and A1 are compared, A2 is not.
    for (const auto& c : cases) {
        OrvSequence s = base();
        c.edit(s);
        EXPECT_EQ(layout(s, V1), c.v1) << c.name;
        EXPECT_EQ(layout(s, V2), c.v2) << c.name;
        EXPECT_EQ(layout(s, A1), c.a1) << c.name;
    }
}
