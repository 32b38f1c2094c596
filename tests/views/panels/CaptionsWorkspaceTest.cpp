// The CAPTIONS workspace offscreen: its layout sizes, the list's count,
// empty text and look controls, and each control clicked as a user would,
// ending in the controller's named steps.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "chromekit/ChromeZoom.h"
#include "tests/views/panels/CaptionDeliverSupport.h"
#include "views/panels/CaptionList.h"
#include "views/panels/CaptionListView.h"
#include "views/panels/CaptionRow.h"
#include "views/panels/CaptionsWorkspace.h"
#include "views/panels/PanelControls.h"
#include "widgets/PillButton.h"
#include "widgets/ThemedLabel.h"

using namespace orv;
using namespace orv::capdeliver;

namespace {

class CaptionsWorkspaceTest : public PanelTest {
protected:
    void click(QWidget* w, QPoint at = {}) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
    }
};

}  // namespace

// Each pass sets the zoom before resizing, and every expected size scales with it. At 1.5 the list
// must be 780 wide, the timeline 360 high, and both gaps 15 pixels, give or take one.
TEST_F(CaptionsWorkspaceTest, LayoutKeepsTheListAndTimelineSizesAtEveryZoom) {
    make(captionProject(captions(5)));
    for (double zoom : {1.0, 1.5}) {
        // A fresh workspace is built for each zoom, so the geometry read at 1.5 comes only from
        // the layout done at that zoom.
        CaptionsWorkspace workspace(*model);
        setChromeZoom(&workspace, zoom);
        workspace.resize(static_cast<int>(1400 * zoom), static_cast<int>(800 * zoom));
        workspace.show();
        // Pending show and layout events must run before any geometry is read, or the sizes
        // checked would be the pre-layout ones.
        QCoreApplication::processEvents();
        EXPECT_EQ(workspace.captionList()->width(), static_cast<int>(520 * zoom));
        EXPECT_EQ(workspace.timeline()->height(), static_cast<int>(240 * zoom));
        // QRect::bottom() is y + height - 1, so one more is subtracted to get the empty pixels
        // between list and timeline. The tolerance of 1 absorbs rounding when the spacing is
        // scaled.
        EXPECT_NEAR(workspace.timeline()->y() - workspace.captionList()->geometry().bottom() - 1, 10 * zoom, 1);
        EXPECT_NEAR(workspace.captionList()->x() - workspace.viewer()->geometry().right() - 1, 10 * zoom, 1);
        EXPECT_GT(workspace.viewer()->width(), workspace.captionList()->width());
    }
}

// With no captions and the playhead at frame 300, the Add button must place its caption under the
// playhead.
TEST_F(CaptionsWorkspaceTest, AnEmptyListShowsItsTextUntilAddMakesACaption) {
    make(captionProject({}, 1000));
    model->setPlayhead(300);
    CaptionList list(*model);
    list.resize(520, 600);
    list.show();
    EXPECT_EQ(list.countLabel()->text(), "0");
    EXPECT_TRUE(list.emptyText()->isVisible());
    EXPECT_TRUE(list.rows()->shownRows().empty());
    EXPECT_EQ(list.transcribeButton()->toolTip(),
              QStringLiteral("Turn the sequence's speech into captions — on this computer, nothing is uploaded"));
    EXPECT_EQ(list.addButton()->toolTip(), QStringLiteral("New caption at the playhead"));

    // The timecodes that follow show a 30-frame second. Frame 300 reads 00:00:10:00, and the new
    // caption runs two seconds, to 00:00:12:00.
    click(list.addButton());
    EXPECT_EQ(list.countLabel()->text(), "1");
    EXPECT_FALSE(list.emptyText()->isVisible());
    ASSERT_EQ(list.rows()->shownRows().size(), 1u);
    CaptionRow* row = list.rows()->shownRows()[0];
    EXPECT_TRUE(row->isCurrent());  // the new caption lies under the playhead
    EXPECT_EQ(row->textField()->toPlainText(), "New caption");
    EXPECT_EQ(row->startButton()->text(), "00:00:10:00");
    EXPECT_EQ(row->endLabel()->text(), "00:00:12:00");
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Add Caption"});
}

