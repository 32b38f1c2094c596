// The DELIVER workspace offscreen: cards, the reframe row and the burn-in
// box as the user sees them; the queue's buttons; and job rows through every
// status on a render queue whose exports the test steers.
#include <gtest/gtest.h>

#include "chromekit/ChromeZoom.h"
#include "tests/views/panels/CaptionDeliverSupport.h"
#include "views/panels/DeliverWorkspace.h"
#include "views/panels/JobRow.h"
#include "views/panels/PanelControls.h"
#include "views/panels/PresetCard.h"
#include "views/panels/RenderQueuePanel.h"
#include "widgets/PanelTitle.h"
#include "widgets/PillButton.h"

using namespace orv;
using namespace orv::capdeliver;

namespace {

// Each test gets a fresh SteeredQueue, so export progress, release and failure are set per test
// and never carry over.
class DeliverWorkspaceTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        steered = std::make_unique<SteeredQueue>();
    }
    // The workspace holds a reference to the queue, so it is destroyed first; only then go the
    // queue and the base fixture.
    void TearDown() override {
        workspace.reset();
        steered.reset();
        PanelTest::TearDown();
    }
    RenderQueue& queue() { return *steered->queue; }

    // Builds the model from the project and the workspace over it and the steered queue. The
    // 1400×800 size leaves room for the 470-wide queue panel beside the cards, and processEvents
    // lets layout and visibility settle before any check.
    DeliverWorkspace& show(Project project) {
        make(std::move(project));
        workspace = std::make_unique<DeliverWorkspace>(*model, queue());
        workspace->resize(1400, 800);
        workspace->show();
        QCoreApplication::processEvents();
        return *workspace;
    }
    // Returns nullptr when no card carries that id.
    PresetCard* card(const char* id) {
        for (PresetCard* c : workspace->presetGrid()->cards())
            if (c->preset().id == id) return c;
        return nullptr;
    }
    // Clicks through real mouse events at the centre, so a disabled widget ignores the click, as
    // the burn-in test relies on.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }
    // Waits both for a final status and for the queue to stop, so later checks see an idle queue,
    // with Start back to its label.
    bool finished(const RenderJob& job) {
        return waitUntil([&] { return job.status().isFinished() && !queue().running(); });
    }

    std::unique_ptr<SteeredQueue> steered;
    std::unique_ptr<DeliverWorkspace> workspace;
};

}  // namespace

// captionProject({}, 300) gives no captions and 300 frames, hence the 10-second line and the
// disabled burn-in box.
TEST_F(DeliverWorkspaceTest, OpensOnYouTube1080pWithTheSameShapeText) {
    DeliverWorkspace& w = show(captionProject({}, 300));
    EXPECT_EQ(w.title()->text(), QStringLiteral("Deliver — Sequence 1"));
    EXPECT_EQ(w.sequenceLine()->text(), QStringLiteral("1920×1080 · 30 fps · 00:00:10:00 long"));
    ASSERT_EQ(w.presetGrid()->cards().size(), 8u);
    EXPECT_TRUE(card("yt1080")->isChosen());
    for (PresetCard* c : w.presetGrid()->cards())
        if (c->preset().id != "yt1080") EXPECT_FALSE(c->isChosen());
    EXPECT_TRUE(w.sameShapeText()->isVisible());
    EXPECT_FALSE(w.reframePicker()->isVisible());
    EXPECT_EQ(w.choices().reframe, Reframe::fill);
    EXPECT_FALSE(w.burnToggle()->isOn());
    EXPECT_FALSE(w.burnToggle()->isEnabled());  // no captions
    EXPECT_EQ(w.addButton()->toolTip(), QStringLiteral("Choose where to save, then queue it"));
    EXPECT_EQ(w.exportNowButton()->toolTip(), QStringLiteral("Choose where to save and start right away"));
    EXPECT_TRUE(w.exportNowButton()->prominent());
    EXPECT_FALSE(w.addButton()->prominent());
    EXPECT_EQ(w.queuePanel()->width(), 470);
    EXPECT_TRUE(w.queuePanel()->emptyText()->isVisible());
}

