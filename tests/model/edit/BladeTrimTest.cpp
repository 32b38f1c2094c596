/*
 * Tests blade and the edge edits of OrvSequence (ripple trim, roll, slip, slide and trim) on the
 * fixture sequence. In the base() sequence, clips A, B and C sit on V1 at 0, 100 and 200, each 100
 * frames long, with linked partners on A1. Each table case edits a fresh base() and checks three
 * things: the returned amount (cuts for blade, frames actually moved for edge edits) and the V1
 * and A1 layouts. The rows in those layouts read as start, duration and sourceIn, as the traces
 * below bear out. A clamped edit reports the smaller amount it did, and a refused edit returns 0
 * and changes nothing.
 */
#include <gtest/gtest.h>

#include "EditFixture.h"

using namespace orv;
using namespace orv::test;

namespace {

// Looks up a clip's id by name in the given sequence, so each lambda gets the id from the copy it
// edits.
Uuid id(const OrvSequence& s, const char* name) { return idNamed(s, name); }

// Every case starts from its own base(), so no edit carries over to the next case; the returned
// amount and both layouts are checked.
void runCases(const std::vector<EditCase>& cases) {
    for (const auto& c : cases) {
        OrvSequence s = base();
        EXPECT_EQ(c.edit(s), c.result) << c.name;
        EXPECT_EQ(layout(s, V1), c.v1) << c.name;
        EXPECT_EQ(layout(s, A1), c.a1) << c.name;
    }
}

}  // namespace

TEST(Blade, CutsAndRelinksRightParts) {
    OrvSequence s = base();
    const OrvSequence before = s;
    const auto leftLink = clipAt(s, V1, 0).linkID;
    // Frame 50 falls inside A on both V1 and A1, so there are exactly two cuts.
    EXPECT_EQ(s.blade(50, {V1, A1}), 2);
    // B moves from index 1 to 2 because of the inserted right part, yet it is still the object
    // held by before, so blade did not copy the clip it left uncut.
    EXPECT_EQ(&clipAt(s, V1, 2), &clipAt(before, V1, 1));  // uncut clips stay shared with the old copy
    // A splits into 0–50 reading from source 0 and 50–100 reading from source 50, while B and C
    // keep their old rows.
    const Layout expected{{0, 50, 0}, {50, 50, 50}, {100, 100, 50}, {200, 100, 0}};
    EXPECT_EQ(layout(s, V1), expected);
    EXPECT_EQ(layout(s, A1), expected);
    ASSERT_TRUE(clipAt(s, V1, 1).linkID);
    // The two right parts share a new linkID and so form their own pair, while both left parts
    // keep A's old link.
    EXPECT_EQ(clipAt(s, V1, 1).linkID, clipAt(s, A1, 1).linkID);
    EXPECT_NE(clipAt(s, V1, 1).linkID, leftLink);
    EXPECT_EQ(clipAt(s, V1, 0).linkID, leftLink);
    EXPECT_NE(clipAt(s, V1, 1).id, clipAt(s, V1, 0).id);
}

TEST(Blade, Table) {
    struct Case { const char* name; std::function<std::int64_t(OrvSequence&)> edit; std::int64_t cuts; std::size_t v1, a1; };
    // Blading C at 250 with linked set also cuts its A1 partner, giving 4 and 4 clips. Without
    // linked, or with A1 locked, only V1 gains a clip. Frame 100 is the boundary between A and B,
    // so nothing is cut there. Unknown track refs and unknown clip ids are skipped.
    const std::vector<Case> cases = {
        {"clip, linked", [](OrvSequence& s) { return s.blade(id(s, "C"), 250, true); }, 2, 4, 4},
        {"clip, not linked", [](OrvSequence& s) { return s.blade(id(s, "C"), 250, false); }, 1, 4, 3},
        {"at a cut", [](OrvSequence& s) { return s.blade(100, s.allRefs()); }, 0, 3, 3},
        {"locked track skipped", [](OrvSequence& s) { s.track(A1)->locked = true; return s.blade(id(s, "C"), 250, true); }, 1, 4, 3},
        {"invalid refs skipped", [](OrvSequence& s) { return s.blade(50, {TrackRef{TrackKind::video, 7}, V1}); }, 1, 4, 3},
        {"unknown clip", [](OrvSequence& s) { return s.blade(Uuid::make(), 50, true); }, 0, 3, 3},
        {"unlinked right parts stay unlinked", [](OrvSequence& s) {
             // A's link is cleared before the cut. The lambda returns -1 if the right part still
             // came out linked, which makes the cuts check fail.
             s.track(V1)->clips.mut(0).linkID.reset();
             const auto cuts = s.blade(50, {V1});
             return clipAt(s, V1, 1).linkID ? -1 : cuts;
         }, 1, 4, 3},
    };
    for (const auto& c : cases) {
        OrvSequence s = base();
        EXPECT_EQ(c.edit(s), c.cuts) << c.name;
        EXPECT_EQ(s.track(V1)->clips.size(), c.v1) << c.name;
        EXPECT_EQ(s.track(A1)->clips.size(), c.a1) << c.name;
    }
}

