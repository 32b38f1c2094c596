/*
 * Tests AttributeSet, a bit set of clip attribute groups, and OrvSequence::pasteAttributes, which
 * copies the chosen groups from a source clip onto clips named by id. The cases check that only
 * chosen groups change, that a pasted speed shortens a clip to what its source can supply, that
 * locked targets and unknown ids are skipped, and that a paste with nothing to do keeps the
 * track's storage shared.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "EditFixture.h"

using namespace orv;
using namespace orv::test;

TEST(AttributeSet, SetOperationsLabelsAndText) {
    AttributeSet set = AttributeSet::transform | AttributeSet::grade;
    // transform | grade is 3, so transform is bit 1 and grade bit 2.
    EXPECT_EQ(set.rawValue, 3);
    EXPECT_TRUE(set.contains(AttributeSet::grade));
    EXPECT_FALSE(set.contains(AttributeSet::audio));
    // contains needs every bit of its argument, and audio is missing.
    EXPECT_FALSE(set.contains(AttributeSet::grade | AttributeSet::audio));
    set.insert(AttributeSet::speed);
    set.remove(AttributeSet::transform);
    // Removing transform and adding speed gives grade 2 plus speed 8 = 10.
    EXPECT_EQ(set.rawValue, 10);
    EXPECT_EQ((set & AttributeSet::speed), AttributeSet::speed);
    EXPECT_EQ((set - AttributeSet::speed), AttributeSet::grade);
    EXPECT_TRUE(AttributeSet{}.isEmpty());
    // Equal raw values hash and compare equal, so the set keeps one.
    EXPECT_EQ(std::unordered_set<AttributeSet>({set, AttributeSet{10}}).size(), 1u);

    std::vector<std::int64_t> raw;
    for (AttributeSet member : AttributeSet::members) raw.push_back(member.rawValue);
    EXPECT_EQ(raw, (std::vector<std::int64_t>{1, 2, 4, 8, 16}));
    EXPECT_EQ(AttributeSet::transform.label(), "Position, scale, crop, Ken Burns");
    EXPECT_EQ(AttributeSet::audio.label(), "Sound settings (volume, fades, EQ, dynamics, keyframes)");
    EXPECT_EQ(AttributeSet::transition.label(), "Transition");
    // A set of more than one member has no label.
    EXPECT_EQ(set.label(), "");

    EXPECT_EQ(text(TrimEdge::head), "head");
    EXPECT_EQ(fromText<TrimEdge>("tail"), TrimEdge::tail);
}

TEST(PasteAttributes, CopiesOnlyWhatWasChosen) {
    OrvSequence s = base();
    Clip source = clipAt(s, V1, 0);
    source.transform.scale = 0.5;
    source.grade.edit().saturation = 0.0;
    source.audio.edit().gainDB = -6.0;
    source.speed.rate = 2;
    source.transitionIn = Transition{};
    const Uuid c = idNamed(s, "C");
    const Clip before = *s.clip(c);

    // 3 is transform and grade, so sound, speed and transition keep their values.
    s.pasteAttributes(source, {c}, AttributeSet{3});
    const Clip after = *s.clip(c);
    EXPECT_EQ(after.transform.scale, 0.5);
    EXPECT_EQ(after.grade->saturation, 0.0);
    EXPECT_EQ(after.audio, before.audio);
    EXPECT_EQ(after.speed, before.speed);
    EXPECT_EQ(after.transitionIn, before.transitionIn);
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.linkID, before.linkID);
}

TEST(PasteAttributes, SpeedLimitsTheLength) {
    struct Case { const char* name; SpeedSettings speed; std::optional<std::int64_t> limit; std::int64_t sourceIn; std::int64_t duration; };
    SpeedSettings two; two.rate = 2;
    SpeedSettings ramp; ramp.rate = 1; ramp.rampTo = 3.0;
    SpeedSettings freeze; freeze.rate = 2; freeze.freeze = true;
    SpeedSettings slow; slow.rate = 0.28;
    SpeedSettings half; half.rate = 0.5;
    // Each target has 300 frames at 40. Rate 2 with limit 500 allows 500 / 2 = 250 frames; 7
    // frames at 0.28 allow 7 / 0.28 = 25; a sourceIn past the limit leaves 1 frame. With no limit,
    // a freeze, or half speed the clip keeps 300, since the paste only shortens.
    const Case cases[] = {
        {"rate 2", two, 500, 0, 250},
        {"no source limit", two, std::nullopt, 0, 300},
        {"freeze", freeze, 500, 0, 300},
        {"ramp 1 to 3", ramp, 500, 0, 250},
        {"7 frames at 0.28", slow, 7, 0, 25},
        {"sourceIn past the limit", two, 500, 600, 1},
        {"never lengthened", half, 500, 0, 300},
    };
    for (const auto& c : cases) {
        OrvSequence s;
        Clip target = mediaClip("T", 40, 300, c.sourceIn);
        target.sourceLimit = c.limit;
        s.track(V1)->clips.push_back(target);
        Clip source;
        source.speed = c.speed;
        s.pasteAttributes(source, {target.id}, AttributeSet::speed);
        const Clip after = *s.clip(target.id);
        EXPECT_EQ(after.duration, c.duration) << c.name;
        // Shortening keeps start and sourceIn, so only the clip's end moves.
        EXPECT_EQ(after.start, 40) << c.name;
        EXPECT_EQ(after.sourceIn, c.sourceIn) << c.name;
        EXPECT_EQ(after.speed, c.speed) << c.name;
    }
}

TEST(PasteAttributes, TransitionAudioAndLockedTargets) {
    OrvSequence s = base();
    s.track(V1)->clips.mut(2).transitionIn = Transition{};
    // c is a target on the locked A1 and must stay as it was.
    s.track(A1)->locked = true;
    Clip source;  // no transition, default sound settings
    source.audio.edit().volumeKeys.set(60, -3);
    const Uuid c = idNamed(s, "C"), soundC = idNamed(s, "c");
    const Clip soundBefore = *s.clip(soundC);
    // The random id names no clip and is skipped.
    s.pasteAttributes(source, {c, soundC, Uuid::make()}, AttributeSet::transition | AttributeSet::audio);
    // The source has no transition, so pasting transitions removes C's.
    EXPECT_FALSE(s.clip(c)->transitionIn);
    EXPECT_EQ(s.clip(c)->audio->volumeKeys.keys.at(0).frame, 60);  // same offset into the target
    EXPECT_EQ(*s.clip(soundC), soundBefore);
}

TEST(PasteAttributes, NothingChosenOrNothingNamedChangesNothing) {
    OrvSequence s = base();
    const OrvSequence before = s;
    Clip source = clipAt(s, V1, 0);
    source.transform.scale = 3;
    // An empty attribute set and an empty id list each change nothing.
    s.pasteAttributes(source, {idNamed(s, "C")}, AttributeSet{});
    s.pasteAttributes(source, {}, AttributeSet::transform);
    // Equal settings leave the clip shared with the earlier copy.
    s.pasteAttributes(clipAt(s, V1, 1), {idNamed(s, "C")}, AttributeSet::grade);
    EXPECT_EQ(s, before);
    // Untouched clips must keep sharing storage with the copy, not merely compare equal.
    EXPECT_TRUE(s.track(V1)->clips.sharesStorageWith(before.track(V1)->clips));
}