// Through the widgets, each card click does what choose() does: vertical brings the picker showing
// Fill, wav hides the whole shape row but keeps burn on, and yt4k restores the same-shape text
// with fit.
TEST_F(DeliverWorkspaceTest, CardsDecideTheReframeRow) {
    DeliverWorkspace& w = show(captionProject(captions(2), 300));
    click(card("vertical"));
    EXPECT_TRUE(card("vertical")->isChosen());
    EXPECT_FALSE(card("yt1080")->isChosen());
    EXPECT_TRUE(w.reframePicker()->isVisible());
    EXPECT_FALSE(w.sameShapeText()->isVisible());
    EXPECT_EQ(w.reframePicker()->shownTitle(), QStringLiteral("Fill (crop to fill)"));

    w.reframePicker()->choose(QStringLiteral("Fit (blurred background)"));
    EXPECT_EQ(w.choices().reframe, Reframe::fitBlur);
    EXPECT_EQ(w.reframePicker()->shownTitle(), QStringLiteral("Fit (blurred background)"));

    click(w.burnToggle());  // enabled: the sequence has captions
    EXPECT_TRUE(w.choices().burn);

    click(card("wav"));
    EXPECT_FALSE(w.shapeRow()->isVisible());
    EXPECT_EQ(card("wav")->symbol(), "waveform");
    EXPECT_TRUE(w.choices().burn);  // kept though hidden

    click(card("yt4k"));
    EXPECT_TRUE(w.sameShapeText()->isVisible());
    EXPECT_EQ(w.choices().reframe, Reframe::fit);
}

// Removing the last caption through an undoable edit disables the box without clearing its value.
TEST_F(DeliverWorkspaceTest, BurnInKeepsItsValueWhileDisabled) {
    DeliverWorkspace& w = show(captionProject(captions(1), 300));
    click(w.burnToggle());
    EXPECT_TRUE(w.burnToggle()->isOn());
    model->editSeq("Delete Caption", false, true, [](OrvSequence& s) { s.captions.clear(); });
    EXPECT_FALSE(w.burnToggle()->isEnabled());
    EXPECT_TRUE(w.burnToggle()->isOn());
    click(w.burnToggle());  // a disabled box takes no clicks
    EXPECT_TRUE(w.choices().burn);
}

// The steered export stops at a progress reading 42% until release is set, so the rendering row
// can be checked mid-export.
TEST_F(DeliverWorkspaceTest, JobRowsFollowTheirJobsThroughEveryStatus) {
    Project project = captionProject({}, 300);
    DeliverWorkspace& w = show(project);
    RenderQueuePanel* panel = w.queuePanel();
    const RenderJobPtr first = makeJob(project, "first.mp4");
    const RenderJobPtr second = makeJob(project, "second.mp4");
    const RenderJobPtr third = makeJob(project, "third.mp4");
    queue().append(first);
    queue().append(second);
    queue().append(third);
    ASSERT_EQ(panel->rows().size(), 3u);
    EXPECT_FALSE(panel->emptyText()->isVisible());
    JobRow* row = panel->rows()[0];
    EXPECT_EQ(row->pill()->text(), "WAITING");
    EXPECT_EQ(row->nameText()->text(), QStringLiteral("Sequence 1 → YouTube 1080p"));
    EXPECT_EQ(row->fileText()->text(), "first.mp4");
    EXPECT_TRUE(row->cancelButton()->isVisible());
    EXPECT_FALSE(row->revealButton()->isVisible());

    // Cancelling a waiting job: at once, and the queue never starts it.
    click(panel->rows()[1]->cancelButton());
    EXPECT_EQ(panel->rows()[1]->pill()->text(), "CANCELLED");
    EXPECT_FALSE(panel->rows()[1]->cancelButton()->isVisible());

    click(panel->startButton());
    EXPECT_EQ(panel->startButton()->text(), QStringLiteral("Rendering…"));
    EXPECT_FALSE(panel->startButton()->prominent());
    ASSERT_TRUE(waitUntil([&] { return first->progress() > 0.4; }));
    EXPECT_EQ(row->pill()->text(), "42%");
    EXPECT_EQ(row->progressBar()->value(), first->progress());
    // A second Start while rendering leaves every status as it was.
    click(panel->startButton());  // while running: nothing
    EXPECT_EQ(second->status(), RenderJob::Status::cancelled());
    EXPECT_EQ(third->status(), RenderJob::Status::waiting());

    // Once released, the exports run to the end; waiting on the third, the last to run, means
    // every job has finished.
    steered->release = true;
    ASSERT_TRUE(finished(*third));
    EXPECT_EQ(row->pill()->text(), "DONE");
    EXPECT_TRUE(row->revealButton()->isVisible());
    EXPECT_FALSE(row->cancelButton()->isVisible());
    EXPECT_EQ(row->revealButton()->text(), QStringLiteral("Show in file manager"));
    click(row->revealButton());
    EXPECT_EQ(host->revealed, std::vector<std::filesystem::path>{"/tmp/first.mp4"});
    EXPECT_EQ(panel->startButton()->text(), QStringLiteral("Start"));

    // With all jobs finished (done or cancelled), Clear empties both the queue and the panel,
    // bringing back the empty text.
    click(panel->clearButton());
    EXPECT_TRUE(panel->rows().empty());
    EXPECT_TRUE(queue().jobs().empty());
    EXPECT_TRUE(panel->emptyText()->isVisible());
}