// A size of 47.5 checks that the stepper's label drops the fraction rather than rounding it up.
TEST_F(CaptionsWorkspaceTest, LookControlsWriteTheSequenceAndFollowUndo) {
    Project project = captionProject(captions(2));
    project.active().captionStyle.size = 47.5;
    make(project);
    CaptionList list(*model);
    list.resize(520, 600);
    list.show();
    EXPECT_EQ(list.sizeStepper()->label(), "Size 47");
    EXPECT_FALSE(list.burnInToggle()->isOn());
    EXPECT_TRUE(list.boxToggle()->isOn());

    // Burn-in starts off, so this click must turn it on in the sequence's caption style.
    click(list.burnInToggle());
    EXPECT_TRUE(model->project().active().captionStyle.burnIn);
    EXPECT_TRUE(list.burnInToggle()->isOn());
    click(list.boxToggle());
    EXPECT_FALSE(model->project().active().captionStyle.box);

    LabelledStepper* stepper = list.sizeStepper();
    // The up and down areas of the stepper become points within the stepper, so the clicks below
    // land on those areas rather than on the centre.
    const QPoint up = toPixels(stepper, stepper->upRect()).center();
    const QPoint down = toPixels(stepper, stepper->downRect()).center();
    click(stepper, up);
    // One click on the up area adds 2, so 47.5 becomes 49.5, which is labelled 49.
    EXPECT_EQ(model->project().active().captionStyle.size, 49.5);
    EXPECT_EQ(stepper->label(), "Size 49");
    click(stepper, down);
    click(stepper, down);
    // Two clicks on the down area from 49.5 give 45.5, labelled 45.
    EXPECT_EQ(stepper->label(), "Size 45");
    // The three size clicks join into one "Caption Size" step, so three actions leave three steps.
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"Burn-in Captions", "Caption Box", "Caption Size"}));

    // The first undo removes the size step and the second the box step. Burn-in stays on.
    model->undo();
    model->undo();
    EXPECT_EQ(stepper->label(), "Size 47");
    EXPECT_TRUE(list.boxToggle()->isOn());
}

// Caption 1 spans frames 40 to 70 here. Each nudge moves an edge by one frame, and all four nudges
// join into one "Nudge Caption" step.
TEST_F(CaptionsWorkspaceTest, RowControlsNudgeDeleteAndSeek) {
    make(captionProject(captions(4)));
    CaptionList list(*model);
    list.resize(520, 600);
    list.show();
    CaptionRow* row = list.rows()->rowFor(liveCaptions()[1].id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->startEarlierButton()->toolTip(), "Start one frame earlier");
    EXPECT_EQ(row->endLaterButton()->toolTip(), "End one frame later");
    EXPECT_EQ(row->deleteButton()->toolTip(), "Delete caption");

    click(row->startEarlierButton());
    click(row->endLaterButton());
    EXPECT_EQ(liveCaptions()[1].start, 39);
    EXPECT_EQ(liveCaptions()[1].end, 71);
    click(row->startLaterButton());
    click(row->endEarlierButton());
    EXPECT_EQ(liveCaptions()[1].start, 40);
    EXPECT_EQ(liveCaptions()[1].end, 70);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Nudge Caption"});
    // Frame 40 at 30 frames a second is 1 second and 10 frames.
    EXPECT_EQ(row->startButton()->text(), "00:00:01:10");

    // Clicking the start time seeks the playhead to the caption's start, which makes the row
    // current.
    click(row->startButton());
    EXPECT_EQ(model->playhead(), 40);
    EXPECT_TRUE(row->isCurrent());

    // The id is saved before the delete, because the row and its caption are gone afterwards.
    const Uuid id = liveCaptions()[1].id;
    click(row->deleteButton());
    EXPECT_EQ(liveCaptions().size(), 3u);
    EXPECT_EQ(list.rows()->rowFor(id), nullptr);
    EXPECT_EQ(list.countLabel()->text(), "3");
    EXPECT_EQ(undoNames().back(), "Delete Caption");
}

TEST_F(CaptionsWorkspaceTest, ReturnEndsTheEditAndAltReturnBreaksTheLine) {
    make(captionProject(captions(2)));
    CaptionList list(*model);
    list.resize(520, 600);
    list.show();
    // The window is activated so the text field can really take focus offscreen, which the key
    // events below depend on.
    list.activateWindow();
    CaptionRow* row = list.rows()->rowFor(liveCaptions()[0].id);
    row->textField()->setFocus();
    row->textField()->moveCursor(QTextCursor::End);
    QTest::keyClick(row->textField(), Qt::Key_Return, Qt::AltModifier);
    QTest::keyClicks(row->textField(), "two");
    // The typed text reaches the caption before the edit ends, so the model follows each
    // keystroke.
    EXPECT_EQ(liveCaptions()[0].text, "Line 0\ntwo");
    EXPECT_EQ(row->lines(), 2);
    // A plain Return drops focus, ending the edit, and leaves the text as it was.
    QTest::keyClick(row->textField(), Qt::Key_Return);
    EXPECT_FALSE(row->textField()->hasFocus());
    EXPECT_EQ(liveCaptions()[0].text, "Line 0\ntwo");
}
