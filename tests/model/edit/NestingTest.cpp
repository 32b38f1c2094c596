/*
 * Tests Project::nest, which moves chosen clips of the active sequence into a new sequence and
 * puts a nested clip of it in their place, and Project::nests, which reports whether one sequence
 * holds another at any depth. Helpers build a one-sequence project from the fixture, or a chain in
 * which each sequence holds a nested clip of the next. The nest tests check the outer layout, the
 * new sequence's contents and settings, and that refused nests leave the project equal. The nests
 * tests check the depth limit, loops and many repeated clips.
 */
#include <gtest/gtest.h>

#include "EditFixture.h"

using namespace orv;
using namespace orv::test;

namespace {

// The given sequence becomes both the only sequence and the active one, so id() below searches it.
Project projectWith(OrvSequence s) {
    Project p;
    p.name = "N";
    p.activeSequenceID = s.id;
    p.sequences.push_back(std::move(s));
    return p;
}

// Searches the active sequence, so after a nest it finds outer clips, not those moved inside.
Uuid id(const Project& p, const char* name) { return idNamed(p.active(), name); }

// A chain S1 -> S2 -> ... -> Sn, each holding one nested clip of the next.
Project chain(int count) {
    // Sequence i gets one nested clip of sequence i + 1 on its first video track; the last holds
    // none, so chain(n) has n - 1 steps.
    Project p;
    for (int i = 0; i < count; ++i) p.sequences.push_back(OrvSequence{});
    for (int i = 0; i + 1 < count; ++i) {
        Clip nested;
        nested.source = ClipSource::nested(p.sequences[i + 1].id);
        p.sequences[i].video[0].clips.push_back(nested);
    }
    p.activeSequenceID = p.sequences[0].id;
    return p;
}

}  // namespace