// Cancel on a rendering job only sets a request; the row changes once the queue reports the job
// cancelled, after which the next job runs and is made to fail.
TEST_F(DeliverWorkspaceTest, CancellingTheRenderingJobWaitsForTheQueue) {
    Project project = captionProject({}, 300);
    DeliverWorkspace& w = show(project);
    const RenderJobPtr job = makeJob(project, "one.mp4");
    const RenderJobPtr later = makeJob(project, "two.mp4");
    queue().append(job);
    queue().append(later);
    steered->fail = false;
    queue().start();
    ASSERT_TRUE(waitUntil([&] { return job->progress() > 0.4; }));
    JobRow* row = w.queuePanel()->rows()[0];
    click(row->cancelButton());
    EXPECT_TRUE(job->cancelRequested());
    // Until the queue reports it, the row still shows the percentage and Cancel.
    if (job->status().value == RenderJob::Status::Case::rendering) {
        EXPECT_EQ(row->pill()->text(), "42%");
        EXPECT_TRUE(row->cancelButton()->isVisible());
    }
    ASSERT_TRUE(waitUntil([&] { return job->status().isFinished(); }));
    EXPECT_EQ(row->pill()->text(), "CANCELLED");
    // From here the steered export fails, giving the second job the failure message shown in its
    // row.
    steered->fail = true;
    steered->release = true;
    ASSERT_TRUE(finished(*later));
    JobRow* failed = w.queuePanel()->rows()[1];
    EXPECT_EQ(failed->pill()->text(), "FAILED");
    EXPECT_TRUE(failed->failureText()->isVisible());
    EXPECT_EQ(failed->failureText()->text(), QStringLiteral("The export failed: the disk is full"));
    EXPECT_FALSE(failed->cancelButton()->isVisible());
    EXPECT_FALSE(failed->revealButton()->isVisible());
}

TEST_F(DeliverWorkspaceTest, TheBadgeReadsTheTruncatedPercentage) {
    Project project = captionProject({}, 300);
    show(project);
    const RenderJobPtr job = makeJob(project, "badge.mp4");
    queue().append(job);
    steered->progress = 0.999;
    RenderBadge badge(job);
    EXPECT_EQ(badge.text(), QStringLiteral("EXPORTING 0%"));
    EXPECT_EQ(badge.toolTip(), QStringLiteral("Sequence 1 → YouTube 1080p"));
    queue().start();
    ASSERT_TRUE(waitUntil([&] { return job->progress() > 0.9; }));
    EXPECT_EQ(badge.text(), QStringLiteral("EXPORTING 99%"));
}
