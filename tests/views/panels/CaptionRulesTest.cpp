// The caption list's rules without widgets: the caption "Add" makes at each
// rate, the stable sort, the nudge limits, the caption the list follows and
// the size stepper's label and steps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "views/panels/CaptionRules.h"

using namespace orv;

namespace {

// Builds a caption with the given frames and text; the tests read its id back from the sequence.
Caption caption(std::int64_t start, std::int64_t end, std::string text = "x") {
    Caption c;
    c.start = start;
    c.end = end;
    c.text = std::move(text);
    return c;
}

}  // namespace

TEST(CaptionRules, AddMakesTwoSecondsOfWholeFramesAtTheRoundedRate) {
    struct Case {
        FrameRate rate;
        std::int64_t frames;
    };
    // Each rate is rounded before doubling: 30000/1001 (about 29.97) gives 60 frames, 24000/1001
    // gives 48, and 60000/1001 gives 120.
    for (const Case& c : {Case{{30000, 1001}, 60}, Case{{24000, 1001}, 48}, Case{{25, 1}, 50}, Case{{30, 1}, 60},
                          Case{{60000, 1001}, 120}}) {
        OrvSequence seq;
        seq.rate = c.rate;
        // addCaption returns the id of the caption it inserts, starting at frame 100.
        const Uuid id = CaptionRules::addCaption(seq, 100);
        ASSERT_EQ(seq.captions.size(), 1u);
        EXPECT_EQ(seq.captions[0].id, id);
        EXPECT_EQ(seq.captions[0].start, 100);
        EXPECT_EQ(seq.captions[0].end - seq.captions[0].start, c.frames) << c.rate.num << "/" << c.rate.den;
        EXPECT_EQ(seq.captions[0].text, "New caption");
    }
}

TEST(CaptionRules, AddSortsByStartKeepingEqualStartsInOrder) {
    OrvSequence seq;
    seq.captions = SharedList<Caption>({caption(0, 10, "a"), caption(100, 130, "b"), caption(300, 330, "c")});
    // The sort is stable, so the new caption lands at index 2, after "b" and before "c".
    const Uuid id = CaptionRules::addCaption(seq, 100);  // same start as "b": comes after it
    ASSERT_EQ(seq.captions.size(), 4u);
    EXPECT_EQ(seq.captions[1].text, "b");
    EXPECT_EQ(seq.captions[2].id, id);
    EXPECT_EQ(seq.captions[3].text, "c");
}

// A sequence with no clips still takes a caption at frame 5000. The end at 5060 shows that two
// seconds are 60 frames at a default sequence's rate.
TEST(CaptionRules, AddIsNotClampedToTheSequence) {
    OrvSequence seq;  // empty: duration 0
    CaptionRules::addCaption(seq, 5000);
    EXPECT_EQ(seq.captions[0].start, 5000);
    EXPECT_EQ(seq.captions[0].end, 5060);
}

TEST(CaptionRules, NudgesKeepAtLeastOneFrameAndNeverGoBelowZero) {
    struct Case {
        std::int64_t start, end, ds, de, newStart, newEnd;
    };
    // Each case gives start, end, the start and end deltas, and the expected start and end. A
    // caption must keep at least one frame and cannot start before 0.
    const Case cases[] = {
        {0, 10, -1, 0, 0, 10},    // start at 0 stays
        {10, 11, 1, 0, 10, 11},   // one-frame caption: start cannot move onto the end
        {10, 11, 0, -1, 10, 11},  // nor the end onto the start
        {10, 20, 0, 1, 10, 21},   // always lengthens
        {10, 20, -1, 0, 9, 20},
        {10, 20, 1, 0, 11, 20},
        {10, 20, 0, -1, 10, 19},
        {5, 3, 0, 0, 2, 3},       // a broken caption from a file is mended, never left inverted
    };
    // Each case gets a fresh sequence holding a single caption.
    for (const Case& c : cases) {
        OrvSequence seq;
        seq.captions = SharedList<Caption>({caption(c.start, c.end)});
        CaptionRules::nudge(seq, seq.captions[0].id, c.ds, c.de);
        EXPECT_EQ(seq.captions[0].start, c.newStart) << c.start << "," << c.end << " by " << c.ds << "," << c.de;
        EXPECT_EQ(seq.captions[0].end, c.newEnd) << c.start << "," << c.end << " by " << c.ds << "," << c.de;
    }
}

