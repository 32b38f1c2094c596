// The caption list's and rows' controls through their bindings on a real
// controller: each makes its own named undo step, with coalescing
// where the controls write continuously, and changes nothing for a caption
// that has gone.
#include <gtest/gtest.h>

#include "tests/views/panels/CaptionDeliverSupport.h"
#include "views/panels/CaptionBindings.h"

using namespace orv;
using namespace orv::capdeliver;

namespace {

class CaptionBindings : public PanelTest {};

}  // namespace

TEST_F(CaptionBindings, AddMakesTwoSecondsAtTheRateOfTheSequence) {
    struct Case {
        FrameRate rate;
        std::int64_t frames;
    };
    // Two seconds at the sequence rate, rounded to a whole rate: 30000/1001 counts as 30, so 60
    // frames; 24000/1001 counts as 24, so 48; 25/1 gives 50.
    for (const Case& c : {Case{{30000, 1001}, 60}, Case{{24000, 1001}, 48}, Case{{25, 1}, 50}}) {
        // The project is rebuilt for each case, so the undo history holds only that case's add.
        make(captionProject({}, 1000, c.rate));
        model->setPlayhead(120);
        // A temporary binding is enough: add starts the caption at the playhead, frame 120, so it
        // ends at 120 + c.frames.
        CaptionListBindings(*model).add();
        ASSERT_EQ(liveCaptions().size(), 1u);
        EXPECT_EQ(liveCaptions()[0].start, 120);
        EXPECT_EQ(liveCaptions()[0].end, 120 + c.frames);
        EXPECT_EQ(undoNames(), std::vector<std::string>{"Add Caption"});
    }
}

// Switches never coalesce: two burn-in toggles 0.2 s apart make two steps, while the size stepper
// merges clicks that come less than 1.0 s apart.
TEST_F(CaptionBindings, SwitchesMakeOneStepEachAndTheStepperCoalesces) {
    make(captionProject(captions(3)));
    CaptionListBindings list(*model);
    list.setBurnIn(true);
    scheduler->advance(0.2);
    list.setBurnIn(false);
    scheduler->advance(0.2);
    // The box is on by default, so setting it on again changes nothing and records no step.
    list.setBox(true);  // already on: no step
    list.setBox(false);
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"Burn-in Captions", "Burn-in Captions", "Caption Box"}));
    EXPECT_FALSE(list.box());

    // Each click adds 2 to the default size of 46, so five clicks give 56; since each comes 0.9 s
    // after the last, they merge into one "Caption Size" step.
    for (int click = 0; click < 5; ++click) {
        scheduler->advance(0.9);  // each less than 1.0 s after the one before
        list.stepSize(1);
    }
    EXPECT_EQ(list.size(), 56);
    EXPECT_EQ(undoNames().size(), 4u);
    EXPECT_EQ(undoNames().back(), "Caption Size");
    // A gap of exactly 1.0 s is enough to start a new step, so the size goes to 54 as a fifth
    // step.
    scheduler->advance(1.0);
    list.stepSize(-1);
    EXPECT_EQ(undoNames().size(), 5u);
    // The first undo reverts the -1 click to 56; the second reverts all five merged clicks, back
    // to 46.
    model->undo();
    model->undo();
    EXPECT_EQ(list.size(), 46);
}

// The stepper is capped at 120: from 119 it stops at 120, and a later click at the cap changes
// nothing and records no step.
TEST_F(CaptionBindings, TheStepperStopsAtItsEnds) {
    Project project = captionProject(captions(1));
    project.active().captionStyle.size = 119;
    make(project);
    CaptionListBindings list(*model);
    list.stepSize(1);
    EXPECT_EQ(list.size(), 120);
    scheduler->advance(2);
    list.stepSize(1);
    EXPECT_EQ(list.size(), 120);
    EXPECT_EQ(undoNames().size(), 1u);
}

// Text edits 0.3 s apart merge into one "Edit Caption" step, and the text is stored with its
// spaces as typed; after a 1.0 s pause, the next edit starts a second step.
TEST_F(CaptionBindings, TypingIsOneStepPerBurstAndKeepsTheTextAsTyped) {
    make(captionProject(captions(2)));
    CaptionRowBindings row(*model, liveCaptions()[1]);
    for (const char* text : {"H", "He", "Hel", "Hel ", "Hel lo "}) {
        row.setText(text);
        scheduler->advance(0.3);
    }
    EXPECT_EQ(row.text(), "Hel lo ");
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Edit Caption"});
    scheduler->advance(1.0);
    row.setText("Hello");
    EXPECT_EQ(undoNames().size(), 2u);
}

// captions(3) spans frames 0–30, 40–70 and 80–110. The start of the first caption cannot go below
// 0, so that nudge records nothing. Nudges 0.5 s apart merge into one step, even across two rows.
TEST_F(CaptionBindings, NudgesCoalesceAndAnImpossibleNudgeRecordsNothing) {
    SharedList<Caption> list = captions(3);
    make(captionProject(list));
    CaptionRowBindings first(*model, liveCaptions()[0]);  // starts at 0
    first.nudge(-1, 0);
    EXPECT_TRUE(undoNames().empty());

    CaptionRowBindings second(*model, liveCaptions()[1]);
    first.nudge(0, 1);
    scheduler->advance(0.5);
    second.nudge(1, 0);
    scheduler->advance(0.5);
    second.nudge(0, -1);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Nudge Caption"});
    EXPECT_EQ(liveCaptions()[0].end, 31);
    EXPECT_EQ(liveCaptions()[1].start, 41);
    EXPECT_EQ(liveCaptions()[1].end, 69);
    // A single undo reverts all three merged nudges and restores the list as it was made.
    model->undo();
    EXPECT_EQ(liveCaptions(), list);
}

// The row keeps its copy of the deleted caption. A second remove, an edit and a nudge all miss it
// and record nothing, and its text reads as empty.
TEST_F(CaptionBindings, DeleteAndEditsOfAGoneCaptionChangeNothing) {
    make(captionProject(captions(3)));
    const Caption gone = liveCaptions()[1];
    CaptionRowBindings row(*model, gone);
    row.remove();
    EXPECT_EQ(liveCaptions().size(), 2u);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Delete Caption"});
    row.remove();
    row.setText("ghost");
    row.nudge(0, 1);
    EXPECT_EQ(undoNames().size(), 1u);
    EXPECT_EQ(row.text(), "");
}

TEST_F(CaptionBindings, TheStartButtonMovesThePlayheadAndStopsPlayback) {
    make(captionProject(captions(5)));
    model->play(1.0);
    // captions(5) starts a caption every 40 frames, so index 3 starts at 120. Seeking there stops
    // playback and records no undo step.
    CaptionRowBindings(*model, liveCaptions()[3]).seekToStart();
    EXPECT_EQ(model->playhead(), 120);
    EXPECT_EQ(model->playRate(), 0);
    EXPECT_TRUE(undoNames().empty());
}
