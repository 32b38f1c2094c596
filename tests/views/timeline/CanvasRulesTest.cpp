// Hit tests, drag snap tolerances, the tool x zone table and undo names.
#include <gtest/gtest.h>

#include "views/timeline/CanvasRules.h"

namespace orv {
namespace {

Clip clipAt(std::int64_t start, std::int64_t duration, std::string name) {
    Clip c;
    c.name = std::move(name);
    c.start = start;
    c.duration = duration;
    return c;
}

// V1 at y 58 ... 116: A 0-100, B 100-200, gap, C 230-300.
OrvSequence cutSequence() {
    OrvSequence s;
    s.video[0].clips = SharedList<Clip>{clipAt(0, 100, "A"), clipAt(100, 100, "B"), clipAt(230, 70, "C")};
    return s;
}

std::string describe(const std::optional<CanvasHit>& hit) {
    if (!hit) return "no row";
    if (!hit->clip) return "row";
    std::string text = hit->clip->name;
    if (hit->edge) text += hit->edge == TrimEdge::head ? " head" : " tail";
    return text;
}

TEST(CanvasHitTest, ZonesAroundACut) {
    const OrvSequence seq = cutSequence();
    const TLGeometry geo = TLGeometry::make(seq, 3, 0);  // cut at x 300
    struct Case {
        double x, y;
        const char* expected;
    };
    const Case cases[] = {
        {305, 80, "A tail"},  // 5 points right of the cut: A's tail wins over B's head
        {308, 80, "B"},       // 8 points right: inside B, no edge
        {295, 80, "A tail"},
        {292, 80, "A"},
        {150, 80, "A"},
        {2, 80, "A head"},
        {7, 80, "A head"},    // the zone's edge
        {7.5, 80, "A"},
        {-5, 80, "A head"},   // left of the canvas, still within 7 points of A's head
        {-8, 80, "row"},
        {600, 80, "B tail"},
        {605, 80, "B tail"},
        {608, 80, "row"},     // the gap
        {684, 80, "C head"},  // inside the gap, within 7 points of C's head
        {900, 80, "C tail"},
        {150, 30, "row"},     // V2 is empty
        {150, 119, "no row"}, // the gap between video and audio rows
        {150, 224, "no row"}, // the margin under A2
    };
    for (const Case& c : cases) EXPECT_EQ(describe(hitTest(geo, seq, {c.x, c.y})), c.expected) << c.x << ", " << c.y;
}

TEST(CanvasHitTest, EdgeZoneIsSevenPointsAtAnyZoom) {
    const OrvSequence seq = cutSequence();
    // At 40 points per frame the cut at 100 lies at x 4000 - 40 * scroll.
    const TLGeometry close = TLGeometry::make(seq, 40, 90);  // cut at x 400
    EXPECT_EQ(describe(hitTest(close, seq, {407, 80})), "A tail");
    EXPECT_EQ(describe(hitTest(close, seq, {408, 80})), "B");
    // At 0.05 points per frame a 100-frame clip is 5 points wide: the head of
    // A wins over its own tail, and a point past A's end is B's body.
    const TLGeometry far = TLGeometry::make(seq, 0.05, 0);
    EXPECT_EQ(describe(hitTest(far, seq, {1, 80})), "A head");
    EXPECT_EQ(describe(hitTest(far, seq, {6, 80})), "A tail");
}

TEST(CanvasHitTest, RowIndexAndReference) {
    const OrvSequence seq = cutSequence();
    const TLGeometry geo = TLGeometry::make(seq, 3, 0);
    const auto hit = hitTest(geo, seq, {10, 130});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->rowIndex, 2u);
    EXPECT_EQ(hit->row.ref, (TrackRef{TrackKind::audio, 0}));
}

TEST(CanvasRules, SnapTolerances) {
    EXPECT_EQ(dragSnapTolerance(3), 4);
    EXPECT_EQ(dragSnapTolerance(1), 10);
    EXPECT_EQ(dragSnapTolerance(40), 1);
    EXPECT_EQ(dragSnapTolerance(0.05), 181);
}

TEST(CanvasRules, ToolAndZoneGiveTheDragMode) {
    using E = std::optional<TrimEdge>;
    const E head = TrimEdge::head, tail = TrimEdge::tail, body = std::nullopt;
    struct Case {
        Tool tool;
        E zone;
        PressAction expected;
    };
    const Case cases[] = {
        {Tool::select, head, {false, false, {DragKind::trim, TrimEdge::head}}},
        {Tool::select, tail, {false, false, {DragKind::trim, TrimEdge::tail}}},
        {Tool::select, body, {false, false, {DragKind::move}}},
        {Tool::trim, tail, {false, false, {DragKind::trim, TrimEdge::tail}}},
        {Tool::trim, body, {false, false, {DragKind::move}}},
        {Tool::ripple, head, {false, false, {DragKind::ripple, TrimEdge::head}}},
        {Tool::ripple, body, {false, false, {DragKind::move}}},
        {Tool::roll, head, {false, true, {DragKind::roll}}},
        {Tool::roll, tail, {false, false, {DragKind::roll}}},
        {Tool::roll, body, {false, false, {DragKind::move}}},
        {Tool::slip, head, {false, false, {DragKind::slip}}},
        {Tool::slip, body, {false, false, {DragKind::slip}}},
        {Tool::slide, tail, {false, false, {DragKind::slide}}},
        {Tool::blade, head, {true, false, {}}},
        {Tool::blade, body, {true, false, {}}},
    };
    for (const Case& c : cases) EXPECT_EQ(pressAction(c.tool, c.zone), c.expected) << text(c.tool);
}

TEST(CanvasRules, UndoNames) {
    EXPECT_EQ(undoName({DragKind::trim, TrimEdge::tail}), "Trim");
    EXPECT_EQ(undoName({DragKind::ripple, TrimEdge::head}), "Ripple Trim");
    EXPECT_EQ(undoName({DragKind::roll}), "Roll Edit");
    EXPECT_EQ(undoName({DragKind::slip}), "Slip");
    EXPECT_EQ(undoName({DragKind::slide}), "Slide");
    EXPECT_EQ(undoName({DragKind::move}), "Move Clips");
    EXPECT_FALSE(undoName({DragKind::scrub}));
    EXPECT_FALSE(undoName({DragKind::none}));
}

TEST(CanvasRules, ClipEndingAtAFrame) {
    const OrvSequence seq = cutSequence();
    EXPECT_EQ(clipEndingAt(seq.video[0], 100)->name, "A");
    EXPECT_EQ(clipEndingAt(seq.video[0], 230), nullptr);
}

}  // namespace
}  // namespace orv