TEST(Nest, PicturesAndSoundsBecomeALinkedPair) {
    Project p = projectWith(base());
    const Uuid outerID = p.active().id;
    // A, B and their sounds span 0 to 200 on V1 and A1, so each track gets one 200-frame nested
    // clip, and the new sequence's id is returned.
    const auto innerID = p.nest({id(p, "A"), id(p, "B"), id(p, "a"), id(p, "b")}, "Nest");
    ASSERT_TRUE(innerID);
    ASSERT_EQ(p.sequences.size(), 2u);
    // Nesting adds a sequence but keeps the outer one active.
    EXPECT_EQ(p.activeSequenceID, outerID);

    const OrvSequence& outer = p.active();
    EXPECT_EQ(names(outer, V1), (std::vector<std::string>{"Nest", "C"}));
    EXPECT_EQ(names(outer, A1), (std::vector<std::string>{"Nest", "c"}));
    EXPECT_EQ(layout(outer, V1), (Layout{{0, 200, 0}, {200, 100, 0}}));
    const Clip& picture = clipAt(outer, V1, 0);
    const Clip& sound = clipAt(outer, A1, 0);
    EXPECT_EQ(picture.source, ClipSource::nested(*innerID));
    EXPECT_EQ(sound.source, ClipSource::nested(*innerID));
    ASSERT_TRUE(picture.linkID);
    EXPECT_EQ(picture.linkID, sound.linkID);
    // Picture and sound are separate clips sharing one link id, like the pairs they replace.
    EXPECT_NE(picture.id, sound.id);
    // 200 is the span of the nested clips, which is the most of the new sequence each clip can
    // show.
    EXPECT_EQ(picture.sourceLimit, 200);
    EXPECT_EQ(sound.sourceLimit, 200);
    EXPECT_EQ(picture.speed, SpeedSettings{});

    const OrvSequence& inner = p.sequences.back();
    EXPECT_EQ(inner.id, *innerID);
    EXPECT_EQ(inner.name, "Nest");
    // Inner clips keep their offsets from the span's start, which is 0 here, and B keeps its
    // sourceIn of 50.
    EXPECT_EQ(layout(inner, V1), (Layout{{0, 100, 0}, {100, 100, 50}}));
    EXPECT_EQ(names(inner, A1), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(inner.video.size(), outer.video.size());
    // Track names come from the outer sequence, while track ids are new.
    EXPECT_EQ(inner.audio[1].name, "A2");
    EXPECT_NE(inner.video[0].id, outer.video[0].id);
    EXPECT_EQ(inner.rate, outer.rate);
    EXPECT_EQ(inner.captionStyle, CaptionStyle{});

    // nests(x, y) holds when y sits inside x at some depth or is x itself.
    EXPECT_TRUE(p.nests(outerID, *innerID));
    EXPECT_FALSE(p.nests(*innerID, outerID));
    EXPECT_TRUE(p.nests(outerID, outerID));
}

// The new sequence takes the outer size, rates and track names, and nothing
// else: its own default caption style, level and fresh track settings.
TEST(Nest, NewSequenceHasItsOwnDefaults) {
    // Each setting here differs from the defaults checked below, so the checks can tell copied
    // values from fresh ones.
    OrvSequence outerSequence = base();
    outerSequence.width = 1280;
    outerSequence.height = 720;
    outerSequence.rate = {25, 1};
    outerSequence.sampleRate = 44100;
    outerSequence.captionStyle = {"DejaVu Sans", 60, true, false, 0.2};
    outerSequence.masterDB = -4;
    outerSequence.markers.push_back(Marker{Uuid::make(), 10, "M", 1});
    outerSequence.captions.push_back(Caption{Uuid::make(), 0, 10, "Hi"});
    outerSequence.video.push_back(Track::make(TrackKind::video, "Graphics"));
    for (auto* tracks : {&outerSequence.video, &outerSequence.audio})
        for (Track& t : *tracks) {
            t.muted = t.solo = true;
            t.volumeDB = -6;
            t.pan = 0.5;
        }
    // The nest touches only V1 and A1, so this lock must not refuse it.
    outerSequence.video[1].locked = true;  // holds none of the nested clips
    Project p = projectWith(outerSequence);
    const auto innerID = p.nest({id(p, "A"), id(p, "a")}, "Nest");
    ASSERT_TRUE(innerID);

    const OrvSequence& inner = *p.sequence(*innerID);
    EXPECT_EQ(inner.width, 1280);
    EXPECT_EQ(inner.height, 720);
    EXPECT_EQ(inner.rate, (FrameRate{25, 1}));
    EXPECT_EQ(inner.sampleRate, 44100);
    // These caption values differ from the outer style set above, so they come from the default
    // style.
    EXPECT_EQ(inner.captionStyle.fontName, "Helvetica Neue");
    EXPECT_EQ(inner.captionStyle.size, 46);
    EXPECT_FALSE(inner.captionStyle.burnIn);
    EXPECT_TRUE(inner.captionStyle.box);
    EXPECT_EQ(inner.captionStyle.bottomMargin, 0.08);
    EXPECT_EQ(inner.masterDB, 0);
    EXPECT_TRUE(inner.markers.empty());
    EXPECT_TRUE(inner.captions.empty());
    ASSERT_EQ(inner.video.size(), 3u);
    ASSERT_EQ(inner.audio.size(), 2u);
    EXPECT_EQ(inner.video[2].name, "Graphics");
    // Every inner track keeps its kind and name but not mute, solo, lock, volume or pan, and has
    // an id unlike the outer track at the same place.
    for (TrackRef ref : inner.allRefs()) {
        const Track& t = *inner.track(ref);
        EXPECT_EQ(t.kind, ref.kind);
        EXPECT_FALSE(t.muted || t.solo || t.locked) << t.name;
        EXPECT_EQ(t.volumeDB, 0) << t.name;
        EXPECT_EQ(t.pan, 0) << t.name;
        EXPECT_NE(t.id, p.active().track(ref)->id) << t.name;
    }
}

TEST(Nest, ChoiceOfClipsAndTracks) {
    struct Case {
        const char* name;
        std::vector<const char*> clips;
        std::function<void(OrvSequence&)> prepare;
        Layout outerV1, outerV2, innerV1;
        std::size_t outerA1Clips;
    };
    // Worked rows: B and C span 100 to 300, so the nested clip sits at 100 with 200 frames, and
    // inside B starts at 0 and C at 100. A and C span 0 to 300, so the nested clip covers B on V1
    // although B is not moved inside. A at 0 and V2clip ending at 350 give one 350-frame clip on
    // V1 and leave V2 empty. Unchosen sounds keep A1 at 3 clips.
    const std::vector<Case> cases = {
        {"B and C: one unlinked picture", {"B", "C"}, nullptr,
         {{0, 100, 0}, {100, 200, 0}}, {}, {{0, 100, 50}, {100, 100, 0}}, 3},
        {"A and C overwrite B, which stays out", {"A", "C"}, nullptr,
         {{0, 300, 0}}, {}, {{0, 100, 0}, {200, 100, 0}}, 3},
        {"clips of V2 and V1 land on V1", {"A", "V2clip"},
         [](OrvSequence& s) { s.video[1].clips.push_back(mediaClip("V2clip", 250, 100, 0)); },
         {{0, 350, 0}}, {}, {{0, 100, 0}}, 3},
    };
    for (const auto& c : cases) {
        OrvSequence s = base();
        if (c.prepare) c.prepare(s);
        Project p = projectWith(s);
        ClipIDs ids;
        for (const char* name : c.clips) ids.insert(id(p, name));
        const auto innerID = p.nest(ids, "Nest");
        ASSERT_TRUE(innerID) << c.name;
        const OrvSequence& outer = p.active();
        EXPECT_EQ(layout(outer, V1), c.outerV1) << c.name;
        EXPECT_EQ(layout(outer, V2), c.outerV2) << c.name;
        EXPECT_EQ(outer.track(A1)->clips.size(), c.outerA1Clips) << c.name;
        EXPECT_EQ(layout(*p.sequence(*innerID), V1), c.innerV1) << c.name;
        // The nested clip is found by its source, since the rows differ in where it lands on V1.
        const Clip* nested = nullptr;
        for (const Clip& clip : outer.video[0].clips)
            if (clip.source.nestedID()) nested = &clip;
        ASSERT_NE(nested, nullptr) << c.name;
        // No sound is chosen in these rows, so the nested picture has no partner.
        EXPECT_FALSE(nested->linkID) << c.name;
    }
}

TEST(Nest, OnlySoundGivesOneUnlinkedAudioClip) {
    Project p = projectWith(base());
    // Nesting only a gives one nested clip on A1 with no link, and V1 keeps its three pictures.
    ASSERT_TRUE(p.nest({id(p, "a")}, "Sound"));
    const Clip& nested = clipAt(p.active(), A1, 0);
    EXPECT_TRUE(nested.source.nestedID());
    EXPECT_FALSE(nested.linkID);
    EXPECT_EQ(names(p.active(), V1), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(Nest, RefusalsLeaveTheProjectUnchanged) {
    Project locked = projectWith(base());
    // a lies on the locked A1, so the whole nest is refused.
    locked.active().track(A1)->locked = true;
    const Project lockedBefore = locked;
    EXPECT_FALSE(locked.nest({id(locked, "A"), id(locked, "a")}, "Nest"));
    EXPECT_EQ(locked, lockedBefore);

    Project unknown = projectWith(base());
    const Project unknownBefore = unknown;
    // No chosen id names a clip, and an empty choice is refused too.
    EXPECT_FALSE(unknown.nest({Uuid::make()}, "Nest"));
    EXPECT_FALSE(unknown.nest({}, "Nest"));
    EXPECT_EQ(unknown, unknownBefore);

    Project empty;
    // Without any sequence the call is refused.
    EXPECT_FALSE(empty.nest({Uuid::make()}, "Nest"));

    // A start below 0, as a file may hold: the nested clip would have no place, so nothing moves.
    Project negative = projectWith(base());
    // A now starts at -10, so the nested clip would begin before frame 0.
    negative.active().track(V1)->clips.mut(0).start = -10;
    const Project negativeBefore = negative;
    EXPECT_FALSE(negative.nest({id(negative, "A"), id(negative, "B")}, "Nest"));
    EXPECT_EQ(negative, negativeBefore);
}

TEST(Nests, DepthLimitAndLoops) {
    // 17 sequences: the 17th is 16 steps below the first.
    const Project seventeen = chain(17);
    // Sixteen steps down are still searched, so found, unknown and reversed lookups all give exact
    // answers.
    EXPECT_TRUE(seventeen.nests(seventeen.sequences[0].id, seventeen.sequences[16].id));
    EXPECT_FALSE(seventeen.nests(seventeen.sequences[0].id, Uuid::make()));
    EXPECT_FALSE(seventeen.nests(seventeen.sequences[16].id, seventeen.sequences[0].id));

    // Deeper material than the limit cannot be checked, so it counts as a loop:
    // putting the first sequence into the 18th could otherwise close a cycle.
    const Project eighteen = chain(18);
    EXPECT_TRUE(eighteen.nests(eighteen.sequences[0].id, eighteen.sequences[17].id));
    // Here sequence 0 reaches further than the search, so it answers true even for an id found
    // nowhere; sequence 1 is again within reach and answers false.
    EXPECT_TRUE(eighteen.nests(eighteen.sequences[0].id, Uuid::make()));
    EXPECT_FALSE(eighteen.nests(eighteen.sequences[1].id, Uuid::make()));  // 16 steps below the 2nd: checkable

    // An existing loop does not recurse without end.
    Project loop = chain(3);
    Clip back;
    back.source = ClipSource::nested(loop.sequences[0].id);
    // Sequence 2's audio now holds sequence 0, closing the loop 0, 1, 2, 0.
    loop.sequences[2].audio[0].clips.push_back(back);
    // 1 reaches 0 through 2.
    EXPECT_TRUE(loop.nests(loop.sequences[1].id, loop.sequences[0].id));
    EXPECT_TRUE(loop.nests(loop.sequences[0].id, Uuid::make()));  // the loop runs past the limit

    const Uuid stranger = Uuid::make();
    // An id of no sequence holds nothing, yet still counts as nesting itself.
    EXPECT_FALSE(loop.nests(stranger, loop.sequences[0].id));
    EXPECT_TRUE(loop.nests(stranger, stranger));
}

TEST(Nests, ManyClipsOfTheSameSequencesAreSearchedOnce) {
    // 16 levels, each holding 50 nested clips of the next: a plain search
    // would visit 50^15 clips.
    Project p = chain(16);
    // Each of the first 15 sequences gets 49 more nested clips of the next, at starts 1 to 49, for
    // 50 per level.
    for (std::size_t i = 0; i + 1 < p.sequences.size(); ++i)
        for (int copy = 0; copy < 49; ++copy) {
            Clip nested;
            nested.source = ClipSource::nested(p.sequences[i + 1].id);
            nested.start = copy + 1;
            p.sequences[i].video[0].clips.push_back(nested);
        }
    // Sixteen levels stay within the limit, so the unknown id gives an exact false after the chain
    // is searched.
    EXPECT_FALSE(p.nests(p.sequences[0].id, Uuid::make()));
    EXPECT_TRUE(p.nests(p.sequences[0].id, p.sequences[15].id));
}