// Every edge edit with `linked` set, from the fixture. a1 equals v1 unless stated.
TEST(EdgeEdits, LinkedTable) {
    const Layout same{};  // placeholder: a1 checked equal to v1 below
    // B reads source from 50, so ripple trimming B's head by -80 does only -50: B becomes 150 long
    // from source 0, and C is pushed to 250. Rolling A by -60 stops at the same 50. A slip of
    // +5000 stops at sourceIn 900, which is 100 frames before B's source ends at 1000. Sliding B
    // by +15 grows A to 115 and cuts C's head to 85 frames from source 15. Sliding by -10 is
    // refused outright because C already reads from 0.
    std::vector<EditCase> cases = {
        {"ripple trim tail -20", [](OrvSequence& s) { return s.rippleTrim(id(s, "B"), TrimEdge::tail, -20, true); },
         -20, {{0, 100, 0}, {100, 80, 50}, {180, 100, 0}}, same},
        {"ripple trim head +10", [](OrvSequence& s) { return s.rippleTrim(id(s, "B"), TrimEdge::head, 10, true); },
         10, {{0, 100, 0}, {100, 90, 60}, {190, 100, 0}}, same},
        {"ripple trim head -80 stops at source 0", [](OrvSequence& s) { return s.rippleTrim(id(s, "B"), TrimEdge::head, -80, true); },
         -50, {{0, 100, 0}, {100, 150, 0}, {250, 100, 0}}, same},
        {"ripple trim tail +30", [](OrvSequence& s) { return s.rippleTrim(id(s, "B"), TrimEdge::tail, 30, true); },
         30, {{0, 100, 0}, {100, 130, 50}, {230, 100, 0}}, same},
        {"roll +10", [](OrvSequence& s) { return s.roll(id(s, "A"), 10, true); },
         10, {{0, 110, 0}, {110, 90, 60}, {200, 100, 0}}, same},
        {"roll -60 limited by B's source", [](OrvSequence& s) { return s.roll(id(s, "A"), -60, true); },
         -50, {{0, 50, 0}, {50, 150, 0}, {200, 100, 0}}, same},
        {"roll of the last clip", [](OrvSequence& s) { return s.roll(id(s, "C"), 10, true); }, 0, baseLayout, same},
        {"slip +7", [](OrvSequence& s) { return s.slip(id(s, "B"), 7, true); },
         7, {{0, 100, 0}, {100, 100, 57}, {200, 100, 0}}, same},
        {"slip +7 then +5000 stops at 900", [](OrvSequence& s) { s.slip(id(s, "B"), 7, true); return s.slip(id(s, "B"), 5000, true); },
         843, {{0, 100, 0}, {100, 100, 900}, {200, 100, 0}}, same},
        {"slip -5000 stops at 0", [](OrvSequence& s) { return s.slip(id(s, "B"), -5000, true); },
         -50, {{0, 100, 0}, {100, 100, 0}, {200, 100, 0}}, same},
        {"slide +15", [](OrvSequence& s) { return s.slide(id(s, "B"), 15, true); },
         15, {{0, 115, 0}, {115, 100, 50}, {215, 85, 15}}, same},
        {"slide +1000 limited by C's length", [](OrvSequence& s) { return s.slide(id(s, "B"), 1000, true); },
         99, {{0, 199, 0}, {199, 100, 50}, {299, 1, 99}}, same},
        {"slide -10 refused by C's source", [](OrvSequence& s) { return s.slide(id(s, "B"), -10, true); }, 0, baseLayout, same},
        {"trim tail +5 refused by B", [](OrvSequence& s) { return s.trim(id(s, "A"), TrimEdge::tail, 5, true); }, 0, baseLayout, same},
        {"trim tail +5 then -10", [](OrvSequence& s) { s.trim(id(s, "A"), TrimEdge::tail, 5, true); return s.trim(id(s, "A"), TrimEdge::tail, -10, true); },
         -10, {{0, 90, 0}, {100, 100, 50}, {200, 100, 0}}, same},
        {"trim head +10 leaves a gap", [](OrvSequence& s) { return s.trim(id(s, "B"), TrimEdge::head, 10, true); },
         10, {{0, 100, 0}, {110, 90, 60}, {200, 100, 0}}, same},
        {"trim head -1 refused by A", [](OrvSequence& s) { return s.trim(id(s, "B"), TrimEdge::head, -1, true); }, 0, baseLayout, same},
        {"trim tail -150 keeps one frame", [](OrvSequence& s) { return s.trim(id(s, "C"), TrimEdge::tail, -150, true); },
         -99, {{0, 100, 0}, {100, 100, 50}, {200, 1, 0}}, same},
        {"trim tail of the last clip to the source end", [](OrvSequence& s) { return s.trim(id(s, "C"), TrimEdge::tail, 5000, true); },
         900, {{0, 100, 0}, {100, 100, 50}, {200, 1000, 0}}, same},
        {"an edit by 0", [](OrvSequence& s) { return s.slide(id(s, "B"), 0, true); }, 0, baseLayout, same},
        {"unknown clip", [](OrvSequence& s) { return s.rippleTrim(Uuid::make(), TrimEdge::tail, 10, true); }, 0, baseLayout, same},
    };
    for (auto& c : cases) c.a1 = c.v1;
    runCases(cases);
}

