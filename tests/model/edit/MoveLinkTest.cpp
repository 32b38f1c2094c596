/*
 * Tests the sequence's move, split edit, link and unlink operations on the three-clip fixture.
 * Each move row edits a fresh copy of base() and checks the returned shift, the clip names on all
 * four tracks and, where given, the V1 layout. Further tests check linked sound following a move
 * in time, starts at the 64-bit limits, J- and L-cuts with the cases split edit refuses, and how
 * link and unlink treat unknown ids and locked tracks.
 */
#include <gtest/gtest.h>

#include <limits>

#include "EditFixture.h"

using namespace orv;
using namespace orv::test;

namespace {

// Takes a C string so the case lambdas can pass literals; the lookup is idNamed's first match in
// canonical order.
Uuid id(const OrvSequence& s, const char* name) { return idNamed(s, name); }

// One move row. Names are compared on all four tracks, so a clip leaving V1 for V2 shows up in
// both lists.
struct MoveCase {
    const char* name;
    std::function<std::int64_t(OrvSequence&)> edit;
    std::int64_t result;
    std::vector<std::string> v1, v2, a1, a2;  // clip names per track
    Layout v1Layout;                            // empty: not compared
};

// Name lists of the untouched fixture; the loop below uses abc and soundABC to spot rows that
// expect no change.
const std::vector<std::string> abc{"A", "B", "C"}, soundABC{"a", "b", "c"}, none{};

}  // namespace

TEST(Move, Table) {
    // Worked rows: moving C by -30 lands it at 170 and cuts B to 70 frames. B asked to move -500
    // is held at frame 0, so the returned shift is -100 and A is fully covered. The huge shift
    // returns max - 300 because C ends at 300, and 300 + (max - 300) is the largest end 64 bits
    // hold. Moving C up with its sound moves only C, since sound cannot go to a video track.
    const std::vector<MoveCase> cases = {
        {"C 30 earlier overwrites the end of B", [](OrvSequence& s) { return s.move({id(s, "C")}, -30, 0, true); },
         -30, abc, none, soundABC, none, {{0, 100, 0}, {100, 70, 50}, {170, 100, 0}}},
        {"C up to V2 alone", [](OrvSequence& s) { return s.move({id(s, "C")}, 0, 1, false); },
         0, {"A", "B"}, {"C"}, soundABC, none, {{0, 100, 0}, {100, 100, 50}}},
        {"C up with its sound: the sound keeps its track", [](OrvSequence& s) { return s.move({id(s, "C")}, 0, 1, true); },
         0, {"A", "B"}, {"C"}, soundABC, none, {}},
        {"offset beyond the last track", [](OrvSequence& s) { return s.move({id(s, "C")}, 0, 40, false); },
         0, {"A", "B"}, {"C"}, soundABC, none, {}},
        {"offset below the first track", [](OrvSequence& s) { return s.move({id(s, "C")}, 0, -3, false); },
         0, abc, none, soundABC, none, baseLayout},
        {"sound given alone moves across audio tracks", [](OrvSequence& s) { return s.move({id(s, "c")}, 0, 1, false); },
         0, abc, none, {"a", "b"}, {"c"}, baseLayout},
        {"given picture and sound: the picture's kind moves across", [](OrvSequence& s) { return s.move({id(s, "C"), id(s, "c")}, 0, 1, false); },
         0, {"A", "B"}, {"C"}, soundABC, none, {}},
        {"B 500 earlier lands at 0 over A", [](OrvSequence& s) { return s.move({id(s, "B")}, -500, 0, false); },
         -100, {"B", "C"}, none, soundABC, none, {{0, 100, 50}, {200, 100, 0}}},
        {"a member on a locked track", [](OrvSequence& s) { s.track(A1)->locked = true; return s.move({id(s, "C")}, -30, 0, true); },
         0, abc, none, soundABC, none, baseLayout},
        {"destination track locked refuses the whole move", [](OrvSequence& s) { s.track(V2)->locked = true; return s.move({id(s, "C")}, 10, 1, true); },
         0, abc, none, soundABC, none, baseLayout},
        {"ids that name no clip", [](OrvSequence& s) { return s.move({Uuid::make()}, 10, 0, true); },
         0, abc, none, soundABC, none, baseLayout},
        {"a move that changes nothing", [](OrvSequence& s) { return s.move({id(s, "A")}, 0, -1, true); },
         0, abc, none, soundABC, none, baseLayout},
        {"huge shift is held to representable frames", [](OrvSequence& s) {
             return s.move({id(s, "C")}, std::numeric_limits<std::int64_t>::max(), 0, false);
         },
         std::numeric_limits<std::int64_t>::max() - 300, abc, none, soundABC, none, {}},
    };
    for (const auto& c : cases) {
        OrvSequence s = base();
        // Kept so unchanged rows can be compared clip for clip, not just by name.
        const OrvSequence before = s;
        EXPECT_EQ(c.edit(s), c.result) << c.name;
        EXPECT_EQ(names(s, V1), c.v1) << c.name;
        EXPECT_EQ(names(s, V2), c.v2) << c.name;
        EXPECT_EQ(names(s, A1), c.a1) << c.name;
        EXPECT_EQ(names(s, A2), c.a2) << c.name;
        if (!c.v1Layout.empty()) EXPECT_EQ(layout(s, V1), c.v1Layout) << c.name;
        // Rows that return 0 and keep the fixture's names must leave every track's clips equal to
        // the copy, catching changes in start, length or source that names alone would miss.
        if (c.result == 0 && c.v1 == abc && c.a1 == soundABC)
            for (TrackRef ref : s.allRefs()) EXPECT_EQ(s.track(ref)->clips, before.track(ref)->clips) << c.name;
    }
}

