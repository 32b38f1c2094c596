// Split edits, nesting, paste attributes and the linked blade.
#include "tools/selftest/OrvSelfTest.h"

namespace orv::OrvSelfTest {

namespace {

constexpr TrackRef V1{TrackKind::video, 0};
constexpr TrackRef A1{TrackKind::audio, 0};

// Counts 0 when the track does not exist.
std::size_t clipCount(const OrvSequence& seq, TrackRef ref) {
    const Track* track = seq.track(ref);
    return track ? track->clips.size() : 0;
}

}  // namespace

// Each run resets the shared sequence s with base(), so runs do not see each other's edits.
void threeAndLinks(CTest& t) {
    CTest::header("J / L cuts, nesting, paste attributes, linked blade");
    const bool sab = sabotage();
    OrvSequence s;

    // With B's sound starting 15 frames early, a shrinks to 85 frames. b starts at 85 with 115
    // frames and sourceIn 50 − 15 = 35; sabotage expects 36.
    t.run("J-cut: B's sound starts 15 frames early; pictures untouched", [&] {
        s = base();
        s.splitEdit(id(s, "B"), 15, true);
        return layout(s, V1) == layout(base(), V1) &&
               layout(s, A1) == Layout{{0, 85, 0}, {85, 115, sab ? 36 : 35}, {200, 100, 0}};
    });
    // a grows to 115 frames. b starts at 115 with 85 frames and sourceIn 50 + 15 = 65.
    t.run("L-cut: A's sound runs 15 frames into B", [&] {
        s = base();
        s.splitEdit(id(s, "B"), 15, false);
        return layout(s, A1) == Layout{{0, 115, 0}, {115, 85, sab ? 66 : 65}, {200, 100, 0}};
    });

    // The nest is made once for the three nest runs; a throw leaves n empty, so all three fail.
    Project P = project(base(), "N");
    std::optional<Uuid> n;
    try {
        const OrvSequence& outer = P.active();
        n = P.nest({id(outer, "A"), id(outer, "B"), id(outer, "a"), id(outer, "b")}, "Nest");
    } catch (...) {
        n.reset();
    }

    // After nesting, V1 must hold two clips, the 200-frame nest and C, with the nest's picture and
    // sound sharing one link id.
    t.run("nest A+B: one 200-frame nested clip (picture + sound, linked) replaces them", [&] {
        if (!n) return false;
        const OrvSequence& outer = P.active();
        const Track* v1 = outer.track(V1);
        const Track* a1 = outer.track(A1);
        if (!v1 || !a1 || v1->clips.size() != 2 || a1->clips.empty()) return false;
        const Clip& picture = v1->clips[0];
        const Clip& sound = a1->clips[0];
        return picture.source == ClipSource::nested(*n) && picture.duration == (sab ? 201 : 200) &&
               sound.source == ClipSource::nested(*n) && picture.linkID == sound.linkID;
    });
    t.run("the nested sequence holds A and B at the same times", [&] {
        if (!n) return false;
        const OrvSequence* inner = P.sequence(*n);
        return inner && layout(*inner, V1) == Layout{{0, 100, 0}, {100, 100, 50}} && clipCount(*inner, A1) == 2;
    });
    // The outer sequence contains the nest, but the nest must not contain the outer one.
    t.run("nesting loops are detected", [&] {
        if (!n) return false;
        const Uuid o = P.active().id;
        return P.nests(o, *n, 0) && !P.nests(*n, o, 0);
    });

    // Only the scale and saturation should reach C. Its gain must stay at 0 dB while the source
    // clip's gain is −6.
    t.run("paste attributes copies only what was chosen (transform + color, not sound)", [&] {
        s = base();
        Clip from = s.track(V1)->clips[0];
        from.transform.scale = 0.5;
        from.grade.edit().saturation = 0.0;
        from.audio.edit().gainDB = -6.0;
        const Uuid C = id(s, "C");
        s.pasteAttributes(from, {C}, AttributeSet{3});
        const std::optional<Clip> c = s.clip(C);
        return c && c->transform.scale == 0.5 && c->grade->saturation == 0.0 && c->audio->gainDB == (sab ? 1.0 : 0.0);
    });
    // Frame 250 is the middle of C (200–300). A linked blade takes both tracks from 3 clips to 4.
    t.run("blade tool on C cuts its sound too", [&] {
        s = base();
        s.blade(id(s, "C"), 250, true);
        return clipCount(s, V1) == 4 && clipCount(s, A1) == (sab ? 5u : 4u);
    });
    t.run("Alt-blade cuts only the picture", [&] {
        s = base();
        s.blade(id(s, "C"), 250, false);
        return clipCount(s, V1) == 4 && clipCount(s, A1) == 3;
    });
}

}  // namespace orv::OrvSelfTest
