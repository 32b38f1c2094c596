/*
 * Exercises the read-only queries of OrvSequence on the fixture from base(), plus the two edits
 * that only move or reorder clips, shiftClips and replace. The base fixture puts three touching
 * 100-frame clips A, B and C on V1 at 0, 100 and 200, with linked sound clips on A1. Each test
 * copies base() so that edits stay local. Shared storage is checked by comparing clip addresses
 * and grade/audio sharing between a sequence and its earlier copy.
 */
#include <gtest/gtest.h>

#include "EditFixture.h"

using namespace orv;
using namespace orv::test;

// On V1 the clips cover [0,100), [100,200) and [200,300), so every boundary between neighbours is
// a cut point.
TEST(SequenceQueries, NeighboursOnTouchingClips) {
    const OrvSequence s = base();
    const Clip& a = clipAt(s, V1, 0);
    const Clip& b = clipAt(s, V1, 1);
    const Clip& c = clipAt(s, V1, 2);
    ASSERT_NE(s.next(a, V1), nullptr);
    EXPECT_EQ(s.next(a, V1)->id, b.id);
    EXPECT_EQ(s.prev(b, V1)->id, a.id);
    EXPECT_EQ(s.prev(a, V1), nullptr);
    EXPECT_EQ(s.cutPoints(V1), (std::vector<std::pair<Uuid, Uuid>>{{a.id, b.id}, {b.id, c.id}}));
    EXPECT_EQ(s.nextStart(c, V1), std::nullopt);
    EXPECT_EQ(s.prevEnd(a, V1), 0);
    // clipIndex is end-exclusive: frame 100 is the first frame of B (index 1), 299 the last of C,
    // and 300 falls past the track.
    EXPECT_EQ(s.clipIndex(100, V1), 1u);
    EXPECT_EQ(s.clipIndex(299, V1), 2u);
    EXPECT_EQ(s.clipIndex(300, V1), std::nullopt);
    EXPECT_EQ(s.track(V1)->end(), 300);
    EXPECT_EQ(s.track(V2)->end(), 0);
    EXPECT_EQ(s.duration(), 300);
    // A default sequence has no clips, so its duration is 0, the same as the empty V2's end.
    EXPECT_EQ(OrvSequence{}.duration(), 0);
    EXPECT_TRUE(s.cutPoints(V2).empty());
}

TEST(SequenceQueries, NeighboursAcrossAGap) {
    OrvSequence s = base();
    // Erasing B leaves A [0,100) and C [200,300): they no longer touch, so next gives nothing, but
    // nextStart and prevEnd still reach across the 100-frame gap.
    s.track(V1)->clips.erase(1);
    const Clip& a = clipAt(s, V1, 0);
    const Clip& c = clipAt(s, V1, 1);
    EXPECT_EQ(s.next(a, V1), nullptr);
    EXPECT_EQ(s.nextStart(a, V1), 200);
    EXPECT_EQ(s.prevEnd(c, V1), 100);
    EXPECT_TRUE(s.cutPoints(V1).empty());
}

TEST(SequenceQueries, InvalidReferencesGiveNothing) {
    OrvSequence s = base();
    const Clip a = clipAt(s, V1, 0);
    const TrackRef bad{TrackKind::video, 9}, negative{TrackKind::audio, -1};
    EXPECT_FALSE(s.valid(bad));
    EXPECT_FALSE(s.valid(negative));
    EXPECT_TRUE(s.valid(A2));
    EXPECT_EQ(s.next(a, bad), nullptr);
    EXPECT_EQ(s.clipIndex(0, negative), std::nullopt);
    EXPECT_TRUE(s.cutPoints(bad).empty());
    // Edits given an out-of-range or negative track must leave the whole sequence equal to this
    // copy.
    const OrvSequence before = s;
    s.shiftClips(bad, 0, 10);
    s.replace(a, negative);
    EXPECT_EQ(s, before);
}

TEST(SequenceQueries, RefsLocatePartnersAndGroups) {
    OrvSequence s = base();
    s.track(A2)->locked = true;
    // allRefs lists video before audio, each by index; locking A2 drops it from unlockedRefs only.
    EXPECT_EQ(s.allRefs(), (std::vector<TrackRef>{V1, V2, A1, A2}));
    EXPECT_EQ(s.unlockedRefs(), (std::vector<TrackRef>{V1, V2, A1}));

    const Uuid b = idNamed(s, "B"), soundB = idNamed(s, "b");
    EXPECT_EQ(s.locate(soundB), (ClipLocation{A1, 1}));
    EXPECT_EQ(s.locate(Uuid::make()), std::nullopt);
    EXPECT_EQ(s.clip(b)->name, "B");
    EXPECT_EQ(s.partners(b), std::vector<Uuid>{soundB});
    // group puts the asked-for clip first and then its linked partners; with false it holds only
    // that clip.
    EXPECT_EQ(s.group(b, true), (std::vector<GroupMember>{{V1, b}, {A1, soundB}}));
    EXPECT_EQ(s.group(soundB, true), (std::vector<GroupMember>{{A1, soundB}, {V1, b}}));
    EXPECT_EQ(s.group(b, false), (std::vector<GroupMember>{{V1, b}}));
    EXPECT_TRUE(s.group(Uuid::make(), true).empty());

    // Clearing B's linkID cuts its link, so it has no partners even though b still carries the
    // same link.
    s.track(V1)->clips.mut(1).linkID.reset();
    EXPECT_TRUE(s.partners(b).empty());
}

