// The CAPTIONS and DELIVER workspaces in the main view: the registration
// plugs both in and gives the top bar the real export badge; a real export
// started from the DELIVER panel goes from WAITING through a percentage to
// DONE in its row while the badge shows, and the badge goes when it ends;
// captions burnt in on their panel are in an export queued from DELIVER.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "shell/MainView.h"
#include "shell/TopBar.h"
#include "tests/views/panels/CaptionDeliverSupport.h"
#include "engine/delivery/MediaProbe.h"
#include "platform/media/VideoReader.h"
#include "tools/media/ExportCheck.h"
#include "tools/media/Synthetic.h"
#include "views/panels/CaptionList.h"
#include "views/panels/CaptionsDeliverRegistration.h"
#include "views/panels/PanelControls.h"
#include "views/panels/PresetCard.h"
#include "views/panels/RenderQueuePanel.h"
#include "widgets/PillButton.h"

using namespace orv;
using namespace orv::capdeliver;

namespace {

class CaptionsDeliverRegistrationTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        registerCaptionsAndDeliver();
    }
    void TearDown() override {
        view.reset();
        WorkspaceRegistry::clear();
        WorkspaceRegistry::setRenderBadgeFactory({});
        PanelTest::TearDown();
    }
    MainView& showMain() {
        view = std::make_unique<MainView>(*model, RenderQueue::shared());
        view->resize(1400, 880);
        view->show();
        QApplication::processEvents();
        return *view;
    }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }
    std::unique_ptr<MainView> view;
};

// A project whose sequence holds one small synthetic movie with sound, 1 s long.
Project movieProject(const std::filesystem::path& folder) {
    Synthetic::VideoSpec spec;
    spec.width = 64;
    spec.height = 36;
    spec.frames = 30;
    const std::filesystem::path file = Synthetic::movie(spec, folder / "clip.mp4", true);
    const MediaItem item = MediaProbe::probe(file.string());
    Project project = orv::testing::projectWithClip(0, {30, 1});
    project.media.push_back(item);
    OrvSequence& seq = project.active();
    seq.width = 64;
    seq.height = 36;
    Clip clip;
    clip.name = "clip";
    clip.source = ClipSource::media(item.id);
    clip.duration = 30;
    clip.sourceLimit = 30;
    seq.video[0].clips.push_back(clip);
    return project;
}

}  // namespace

TEST_F(CaptionsDeliverRegistrationTest, BothWorkspacesArePluggedIn) {
    EXPECT_TRUE(WorkspaceRegistry::isPlugged(Workspace::captions));
    EXPECT_TRUE(WorkspaceRegistry::isPlugged(Workspace::deliver));
    make();
    MainView& v = showMain();
    const QString gallery = qEnvironmentVariable("ORV_PANELS_GALLERY");  // where to keep grabs to look at
    model->setWorkspace(Workspace::captions);
    EXPECT_NE(dynamic_cast<CaptionsWorkspace*>(v.workspaceView()), nullptr);
    QApplication::processEvents();
    if (!gallery.isEmpty()) v.grab().save(gallery + QStringLiteral("/main-captions.png"));
    model->setWorkspace(Workspace::deliver);
    EXPECT_NE(dynamic_cast<DeliverWorkspace*>(v.workspaceView()), nullptr);
    QApplication::processEvents();
    if (!gallery.isEmpty()) v.grab().save(gallery + QStringLiteral("/main-deliver.png"));
}

TEST_F(CaptionsDeliverRegistrationTest, ARealExportGoesFromWaitingThroughAPercentageToDoneWithTheBadge) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path root = folder.path().toStdString();
    make(movieProject(root));
    MainView& v = showMain();
    model->setWorkspace(Workspace::deliver);
    auto* deliver = dynamic_cast<DeliverWorkspace*>(v.workspaceView());
    ASSERT_NE(deliver, nullptr);

    // "Master — HEVC" (the sequence's own size), then "Add to Render Queue" with the destination the save panel gives.
    RenderQueue& queue = RenderQueue::shared();
    for (PresetCard* card : deliver->presetGrid()->cards())
        if (card->preset().id == "hevc") click(card);
    ASSERT_EQ(deliver->choices().preset.id, "hevc");
    host->savePanelAnswers.push_back(root / "out.mp4");
    click(deliver->addButton());
    ASSERT_EQ(queue.jobs().size(), 1u);
    const RenderJobPtr job = queue.jobs()[0];
    RenderQueuePanel* panel = deliver->queuePanel();
    ASSERT_EQ(panel->rows().size(), 1u);
    JobRow* row = panel->rows()[0];
    EXPECT_EQ(row->pill()->text(), "WAITING");
    EXPECT_EQ(v.topBar()->exportBadge(), nullptr);

    // What the row and the top bar show at each change of the job (the row and the top bar see it first).
    std::vector<QString> pills;
    bool badgeWhileRendering = true;
    const auto note = [&] {
        if (pills.empty() || pills.back() != row->pill()->text()) pills.push_back(row->pill()->text());
        if (job->status().value == RenderJob::Status::Case::rendering) {
            auto* badge = dynamic_cast<RenderBadge*>(v.topBar()->exportBadge());
            badgeWhileRendering = badgeWhileRendering && badge && badge->job() == job;
        }
    };
    QObject::connect(job.get(), &RenderJob::statusChanged, row, note);
    QObject::connect(job.get(), &RenderJob::progressChanged, row, note);

    click(panel->startButton());
    ASSERT_TRUE(waitUntil([&] { return job->status().isFinished() && !queue.running(); }));
    ASSERT_EQ(job->status(), RenderJob::Status::done()) << job->status().message;
    ASSERT_GE(pills.size(), 2u);
    EXPECT_TRUE(pills.front().endsWith('%')) << pills.front().toStdString();
    EXPECT_EQ(pills.back(), "DONE");
    EXPECT_TRUE(badgeWhileRendering);
    EXPECT_EQ(v.topBar()->exportBadge(), nullptr);
    EXPECT_TRUE(row->revealButton()->isVisible());
    EXPECT_NEAR(ExportCheck::inspect(job->url).duration, 1.0, 0.05);
    queue.clearFinished();
}

