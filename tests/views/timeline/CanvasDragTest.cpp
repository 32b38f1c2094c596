// Drags on the offscreen canvas with every tool, driven by mouse events, over
// the real controller: the resulting timeline and the undo step it records.
// At the start zoom of 3 points per frame one frame is 3 points; V2 is the
// row at y 0 ... 58, V1 58 ... 116, A1 122 ... 172, A2 172 ... 222.
#include <gtest/gtest.h>

#include <QMouseEvent>

#include "tests/views/timeline/TimelineTestSupport.h"

namespace orv {
namespace {

using namespace timelinetest;

constexpr double v1 = 87;   // the middle of V1
constexpr double v2 = 29;   // the middle of V2
constexpr double a1 = 147;  // the middle of A1

// V1: A 0-100 and B 100-200 (a cut at x 300), a gap, C 300-400.
class CanvasDragTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        Project project = emptyProject();
        item = movieItem();
        project.media.push_back(item);
        OrvSequence& s = project.active();
        s.video[0].clips = SharedList<Clip>{mediaClip(item, "A", 0, 100), mediaClip(item, "B", 100, 100),
                                            mediaClip(item, "C", 300, 100)};
        adjust(project);
        showPanel(std::move(project));
        steps = undoCount();
    }
    virtual void adjust(Project&) {}

    // Pointer events with the modifiers held at each (QTest's moves carry none).
    void press(QPoint p, Qt::KeyboardModifiers mods = {}) { QTest::mousePress(&canvas(), Qt::LeftButton, mods, p); }
    void move(QPoint p, Qt::KeyboardModifiers mods = {}) {
        QMouseEvent event(QEvent::MouseMove, p, canvas().mapToGlobal(p), Qt::NoButton, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(&canvas(), &event);
    }
    void release(QPoint p, Qt::KeyboardModifiers mods = {}) { QTest::mouseRelease(&canvas(), Qt::LeftButton, mods, p); }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
        press(from, mods);
        move(QPoint((from.x() + to.x()) / 2, (from.y() + to.y()) / 2), mods);
        move(to, mods);
        release(to, mods);
    }

    const Clip& v1Clip(std::size_t i) const { return clipOn(V1, i); }
    std::string v1Layout() const {
        std::string text;
        for (const Clip& c : seq().video[0].clips)
            text += c.name + " " + std::to_string(c.start) + "-" + std::to_string(c.end()) + "; ";
        return text;
    }

    MediaItem item;
    std::size_t steps = 0;
};

TEST_F(CanvasDragTest, SelectTrimsTheTailFivePointsRightOfACut) {
    drag(at(305, v1), at(245, v1));  // 20 frames left
    EXPECT_EQ(v1Layout(), "A 0-80; B 100-200; C 300-400; ");
    EXPECT_EQ(undoName(), "Trim");
    EXPECT_EQ(undoCount(), steps + 1);
    EXPECT_FALSE(model->dragPreview());
    // Undo returns to the project at the press.
    model->undo();
    EXPECT_EQ(v1Layout(), "A 0-100; B 100-200; C 300-400; ");
}

TEST_F(CanvasDragTest, SelectMovesTheClipEightPointsRightOfACut) {
    drag(at(308, v1), at(368, v1));  // B's body, 20 frames right
    EXPECT_EQ(v1Layout(), "A 0-100; B 120-220; C 300-400; ");
    EXPECT_EQ(undoName(), "Move Clips");
    EXPECT_EQ(model->selection(), ClipIDs{v1Clip(1).id});
}

TEST_F(CanvasDragTest, TheDragPreviewsLiveWithoutAnUndoStep) {
    press(at(450, v1));
    move(at(480, v1));
    EXPECT_TRUE(model->dragPreview());
    EXPECT_EQ(v1Layout(), "A 0-100; B 110-210; C 300-400; ");
    EXPECT_EQ(undoCount(), steps);
    EXPECT_FALSE(model->dirty());
    move(at(510, v1));  // the whole offset since the press, not added up
    EXPECT_EQ(v1Layout(), "A 0-100; B 120-220; C 300-400; ");
    release(at(510, v1));
    EXPECT_EQ(undoCount(), steps + 1);
}

// One drag along V1 with a tool: where it starts and ends, the timeline it
// leaves, the undo step it records and B's source in afterwards.
struct ToolDrag {
    const char* name;
    Tool tool;
    int fromX, toX;
    const char* layout;
    const char* undo;
    std::int64_t bSourceIn;
};

void PrintTo(const ToolDrag& row, std::ostream* out) { *out << row.name; }

class ToolDragTest : public CanvasDragTest, public ::testing::WithParamInterface<ToolDrag> {};