TEST(SequenceQueries, ShiftAndReplaceKeepTracksSorted) {
    OrvSequence s = base();
    const Uuid c = idNamed(s, "C");
    // Only clips starting at or after frame 150 move: C goes from 200 to 230, while B (starting at
    // 100) stays.
    s.shiftClips(V1, 150, 30);
    EXPECT_EQ(layout(s, V1), (Layout{{0, 100, 0}, {100, 100, 50}, {230, 100, 0}}));
    OrvSequence excepted = base();
    const OrvSequence untouched = excepted;
    // C is the only clip that shift would move, so excluding it leaves the sequence unchanged.
    excepted.shiftClips(V1, 150, 30, {idNamed(excepted, "C")});
    EXPECT_EQ(excepted, untouched);

    // An earlier start than its left neighbour puts the clip before it.
    Clip moved = *s.clip(c);
    // C now starts at 50, before B's 100, so replace moves it into that sorted position instead of
    // keeping its old index.
    moved.start = 50;
    s.replace(moved, V1);
    EXPECT_EQ(names(s, V1), (std::vector<std::string>{"A", "C", "B"}));
}

TEST(SequenceQueries, ShiftLeavesUnmovedClipsShared) {
    OrvSequence s = base();
    const OrvSequence before = s;
    s.shiftClips(V1, 150, 30);
    // The clip the shift did not move keeps the same storage as the copy taken before the edit;
    // the moved clip C is a new object.
    EXPECT_EQ(&clipAt(s, V1, 0), &clipAt(before, V1, 0));
    EXPECT_NE(&clipAt(s, V1, 2), &clipAt(before, V1, 2));
}

TEST(SequenceQueries, Snap) {
    struct Case { std::int64_t frame; std::vector<std::int64_t> candidates; std::int64_t within; std::optional<std::int64_t> expected; };
    // Pairing -max with max would overflow a plain subtraction, so snap must measure the distance
    // without it.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    const Case cases[] = {
        {103, {100, 200}, 5, 100},
        {110, {100, 200}, 5, std::nullopt},
        {150, {145, 155}, 5, 145},  // equally near: the earlier in the list
        {150, {155, 145}, 5, 155},
        {105, {100}, 5, 100},       // exactly at the tolerance
        {0, {}, 5, std::nullopt},
        {-big, {big}, 5, std::nullopt},  // far apart without overflow
        {3, {3}, -1, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(OrvSequence::snap(c.frame, c.candidates, c.within), c.expected) << c.frame;
}

TEST(SequenceQueries, SnapAndEditPoints) {
    OrvSequence empty;
    // With no clips the only edit point is frame 0.
    EXPECT_EQ(empty.editPoints(), std::vector<std::int64_t>{0});

    OrvSequence s = base();
    EXPECT_EQ(s.editPoints(), (std::vector<std::int64_t>{0, 100, 200, 300}));
    s.track(A1)->locked = true;
    s.track(V1)->clips.erase(2);
    s.track(V1)->clips.erase(1);
    s.track(A1)->clips.erase(0);
    // Only A [0,100) on V1; b and c on the locked A1 still count.
    const auto points = s.snapPoints({idNamed(s, "A")}, std::nullopt, {});
    EXPECT_EQ(points, (std::vector<std::int64_t>{100, 200, 300}));

    s.markers.push_back(Marker{Uuid::make(), 0, "M", 0});
    // Excluding A and b drops 100. The marker gives 0, the extra frame 42 is added, and the
    // duplicate 7s become one 7, all sorted.
    const auto more = s.snapPoints({idNamed(s, "A"), idNamed(s, "b")}, 42, {7, 7});
    EXPECT_EQ(more, (std::vector<std::int64_t>{0, 7, 42, 200, 300}));
}

// Shifting clips copies them without their grade and sound settings.
TEST(SequenceQueries, ShiftedClipsKeepSharingTheirHeavySettings) {
    OrvSequence sequence;
    Clip clip;
    clip.duration = 10;
    clip.grade.edit().red.points = {{0, 0.1}, {1, 0.9}};
    clip.audio.edit().volumeKeys.set(3, -6);
    sequence.video[0].clips.push_back(clip);
    const OrvSequence before = sequence;
    sequence.shiftClips(TrackRef{TrackKind::video, 0}, 0, 25);
    const Clip& shifted = sequence.video[0].clips[0];
    EXPECT_EQ(shifted.start, 25);
    // The shifted copy changed only its start, so its grade and audio still share their value with
    // the original's.
    EXPECT_TRUE(shifted.grade.sharesValueWith(before.video[0].clips[0].grade));
    EXPECT_TRUE(shifted.audio.sharesValueWith(before.video[0].clips[0].audio));
}