TEST(EdgeEdits, LinkedFlagAndLockedTracks) {
    // Without linked, only V1 moves and A1 keeps baseLayout. With linked, a locked track that
    // holds a partner refuses the whole edit, returning 0 and leaving both tracks unchanged. A
    // locked partner counts only when linked is set; a lock on the clip's own track refuses the
    // edit even without it.
    std::vector<EditCase> cases = {
        {"ripple trim, not linked: the sound falls out of step",
         [](OrvSequence& s) { return s.rippleTrim(id(s, "B"), TrimEdge::tail, -20, false); },
         -20, {{0, 100, 0}, {100, 80, 50}, {180, 100, 0}}, baseLayout},
        {"roll, not linked", [](OrvSequence& s) { return s.roll(id(s, "A"), 10, false); },
         10, {{0, 110, 0}, {110, 90, 60}, {200, 100, 0}}, baseLayout},
        {"slip, not linked", [](OrvSequence& s) { return s.slip(id(s, "B"), 7, false); },
         7, {{0, 100, 0}, {100, 100, 57}, {200, 100, 0}}, baseLayout},
        {"trim with the partner locked", [](OrvSequence& s) { s.track(A1)->locked = true; return s.trim(id(s, "A"), TrimEdge::tail, -10, true); },
         0, baseLayout, baseLayout},
        {"ripple trim with the partner locked", [](OrvSequence& s) { s.track(A1)->locked = true; return s.rippleTrim(id(s, "B"), TrimEdge::tail, -10, true); },
         0, baseLayout, baseLayout},
        {"slip with the partner locked", [](OrvSequence& s) { s.track(A1)->locked = true; return s.slip(id(s, "B"), 7, true); },
         0, baseLayout, baseLayout},
        {"slide with the partner locked", [](OrvSequence& s) { s.track(A1)->locked = true; return s.slide(id(s, "B"), 7, true); },
         0, baseLayout, baseLayout},
        {"roll with a pair's track locked", [](OrvSequence& s) { s.track(A1)->locked = true; return s.roll(id(s, "A"), 10, true); },
         0, baseLayout, baseLayout},
        {"locked partner ignored when not linked", [](OrvSequence& s) { s.track(A1)->locked = true; return s.slip(id(s, "B"), 7, false); },
         7, {{0, 100, 0}, {100, 100, 57}, {200, 100, 0}}, baseLayout},
        {"own track locked", [](OrvSequence& s) { s.track(V1)->locked = true; return s.slip(id(s, "B"), 7, false); },
         0, baseLayout, baseLayout},
        {"roll: a partner without a matching neighbour forms no pair, its locked track does not count",
         [](OrvSequence& s) {
             s.track(A1)->clips.mut(1).linkID = Uuid::make();  // b is no longer B's partner
             s.track(A1)->locked = true;
             // Once the pair is broken, the lock on A1 is not consulted and only V1 rolls: A ends
             // at 110, and B starts there reading from 60.
             return s.roll(id(s, "A"), 10, true);
         },
         10, {{0, 110, 0}, {110, 90, 60}, {200, 100, 0}}, baseLayout},
    };
    runCases(cases);
}