TEST_P(ToolDragTest, LeavesTheTimelineAndRecordsItsStep) {
    const ToolDrag& row = GetParam();
    model->setTool(row.tool);
    drag(at(row.fromX, v1), at(row.toX, v1));
    EXPECT_EQ(v1Layout(), row.layout);
    EXPECT_EQ(v1Clip(1).sourceIn, row.bSourceIn);
    EXPECT_EQ(undoName(), row.undo);
    EXPECT_EQ(undoCount(), steps + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolDragTest,
    ::testing::Values(
        // A's tail, 10 frames left: the later clips follow.
        ToolDrag{"RippleTrimPullsLaterClips", Tool::ripple, 295, 265, "A 0-90; B 90-190; C 290-390; ", "Ripple Trim", 100},
        // The cut, 5 frames right (beyond the 4-frame snap).
        ToolDrag{"RollMovesTheCut", Tool::roll, 300, 315, "A 0-105; B 105-200; C 300-400; ", "Roll Edit", 105},
        // C's head; nothing ends at 300, so the clip moves.
        ToolDrag{"RollOnAHeadAfterAGapMovesTheClip", Tool::roll, 902, 932, "A 0-100; B 100-200; C 310-410; ",
                 "Move Clips", 100},
        // 10 frames right, never snapped: an earlier part shows.
        ToolDrag{"SlipShowsAnEarlierPartWhenDraggedRight", Tool::slip, 450, 480, "A 0-100; B 100-200; C 300-400; ",
                 "Slip", 90},
        // 5 frames right: the neighbours give and take.
        ToolDrag{"SlideLetsTheNeighboursGiveAndTake", Tool::slide, 450, 465, "A 0-105; B 105-205; C 300-400; ",
                 "Slide", 100},
        // B's tail, 10 frames right into the gap, nothing else moves.
        ToolDrag{"TrimToolTrimsWithoutMovingAnything", Tool::trim, 605, 635, "A 0-100; B 100-210; C 300-400; ", "Trim",
                 100}),
    [](const ::testing::TestParamInfo<ToolDrag>& info) { return std::string(info.param.name); });

TEST_F(CanvasDragTest, SlipOfAColourClipRecordsNothing) {
    Project p = model->project();
    p.active().video[0].clips.set(1, colourClip("B", 100, 100));
    model->setProject(p);
    model->setTool(Tool::slip);
    const std::size_t before = undoCount();
    drag(at(450, v1), at(480, v1));
    EXPECT_EQ(undoCount(), before);
}

TEST_F(CanvasDragTest, BladeCutsAtThePressAndRecordsOneStep) {
    model->setTool(Tool::blade);
    drag(at(450, v1), at(520, v1));
    EXPECT_EQ(v1Layout(), "A 0-100; B 100-150; B 150-200; C 300-400; ");
    EXPECT_EQ(undoName(), "Blade");
    EXPECT_EQ(undoCount(), steps + 1);
}

TEST_F(CanvasDragTest, BladeSnapsToThePlayhead) {
    model->setPlayhead(152);
    model->setTool(Tool::blade);
    clickCanvas(at(450, v1));  // frame 150, the playhead 2 frames away
    EXPECT_EQ(v1Layout(), "A 0-100; B 100-152; B 152-200; C 300-400; ");
}

TEST_F(CanvasDragTest, AReleaseWithinTwoPointsRestoresTheSnapshot) {
    // A's head: 2 points is a frame at this zoom, so the trim is previewed...
    model->setSnapping(false);  // (else the playhead at 0 holds the head)
    press(at(2, v1));
    move(at(4, v1));
    EXPECT_EQ(v1Clip(0).start, 1);
    // ...and taken back at the release, with nothing recorded.
    release(at(4, v1));
    EXPECT_EQ(v1Layout(), "A 0-100; B 100-200; C 300-400; ");
    EXPECT_EQ(undoCount(), steps);
    EXPECT_FALSE(model->dragPreview());
    EXPECT_EQ(model->playhead(), 0);  // a click on an edge only selects
}

TEST_F(CanvasDragTest, AVerticalOnlyMoveRecordsNothing) {
    drag(at(450, v1), at(451, v2));
    EXPECT_EQ(v1Layout(), "A 0-100; B 100-200; C 300-400; ");
    EXPECT_TRUE(seq().video[1].clips.empty());
    EXPECT_EQ(undoCount(), steps);
}

TEST_F(CanvasDragTest, APlainClickSelectsAndMovesThePlayhead) {
    clickCanvas(at(450, v1));
    EXPECT_EQ(model->selection(), ClipIDs{v1Clip(1).id});
    EXPECT_EQ(model->playhead(), 150);
    EXPECT_EQ(undoCount(), steps);
}

TEST_F(CanvasDragTest, MovingUpwardsChangesTrack) {
    drag(at(450, v1), at(480, v2));
    EXPECT_EQ(v1Layout(), "A 0-100; C 300-400; ");
    ASSERT_EQ(seq().video[1].clips.size(), 1u);
    EXPECT_EQ(seq().video[1].clips[0].start, 110);
}

TEST_F(CanvasDragTest, MovingOverRowsOfTheOtherKindKeepsTheTrack) {
    drag(at(450, v1), at(480, a1));
    EXPECT_EQ(v1Layout(), "A 0-100; B 110-210; C 300-400; ");
    EXPECT_TRUE(seq().audio[0].clips.empty());
}

TEST_F(CanvasDragTest, MoveSnapsItsHeadFirst) {
    // B 100-200 dragged 98 frames right: its tail at 298 is 2 frames from C's head,
    // its head at 198 is nothing; the tail snaps.
    drag(at(450, v1), at(450 + 294, v1));
    EXPECT_EQ(v1Layout(), "A 0-100; B 200-300; C 300-400; ");
    model->undo();
    model->setSnapping(false);
    drag(at(450, v1), at(450 + 294, v1));
    EXPECT_EQ(v1Layout(), "A 0-100; B 198-298; C 300-400; ");
}

TEST_F(CanvasDragTest, TrimLandsOnAMarkerWithinTheTolerance) {
    model->editSeq("Marker", false, false, [](OrvSequence& s) { s.markers.push_back(Marker{Uuid::make(), 90, "M", 0}); });
    drag(at(298, v1), at(274, v1));  // A's tail to 92: 2 frames from the marker
    EXPECT_EQ(v1Clip(0).end(), 90);
    model->undo();
    model->setSnapping(false);
    drag(at(298, v1), at(274, v1));
    EXPECT_EQ(v1Clip(0).end(), 92);
}

TEST_F(CanvasDragTest, DoubleClickOpensTheMediaAtTheClickedSourceFrame) {
    // B starts at 100 with source in 100; frame 130 is 30 frames in.
    // As the window system delivers it: a click, then the double click and its release.
    clickCanvas(at(390, v1));
    QTest::mouseDClick(&canvas(), Qt::LeftButton, {}, at(390, v1));
    release(at(390, v1));
    EXPECT_EQ(model->sourceMediaID(), item.id);
    EXPECT_EQ(model->sourcePlayhead(), 130);
    EXPECT_EQ(model->focus(), ViewerFocus::source);
    EXPECT_EQ(undoCount(), steps);
}

TEST_F(CanvasDragTest, PressesInTheGapAndOnEmptyRows) {
    model->setSelection({v1Clip(0).id});
    // The gap between the video and the audio rows scrubs and keeps the selection.
    clickCanvas(at(600, 119));
    EXPECT_EQ(model->playhead(), 200);
    EXPECT_EQ(model->selection().size(), 1u);
    // An empty part of a row clears the selection (kept with Shift) and moves the playhead at once.
    press(at(750, v1), Qt::ShiftModifier);
    EXPECT_EQ(model->playhead(), 250);
    release(at(750, v1), Qt::ShiftModifier);
    EXPECT_EQ(model->selection().size(), 1u);
    press(at(720, v2));
    EXPECT_TRUE(model->selection().empty());
    EXPECT_EQ(model->playhead(), 240);
    // Scrubbing with snapping keeps to candidates: 248 is 2 frames from... nothing but the playhead.
    move(at(726, v2));
    EXPECT_EQ(model->playhead(), 240);  // 242 is within 4 frames of the playhead itself
    move(at(780, v2));
    EXPECT_EQ(model->playhead(), 260);
    release(at(780, v2));
    EXPECT_EQ(undoCount(), steps);
}

TEST_F(CanvasDragTest, ShiftTogglesAndTheGroupMoves) {
    press(at(150, v1));
    release(at(150, v1));
    press(at(450, v1), Qt::ShiftModifier);
    release(at(450, v1), Qt::ShiftModifier);
    EXPECT_EQ(model->selection().size(), 2u);
    drag(at(150, v1), at(180, v1));  // both move, since A is selected
    EXPECT_EQ(v1Layout(), "A 10-110; B 110-210; C 300-400; ");
    // Shift on a selected clip removes it; its drag moves the rest.
    drag(at(480, v1), at(510, v1), Qt::ShiftModifier);
    EXPECT_EQ(model->selection(), ClipIDs{v1Clip(0).id});
    EXPECT_EQ(v1Clip(0).start, 20);
    EXPECT_EQ(v1Clip(0).end(), 120);
}

TEST_F(CanvasDragTest, AClipOnALockedTrackIsSelectedButNotDragged) {
    model->editSeq("Lock", false, false, [](OrvSequence& s) { s.video[0].locked = true; });
    const std::size_t before = undoCount();
    drag(at(450, v1), at(520, v1));
    EXPECT_EQ(model->selection(), ClipIDs{v1Clip(1).id});
    EXPECT_EQ(v1Layout(), "A 0-100; B 100-200; C 300-400; ");
    EXPECT_EQ(undoCount(), before);
    // Shift on it toggles once per press, however many small moves follow.
    press(at(150, v1), Qt::ShiftModifier);
    for (int x = 150; x <= 152; ++x) move(at(x, v1), Qt::ShiftModifier);
    release(at(152, v1), Qt::ShiftModifier);
    EXPECT_EQ(model->selection().size(), 2u);
    // The Blade tool does not cut there.
    model->setTool(Tool::blade);
    clickCanvas(at(450, v1));
    EXPECT_EQ(seq().video[0].clips.size(), 3u);
}

// A on V1 linked with its sound on A1.
class LinkedDragTest : public CanvasDragTest {
    void adjust(Project& project) override {
        OrvSequence& s = project.active();
        const Uuid link = Uuid::make();
        Clip a = s.video[0].clips[0];
        a.linkID = link;
        s.video[0].clips.set(0, a);
        Clip sound = mediaClip(item, "A sound", 0, 100);
        sound.linkID = link;
        s.audio[0].clips = SharedList<Clip>{sound};
    }
};

TEST_F(LinkedDragTest, PartnersFollowUnlessAltIsHeld) {
    model->setTool(Tool::ripple);
    drag(at(295, v1), at(265, v1));  // A's tail 10 frames shorter, with its sound
    EXPECT_EQ(clipOn(A1, 0).end(), 90);
    model->undo();

    model->setTool(Tool::select);
    clickCanvas(at(60, v1));
    EXPECT_EQ(model->selection().size(), 2u);  // a plain press takes the partner in
    clickCanvas(at(750, v1));                  // an empty stretch clears the selection
    clickCanvas(at(60, v1), Qt::AltModifier);
    EXPECT_EQ(model->selection(), ClipIDs{v1Clip(0).id});

    // Alt held: trim or move A alone.
    drag(at(295, v1), at(265, v1), Qt::AltModifier);
    EXPECT_EQ(v1Clip(0).end(), 90);
    EXPECT_EQ(clipOn(A1, 0).end(), 100);
    drag(at(150, v1), at(180, v1), Qt::AltModifier);
    EXPECT_EQ(v1Clip(0).start, 10);
    EXPECT_EQ(clipOn(A1, 0).start, 0);
    // Without Alt the partner goes along.
    clickCanvas(at(750, v1));
    drag(at(150, v1), at(180, v1));
    EXPECT_EQ(v1Clip(0).start, 20);
    EXPECT_EQ(clipOn(A1, 0).start, 10);
}

TEST_F(LinkedDragTest, AltPressedAfterTheButtonLeavesThePartnersOut) {
    // Window managers often take Alt+press: Alt held from just after the press, before the drag, counts too.
    press(at(150, v1));
    EXPECT_EQ(model->selection().size(), 2u);
    move(at(151, v1), Qt::AltModifier);
    EXPECT_EQ(model->selection(), ClipIDs{v1Clip(0).id});
    move(at(180, v1), Qt::AltModifier);
    release(at(180, v1), Qt::AltModifier);
    EXPECT_EQ(v1Clip(0).start, 10);
    EXPECT_EQ(clipOn(A1, 0).start, 0);
    EXPECT_EQ(undoName(), "Move Clips");
    // Once the drag has begun, Alt only changes the linked flag: the partner selected at the press goes along.
    clickCanvas(at(750, v1));
    press(at(150, v1));
    move(at(180, v1));
    move(at(210, v1), Qt::AltModifier);
    release(at(210, v1), Qt::AltModifier);
    EXPECT_EQ(v1Clip(0).start, 30);
    EXPECT_EQ(clipOn(A1, 0).start, 20);
}

TEST_F(LinkedDragTest, BladeCutsThePartnerToo) {
    model->setTool(Tool::blade);
    clickCanvas(at(150, v1));
    EXPECT_EQ(seq().video[0].clips.size(), 4u);
    EXPECT_EQ(seq().audio[0].clips.size(), 2u);
    EXPECT_EQ(undoName(), "Blade");
    clickCanvas(at(60, v1), Qt::AltModifier);
    EXPECT_EQ(seq().video[0].clips.size(), 5u);
    EXPECT_EQ(seq().audio[0].clips.size(), 2u);
}

TEST_F(LinkedDragTest, ALinkedTrimIsNotHeldBackByItsOwnPartner) {
    // The partner's edge moves with the trim; snapping to it would pin the drag.
    press(at(298, v1));
    for (int x = 295; x >= 250; x -= 3) move(at(x, v1));
    release(at(250, v1));
    EXPECT_EQ(v1Clip(0).end(), 84);
    EXPECT_EQ(clipOn(A1, 0).end(), 84);
}

}  // namespace
}  // namespace orv