TEST(Move, LinkedSoundFollowsInTime) {
    OrvSequence s = base();
    // The linked sound c follows C by the same -30 on A1, overwriting the end of b exactly as C
    // overwrites the end of B.
    EXPECT_EQ(s.move({id(s, "C")}, -30, 0, true), -30);
    const Layout expected{{0, 100, 0}, {100, 70, 50}, {170, 100, 0}};
    EXPECT_EQ(layout(s, A1), expected);
    // Moved clips keep their ids and link ids.
    EXPECT_EQ(clipAt(s, V1, 2).linkID, clipAt(s, A1, 2).linkID);
    EXPECT_EQ(clipAt(s, V1, 2).name, "C");
}

// Starts read from a file may lie anywhere in 64 bits; the clamp never overflows.
TEST(Move, StartsFromAFileAtTheLimits) {
    OrvSequence s;
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min(), max = std::numeric_limits<std::int64_t>::max();
    // The clip starts 5 frames above the lowest 64-bit value; a shift of 20 would leave it far
    // below 0, so the move lands it at 0 and returns 0 - (min + 5) = max - 4.
    s.track(V1)->clips.push_back(mediaClip("early", min + 5, 10, 0));
    // The group never lands before frame 0.
    EXPECT_EQ(s.move({idNamed(s, "early")}, 20, 0, false), max - 4);
    EXPECT_EQ(clipAt(s, V1, 0).start, 0);
    // From the lowest start, frame 0 is one frame further than 64 bits reach: the
    // move is refused and the clip stays.
    s.track(V1)->clips.mut(0).start = min;
    // Reaching 0 now needs a shift of -min, which is max + 1 and cannot be held, so 0 is returned.
    EXPECT_EQ(s.move({idNamed(s, "early")}, 20, 0, false), 0);
    // The refused move neither removes nor duplicates the clip, which also keeps index 0 valid
    // below.
    ASSERT_EQ(s.track(V1)->clips.size(), 1u);
    EXPECT_EQ(clipAt(s, V1, 0).start, min);
}