TEST(EdgeEdits, SlipOfTitlesAndColoursChangesNothing) {
    OrvSequence s = base();
    Clip title = colorClip("T", 50);
    title.source = ClipSource::title(TitleSpec{});
    title.start = 0;
    s.track(V2)->clips.push_back(title);
    const OrvSequence before = s;
    // The full 25 is reported as done, yet the sequence still equals its copy, so slipping a title
    // clip changes nothing.
    EXPECT_EQ(s.slip(title.id, 25, true), 25);
    EXPECT_EQ(s, before);
}

TEST(EdgeEdits, OneFrameThatDoesNotFitIsNotSearched) {
    OrvSequence s = base();
    const OrvSequence before = s;
    // Growing A's tail or B's head by one frame would overlap the neighbour, so both edits return
    // 0 and the sequence stays equal to before.
    EXPECT_EQ(s.trim(id(s, "A"), TrimEdge::tail, 1, true), 0);
    EXPECT_EQ(s.trim(id(s, "B"), TrimEdge::head, -1, true), 0);
    EXPECT_EQ(s, before);
}

TEST(EdgeEdits, ExtremeAmountsClampWithoutOverflow) {
    const std::int64_t big = std::numeric_limits<std::int64_t>::max(), low = std::numeric_limits<std::int64_t>::min();
    OrvSequence s = base();
    Clip colour = colorClip("K", 10);  // no source limit
    s.track(V2)->clips.push_back(colour);
    // The clip's end lands exactly on the int64 maximum, so the amount returned is what remained
    // up to it, big - 10 here.
    EXPECT_EQ(s.trim(colour.id, TrimEdge::tail, big, false), big - 10);
    EXPECT_EQ(s.clip(colour.id)->end(), big);

    OrvSequence t = base();
    EXPECT_EQ(t.slide(id(t, "C"), big, true), 850);  // B grows until its source ends (50 + 950)
    // A's head is already at frame 0, so even the int64 minimum moves nothing; slipping A, which
    // reads from 0, by the same amount also returns 0.
    EXPECT_EQ(t.rippleTrim(id(t, "A"), TrimEdge::head, low, true), 0);
    EXPECT_EQ(t.slip(id(t, "A"), low, true), 0);
}

TEST(EdgeEdits, RampedAndReverseClipsKeepTheirSourceWindow) {
    OrvSequence s = base();
    // B plays backwards: trimming its tail moves sourceIn so the window's end stays.
    s.track(V1)->clips.mut(1).speed.reverse = true;
    EXPECT_EQ(s.trim(id(s, "B"), TrimEdge::tail, -20, false), -20);
    // The window end stays at 150, since 50 + 100 = 70 + 80.
    EXPECT_EQ(layout(s, V1)[1], (Row{100, 80, 70}));
}