TEST_F(CaptionsDeliverRegistrationTest, ExportNowPassesTheChoicesAsTheyStandAndStartsTheQueue) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path root = folder.path().toStdString();
    Project project = movieProject(root);
    Caption caption;
    caption.end = 10;
    caption.text = "Hello";
    project.active().captions.push_back(caption);
    make(project);
    MainView& v = showMain();
    model->setWorkspace(Workspace::deliver);
    auto* deliver = dynamic_cast<DeliverWorkspace*>(v.workspaceView());
    ASSERT_NE(deliver, nullptr);

    // Burn-in on, then a sound-only preset: both choices are hidden but still handed on.
    click(deliver->burnToggle());
    for (PresetCard* card : deliver->presetGrid()->cards())
        if (card->preset().id == "wav") click(card);
    EXPECT_FALSE(deliver->shapeRow()->isVisible());

    RenderQueue& queue = RenderQueue::shared();
    click(deliver->exportNowButton());  // the save panel is cancelled: no job
    EXPECT_TRUE(queue.jobs().empty());
    host->savePanelAnswers.push_back(root / "mix.wav");
    click(deliver->exportNowButton());
    ASSERT_EQ(queue.jobs().size(), 1u);
    const RenderJobPtr job = queue.jobs()[0];
    EXPECT_TRUE(queue.running());
    EXPECT_EQ(job->preset.id, "wav");
    EXPECT_EQ(job->burnCaptions, std::optional<bool>(true));
    EXPECT_EQ(job->reframe, std::optional<Reframe>(Reframe::fill));  // the card set the preset's own
    EXPECT_EQ(job->name, "Sequence 1 → Audio only — WAV");
    ASSERT_TRUE(waitUntil([&] { return job->status().isFinished() && !queue.running(); }));
    EXPECT_EQ(job->status(), RenderJob::Status::done()) << job->status().message;
    queue.clearFinished();
}

// Captions ticked "Burn into the picture" in CAPTIONS reach an export queued
// from DELIVER without touching its own box: a frame inside the caption's
// time, read back from the file, shows white text on the green picture. The
// box follows the sequence each time DELIVER is shown and when another
// sequence becomes active.
TEST_F(CaptionsDeliverRegistrationTest, CaptionsBurntInOnTheirPanelAreInTheExport) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path root = folder.path().toStdString();
    Project project = orv::testing::projectWithClip(0, {30, 1});
    OrvSequence& seq = project.active();
    seq.width = 320;
    seq.height = 180;
    Clip green;
    green.source = ClipSource::color(RGBA{0, 0.6, 0, 1});
    green.duration = 10;
    seq.video[0].clips.push_back(green);
    seq.captions = SharedList<Caption>{Caption{Uuid::make(), 0, 10, "WWWWWWWWWWWW"}};
    make(project);
    MainView& v = showMain();

    model->setWorkspace(Workspace::captions);
    auto* captionsView = dynamic_cast<CaptionsWorkspace*>(v.workspaceView());
    ASSERT_NE(captionsView, nullptr);
    click(captionsView->captionList()->burnInToggle());
    ASSERT_TRUE(model->project().active().captionStyle.burnIn);

    model->setWorkspace(Workspace::deliver);
    auto* deliver = dynamic_cast<DeliverWorkspace*>(v.workspaceView());
    ASSERT_NE(deliver, nullptr);
    EXPECT_TRUE(deliver->burnToggle()->isOn());
    for (PresetCard* card : deliver->presetGrid()->cards())
        if (card->preset().id == "hevc") click(card);  // the sequence's own size
    RenderQueue& queue = RenderQueue::shared();
    host->savePanelAnswers.push_back(root / "captioned.mp4");
    click(deliver->exportNowButton());
    ASSERT_EQ(queue.jobs().size(), 1u);
    const RenderJobPtr job = queue.jobs()[0];
    EXPECT_EQ(job->burnCaptions, std::optional<bool>(true));
    ASSERT_TRUE(waitUntil([&] { return job->status().isFinished() && !queue.running(); }));
    ASSERT_EQ(job->status(), RenderJob::Status::done()) << job->status().message;
    queue.clearFinished();

    media::VideoReader reader(job->url.string());
    const std::optional<media::VideoFrame> frame = reader.frameAt(media::MediaTime(5, 30));
    ASSERT_TRUE(frame);
    const media::PixelBuffer& picture = frame->buffer;
    int white = 0;
    for (int y = picture.height / 2; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.row(y)[4 * x] > 180 && picture.row(y)[4 * x + 2] > 180) ++white;
    EXPECT_GT(white, 20) << "no caption in the exported frame";

    // The user may still turn it off; when another sequence becomes active, the box takes that one's setting.
    const Uuid first = model->project().active().id;
    click(deliver->burnToggle());
    EXPECT_FALSE(deliver->choices().burn);
    model->newSequence("Second", 320, 180, {30, 1});
    EXPECT_FALSE(deliver->burnToggle()->isOn());
    model->openSequence(first);
    EXPECT_TRUE(deliver->burnToggle()->isOn());
}