// With a before b on A1: a J-cut of 15 moves b's start 15 earlier to 85 and its sourceIn from 50
// to 35, trimming a to 85, and returns -15. An L-cut moves the cut to 115 with sourceIn 65 and
// returns 15. A J-cut of 80 is held to b's sourceIn of 50, so b starts at 50 with sourceIn 0 and
// -50 is returned.
TEST(SplitEdit, JAndLCuts) {
    struct Case { const char* name; std::int64_t frames; bool jCut; std::int64_t result; Layout a1; };
    const Case cases[] = {
        {"J-cut 15", 15, true, -15, {{0, 85, 0}, {85, 115, 35}, {200, 100, 0}}},
        {"L-cut 15", 15, false, 15, {{0, 115, 0}, {115, 85, 65}, {200, 100, 0}}},
        {"J-cut limited by b's source", 80, true, -50, {{0, 50, 0}, {50, 150, 0}, {200, 100, 0}}},
    };
    for (const auto& c : cases) {
        OrvSequence s = base();
        const OrvSequence before = s;
        EXPECT_EQ(s.splitEdit(id(s, "B"), c.frames, c.jCut), c.result) << c.name;
        // Only the sound is re-cut; all video tracks must equal the copy.
        EXPECT_EQ(s.video, before.video) << c.name;
        EXPECT_EQ(layout(s, A1), c.a1) << c.name;
    }
}

// Each row leaves split edit without a sound it may move: b unlinked, a removed so b touches
// nothing on its left, a with nothing before it, A1 locked, or an id of no clip. Only the returned
// 0 is checked.
TEST(SplitEdit, RefusesWithoutATouchingSound) {
    const std::vector<std::pair<const char*, std::function<std::int64_t(OrvSequence&)>>> cases = {
        {"no audio partner", [](OrvSequence& s) { s.track(A1)->clips.mut(1).linkID.reset(); return s.splitEdit(id(s, "B"), 15, true); }},
        {"gap before the sound", [](OrvSequence& s) { s.track(A1)->clips.erase(0); return s.splitEdit(id(s, "B"), 15, true); }},
        {"first sound on its track", [](OrvSequence& s) { return s.splitEdit(id(s, "A"), 15, false); }},
        {"sound track locked", [](OrvSequence& s) { s.track(A1)->locked = true; return s.splitEdit(id(s, "B"), 15, true); }},
        {"unknown clip", [](OrvSequence& s) { return s.splitEdit(Uuid::make(), 15, true); }},
    };
    for (const auto& [name, edit] : cases) {
        OrvSequence s = base();
        EXPECT_EQ(edit(s), 0) << name;
    }
}

TEST(Links, LinkAndUnlink) {
    OrvSequence s = base();
    const Uuid a = id(s, "A"), c = id(s, "C"), soundA = id(s, "a");
    const auto oldLink = s.clip(a)->linkID;
    // The unknown id is ignored; A and C get one new link id, while a keeps the old one, so A's
    // only partner is C.
    s.link({a, c, Uuid::make()});
    ASSERT_TRUE(s.clip(a)->linkID);
    EXPECT_EQ(s.clip(a)->linkID, s.clip(c)->linkID);
    EXPECT_NE(s.clip(a)->linkID, oldLink);
    EXPECT_EQ(s.clip(soundA)->linkID, oldLink);
    EXPECT_EQ(s.partners(a), std::vector<Uuid>{c});

    OrvSequence t = base();
    t.track(A1)->locked = true;
    const Uuid tb = id(t, "B");
    // Unlinking A also clears its sound a, and leaves B's pair linked.
    t.unlink({id(t, "A")});
    EXPECT_FALSE(t.clip(id(t, "A"))->linkID);
    EXPECT_FALSE(t.clip(id(t, "a"))->linkID);  // locked tracks are changed too
    EXPECT_TRUE(t.clip(tb)->linkID);

    OrvSequence u = base();
    u.track(V2)->locked = true;
    const Uuid single = id(u, "B");
    // Linking a single clip gives it no partners.
    u.link({single});
    EXPECT_TRUE(u.partners(single).empty());
    const OrvSequence before = u;
    // Link and unlink with only unknown ids must leave the whole sequence equal to the copy.
    u.link({Uuid::make()});
    u.unlink({Uuid::make()});
    EXPECT_EQ(u, before);
}