TEST(CaptionRules, NudgesNeverResortAndMissAGoneCaption) {
    OrvSequence seq;
    // "a" spans 10–12 and "b" 11–30. Five end nudges take "a" to 10–17, then five start nudges
    // take it to 15–17, past "b"'s start.
    seq.captions = SharedList<Caption>({caption(10, 12, "a"), caption(11, 30, "b")});
    for (int i = 0; i < 5; ++i) CaptionRules::nudge(seq, seq.captions[0].id, 0, 1);
    for (int i = 0; i < 5; ++i) CaptionRules::nudge(seq, seq.captions[0].id, 1, 0);
    EXPECT_EQ(seq.captions[0].text, "a");  // starts at 15 now, after "b", and still first
    EXPECT_EQ(seq.captions[0].start, 15);
    // Nudging an id that is not in the list leaves the sequence unchanged.
    const OrvSequence before = seq;
    CaptionRules::nudge(seq, Uuid::make(), 1, 1);
    EXPECT_EQ(seq, before);
}

TEST(CaptionRules, TextsAndRemovalGoByIDAndRemoveEveryCopy) {
    OrvSequence seq;
    Caption a = caption(0, 10, "first");
    Caption twin = caption(20, 30, "second");
    // The twin shares the first caption's id. setText changes only the first match, but remove
    // deletes every caption with that id.
    twin.id = a.id;
    seq.captions = SharedList<Caption>({a, caption(10, 20, "other"), twin});
    EXPECT_EQ(CaptionRules::liveText(seq, a.id), "first");
    EXPECT_TRUE(CaptionRules::setText(seq, a.id, "  typed  "));
    EXPECT_EQ(seq.captions[0].text, "  typed  ");  // as typed, no trimming
    EXPECT_EQ(seq.captions[2].text, "second");     // only the first with the id
    CaptionRules::remove(seq, a.id);
    ASSERT_EQ(seq.captions.size(), 1u);
    EXPECT_EQ(seq.captions[0].text, "other");
    // For a missing id, setText returns false and liveText returns an empty string.
    EXPECT_FALSE(CaptionRules::setText(seq, a.id, "gone"));
    EXPECT_EQ(CaptionRules::liveText(seq, a.id), "");
}

TEST(CaptionRules, TheListFollowsTheFirstCaptionUnderThePlayhead) {
    // Spans are 0–10, 20–40, 30–50 and 60–70, with each end excluded. Frame 35 lies in both the
    // second and third captions, and the earlier one in the list wins.
    const SharedList<Caption> list({caption(0, 10), caption(20, 40), caption(30, 50), caption(60, 70)});
    EXPECT_EQ(CaptionRules::followIndex(list, 0), 0u);
    EXPECT_EQ(CaptionRules::followIndex(list, 9), 0u);
    EXPECT_EQ(CaptionRules::followIndex(list, 10), std::nullopt);  // the end is outside
    EXPECT_EQ(CaptionRules::followIndex(list, 15), std::nullopt);  // a gap
    EXPECT_EQ(CaptionRules::followIndex(list, 35), 1u);            // overlap: the first in the list
    EXPECT_EQ(CaptionRules::followIndex(list, 45), 2u);
    // The end frame is excluded: 69 is inside 60–70, and 70 is not.
    EXPECT_TRUE(CaptionRules::isCurrent(list[3], 69));
    EXPECT_FALSE(CaptionRules::isCurrent(list[3], 70));
}

TEST(CaptionRules, SizeStepperLabelAndSteps) {
    // The label drops the fraction (47.5 gives 47, 119.99 gives 119), and NaN shows as 0.
    EXPECT_EQ(CaptionRules::sizeLabel(47.5), "Size 47");
    EXPECT_EQ(CaptionRules::sizeLabel(46), "Size 46");
    EXPECT_EQ(CaptionRules::sizeLabel(119.99), "Size 119");
    EXPECT_EQ(CaptionRules::sizeLabel(std::numeric_limits<double>::quiet_NaN()), "Size 0");

    struct Step {
        double from;
        int direction;
        bool can;
        double to;
    };
    // Steps move by 2 and are held within 20–120. 119 up gives 120, 120 up cannot step, 21 down
    // gives 20, 20 down cannot step, and an out-of-range 300 stepping down lands on 120.
    for (const Step& s : {Step{46, 1, true, 48}, Step{47.5, 1, true, 49.5}, Step{47.5, -1, true, 45.5},
                          Step{119, 1, true, 120}, Step{120, 1, false, 120}, Step{21, -1, true, 20},
                          Step{20, -1, false, 20}, Step{300, -1, true, 120}}) {
        EXPECT_EQ(CaptionRules::canStep(s.from, s.direction), s.can) << s.from << " " << s.direction;
        // The stepped size is checked only where a step is allowed.
        if (s.can) EXPECT_EQ(CaptionRules::steppedSize(s.from, s.direction), s.to) << s.from << " " << s.direction;
    }
}
