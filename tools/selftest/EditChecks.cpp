// Edit operations on the test sequence, with exact frame numbers.
#include "tools/selftest/OrvSelfTest.h"

namespace orv::OrvSelfTest {

namespace {

constexpr TrackRef V1{TrackKind::video, 0};
constexpr TrackRef V2{TrackKind::video, 1};
constexpr TrackRef A1{TrackKind::audio, 0};

using Row = std::array<std::int64_t, 3>;

// Row k (from 1) of a layout equals `expected`; a missing row fails.
bool rowIs(const Layout& rows, std::size_t k, const Row& expected) {
    // k = 0 fails rather than reading before the first row.
    return k >= 1 && k <= rows.size() && rows[k - 1] == expected;
}

const Clip* clipAt(const OrvSequence& seq, TrackRef ref, std::size_t index) {
    const Track* track = seq.track(ref);
    // The result is null when the track is absent or has fewer clips than index + 1.
    if (track == nullptr || index >= track->clips.size()) return nullptr;
    return &track->clips[index];
}

}  // namespace

void editOps(CTest& t) {
    CTest::header("Edit operations give exact timelines");
    const bool sab = sabotage();
    // Layout rows read {start, length, source In}; the base V1 is A {0,100,0}, B {100,100,50}, C
    // {200,100,0}, as the expected values below show.
    OrvSequence s = base();
    // It resets s to the base before a check and returns B's id.
    auto fresh = [&s] {
        s = base();
        return id(s, "B");
    };

    Clip X;
    X.source = ClipSource::color(RGBA{1, 1, 1, 1});
    X.name = "X";
    X.start = 0;
    X.duration = 30;
    X.sourceIn = 0;
    // S is used only by the speed checks at the end.
    Clip S;
    S.source = ClipSource::media(mediaA());
    S.name = "S";
    S.start = 0;
    S.duration = 50;
    S.sourceIn = 0;
    S.sourceLimit = 1000;
    const std::vector<TrackItem> itemsX{TrackItem{V1, X}};

    t.run("blade at 50: A splits into 0+50 (src 0) and 50+50 (src 50)", [&] {
        fresh();
        // There is one cut on each of V1 and A1; the right half's source In is 0 + 50.
        const std::int64_t cuts = s.blade(50, {V1, A1});
        return cuts == 2 && layout(s, V1) == Layout{{0, 50, 0}, {50, 50, sab ? 51 : 50}, {100, 100, 50}, {200, 100, 0}};
    });
    t.run("blade: the two right halves stay linked to each other, not to the left halves", [&] {
        // This reads the s left by the blade check (no fresh), so the two checks must stay in this
        // order.
        const Clip* left = clipAt(s, V1, 0);
        const Clip* right = clipAt(s, V1, 1);
        const Clip* sound = clipAt(s, A1, 1);
        return left && right && sound && right->linkID && right->linkID == sound->linkID && right->linkID != left->linkID;
    });
    t.run("ripple trim B's end −20: B 80 long, C moves to 180 (picture and sound)", [&] {
        const Uuid B = fresh();
        // Trimming B's tail by −20 gives 100 − 20 = 80 frames, and C follows from 200 to 180.
        const std::int64_t applied = s.rippleTrim(B, TrimEdge::tail, -20, true);
        const Layout v1 = layout(s, V1);
        return applied == -20 && v1 == Layout{{0, 100, 0}, {100, 80, 50}, {sab ? 181 : 180, 100, 0}} &&
               layout(s, A1) == v1;
    });
    t.run("ripple trim B's start +10: B stays at 100, source In 60, 90 long; C moves to 190", [&] {
        const Uuid B = fresh();
        // Head +10 moves source In from 50 to 60 and shortens B to 90 while B stays at 100; C
        // closes up to 190.
        s.rippleTrim(B, TrimEdge::head, 10, true);
        return layout(s, V1) == Layout{{0, 100, 0}, {100, 90, sab ? 61 : 60}, {190, 100, 0}};
    });
    t.run("ripple trim stops where the source runs out (asked −80, got −50)", [&] {
        const Uuid B = fresh();
        // B's source In is 50, so its head can open by only 50 frames: B becomes {100, 150, 0} and
        // C moves to 250.
        const std::int64_t applied = s.rippleTrim(B, TrimEdge::head, -80, true);
        const Layout v1 = layout(s, V1);
        return applied == -50 && rowIs(v1, 2, {100, 150, 0}) && rowIs(v1, 3, {250, 100, 0});
    });
    t.run("roll A|B by +10: A 110 long, B starts at 110 / source 60, C untouched", [&] {
        fresh();
        // Rolling the A|B edit by +10 lengthens A to 110 and starts B 10 frames later in both time
        // and source; C keeps its place.
        s.roll(id(s, "A"), 10, true);
        const Layout v1 = layout(s, V1);
        return v1 == Layout{{0, 110, 0}, {110, 90, sab ? 61 : 60}, {200, 100, 0}} && layout(s, A1) == v1;
    });
    t.run("roll limited by B's source (asked −60, got −50)", [&] {
        fresh();
        // B's source In of 50 allows only 50 frames back, so A ends at 50 and B runs {50, 150, 0}.
        const std::int64_t applied = s.roll(id(s, "A"), -60, true);
        const Layout v1 = layout(s, V1);
        return applied == -50 && rowIs(v1, 1, {0, 50, 0}) && rowIs(v1, 2, {50, 150, 0});
    });
    t.run("slip B +7: same place and length, source In 57 (sound too)", [&] {
        const Uuid B = fresh();
        s.slip(B, 7, true);
        const Clip* sound = clipAt(s, A1, 1);
        return rowIs(layout(s, V1), 2, {100, 100, sab ? 58 : 57}) && sound && sound->sourceIn == 57;
    });
    t.run("slip stops at the end of the source (In 900 of 1000)", [&] {
        // This continues from the slip above (In 57) without fresh: In may reach at most 1000 −
        // 100 = 900, so 843 frames are applied.
        const std::int64_t applied = s.slip(id(s, "B"), 5000, true);
        const Layout v1 = layout(s, V1);
        return applied == 843 && v1.size() >= 2 && v1[1][2] == 900;
    });
    t.run("slide B +15: A 115 long, B at 115, C starts 215 with 85 frames (source 15)", [&] {
        const Uuid B = fresh();
        // Sliding B +15 lengthens A to 115 and trims C's head, so C starts at 215 with 85 frames
        // from source 15.
        s.slide(B, 15, true);
        return layout(s, V1) == Layout{{0, 115, 0}, {115, 100, 50}, {215, sab ? 86 : 85, 15}};
    });
    t.run("trim A's end: +5 refused (B is there), −10 leaves a gap", [&] {
        fresh();
        const Uuid A = id(s, "A");
        // B starts where A ends, so extending A's tail is refused with 0; the −10 that follows
        // leaves A 90 long.
        const std::int64_t first = s.trim(A, TrimEdge::tail, 5, true);
        s.trim(A, TrimEdge::tail, -10, true);
        return first == 0 && layout(s, V1) == Layout{{0, sab ? 91 : 90, 0}, {100, 100, 50}, {200, 100, 0}};
    });
    t.run("insert X (30) at 150: B is cut, X goes in, everything after moves 30 later", [&] {
        fresh();
        // X splits B at 150: the first half is {100, 50, 50}, and the second half (source 100)
        // moves 30 later to 180; 300 + 30 = 330.
        s.insert(itemsX, 150);
        return layout(s, V1) == Layout{{0, 100, 0}, {100, 50, 50}, {150, 30, 0}, {180, 50, 100}, {230, 100, 0}} &&
               s.duration() == (sab ? 331 : 330);
    });
    t.run("insert keeps the sound track in sync (30-frame gap under X)", [&] {
        // This reads the s left by the insert above; A1 gets the gap 150–180 instead of a clip.
        return layout(s, A1) == Layout{{0, 100, 0}, {100, 50, 50}, {180, 50, 100}, {230, 100, 0}};
    });
    t.run("overwrite X (30) at 150: replaces B's middle, length unchanged, sound untouched", [&] {
        fresh();
        // X covers 150–180, so B's remainder starts at 180 with 20 frames from source 50 + 80 =
        // 130.
        s.overwrite(itemsX, 150);
        return layout(s, V1) ==
                   Layout{{0, 100, 0}, {100, 50, 50}, {150, 30, 0}, {180, 20, sab ? 131 : 130}, {200, 100, 0}} &&
               s.duration() == 300 && layout(s, A1) == layout(base(), A1);
    });
    t.run("append puts X at 300", [&] {
        fresh();
        s.append(itemsX);
        const Track* v1 = s.track(V1);
        return v1 && !v1->clips.empty() && v1->clips.back().start == (sab ? 301 : 300);
    });
    t.run("lift B: B and its sound go, gap stays", [&] {
        const Uuid B = fresh();
        // Lift removes B and its linked sound but moves nothing, so C stays at 200 on both tracks.
        s.lift({B}, true);
        return layout(s, V1) == Layout{{0, 100, 0}, {200, 100, 0}} &&
               layout(s, A1) == Layout{{0, 100, 0}, {200, sab ? 101 : 100, 0}};
    });
    t.run("ripple delete B: C moves up to 100 (sound too)", [&] {
        const Uuid B = fresh();
        // Ripple delete pulls C from 200 to 100 on V1 and A1 alike.
        s.rippleDelete({B}, true);
        const Layout v1 = layout(s, V1);
        return v1 == Layout{{0, 100, 0}, {sab ? 101 : 100, 100, 0}} && layout(s, A1) == Layout{{0, 100, 0}, {100, 100, 0}};
    });
    t.run("extract 50–150: 100 frames removed from every track", [&] {
        fresh();
        // A keeps 0–50, B's part after 150 moves to 50 with source 50 + 50 = 100, and C moves from
        // 200 to 100, so the duration is 300 − 100 = 200.
        s.extract(50, 150);
        return layout(s, V1) == Layout{{0, 50, 0}, {50, 50, 100}, {100, 100, 0}} && s.duration() == (sab ? 201 : 200);
    });
    t.run("close gap pulls C back to 100", [&] {
        const Uuid B = fresh();
        s.lift({B}, true);
        // The gap after lifting B runs 100–200, so 100 frames close.
        const std::int64_t closed = s.closeGap(150, V1);
        const Clip* second = clipAt(s, V1, 1);
        return closed == 100 && second && second->start == (sab ? 101 : 100);
    });
    t.run("move C 30 earlier: overwrites the end of B", [&] {
        fresh();
        // C moved to 170 overlaps B's last 30 frames, leaving B 70 long.
        s.move({id(s, "C")}, -30, 0, true);
        return layout(s, V1) == Layout{{0, 100, 0}, {100, sab ? 71 : 70, 50}, {170, 100, 0}};
    });
    t.run("drag C up to V2", [&] {
        fresh();
        s.move({id(s, "C")}, 0, 1, false);
        const Clip* up = clipAt(s, V2, 0);
        // V1 keeps only A and B.
        return s.track(V1)->clips.size() == 2 && up && up->name == "C";
    });
    // These two speed checks return false whenever sab is set.
    t.run("200% speed: 50 frames use 100 source frames; at most 500 long", [&] {
        S.speed = SpeedSettings{};
        S.speed.rate = 2.0;
        // At rate 2, 50 frames take 100 source frames, and a 1000-frame source lasts at most 1000
        // / 2 = 500.
        return !sab && S.speed.consumed(50) == 100 && S.maxDuration() == 500;
    });
    t.run("speed ramp 100%→300%: 200 source frames over 100, 75 used by halfway", [&] {
        S.speed = SpeedSettings{};
        S.speed.rate = 1.0;
        S.speed.rampTo = 3.0;
        SpeedSettings half;
        half.rate = 1.0;
        half.rampTo = 2.0;
        // A linear ramp uses its average rate: (1 + 3) / 2 × 100 = 200, and the first half, 1 to 2
        // over 50 frames, uses 1.5 × 50 = 75.
        return !sab && S.speed.consumed(100) == 200 && half.consumed(50) == 75;
    });
    t.run("snapping: 103 snaps to 100, 110 does not", [&] {
        // With a distance of 5, 103 is 3 from 100 and snaps; 110 is 10 from 100 and 90 from 200,
        // so it snaps to nothing.
        return OrvSequence::snap(103, {100, 200}, 5) == std::optional<std::int64_t>(sab ? 101 : 100) &&
               !OrvSequence::snap(110, {100, 200}, 5).has_value();
    });
}

}  // namespace orv::OrvSelfTest
