/*
 * Drives the main window over the controller that make or makeBuilt set up and a render queue
 * whose export reports 42% and then blocks until `released` is set. Each test builds its model
 * first and then calls show, which makes the queue and the view over that model, shows the view
 * and pumps events once. Tests then change the model, click top-bar widgets or advance the
 * fixture's scheduler, and read back the view's widgets and the calls the host recorded. TearDown
 * frees any blocked export before the view and queue go, and empties the workspace registry so one
 * test's plugs never reach the next.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "QtPrinters.h"
#include "chromekit/ChromeZoom.h"
#include "engine/delivery/RenderQueue.h"
#include "shell/BusyBar.h"
#include "shell/MainView.h"
#include "shell/TopBar.h"
#include "shell/Workspaces.h"
#include "tests/shell/ShellTestSupport.h"
#include "widgets/OrbButton.h"
#include "widgets/TAAnodizedPill.h"

namespace orv {
namespace {

class MainViewTest : public shelltest::ShellTest {
protected:
    // The export callback reports 0.42 and then waits under exportLock until released is true, so
    // a started job stays in the rendering state until a test or TearDown frees it. The predicate
    // form of wait also returns at once if the release came before the wait began.
    MainView& show(QSize size = {1400, 880}) {
        queue = std::make_unique<RenderQueue>([this](const RenderJob&, const Exporter::Progress& progress) {
            progress(0.42);
            std::unique_lock lock(exportLock);
            exportRelease.wait(lock, [this] { return released; });
        });
        // The view is built over *queue, so the queue must outlive it; TearDown keeps that order.
        view = std::make_unique<MainView>(*model, *queue);
        view->resize(size);
        view->show();
        // One event pass lets layout and the first show finish before tests read geometry or
        // visibility.
        QApplication::processEvents();
        return *view;
    }
    void TearDown() override {
        {
            // Setting released under the lock and then notifying wakes any export blocked in
            // show's callback, which would otherwise never return.
            std::lock_guard lock(exportLock);
            released = true;
        }
        exportRelease.notify_all();
        // The view goes before the queue it was built over.
        view.reset();
        queue.reset();
        // Plugs made by the plugging tests live in a registry, not in the view, so they are
        // cleared here.
        WorkspaceRegistry::clear();
        ShellTest::TearDown();
    }

    std::unique_ptr<RenderQueue> queue;
    std::unique_ptr<MainView> view;
    std::mutex exportLock;
    std::condition_variable exportRelease;
    // Guarded by exportLock and never reset within a test, so once set, every later export in that
    // test returns straight after its progress report.
    bool released = false;
};

TEST_F(MainViewTest, TopBarShowsTheProjectAndItsUnsavedMark) {
    Project p = orv::testing::projectWithClip();
    p.name = "Harbour <i>Film</i>";
    // Markup in the name is expected back verbatim, not rendered.
    make(p);
    MainView& v = show();
    EXPECT_EQ(v.topBar()->wordmark()->projectLine(), QStringLiteral("Harbour <i>Film</i>"));
    // The line is read straight after each change with no event pass, so the dirty mark " •" must
    // appear and go synchronously.
    model->setDirty(true);
    EXPECT_EQ(v.topBar()->wordmark()->projectLine(), QStringLiteral("Harbour <i>Film</i> •"));
    model->setDirty(false);
    EXPECT_EQ(v.topBar()->wordmark()->projectLine(), QStringLiteral("Harbour <i>Film</i>"));

    QStringList tips;
    // Each tab is reduced to "tooltip:text" so order, tooltips and labels are compared in one
    // list.
    for (WorkspaceTab* tab : v.topBar()->tabs()) tips << tab->toolTip() + u':' + tab->text();
    EXPECT_EQ(tips, (QStringList{"Edit workspace:EDIT", "Color workspace:COLOR", "Audio workspace:AUDIO",
                                 "Captions workspace:CAPTIONS", "Deliver workspace:DELIVER"}));
    EXPECT_EQ(v.topBar()->helpButton()->help(), QStringLiteral("TAVO Orvanel Help (Ctrl+?)"));
    EXPECT_TRUE(v.topBar()->tabs()[0]->selected());

    // The maker's link goes through the controller's host.
    Wordmark* mark = v.topBar()->wordmark();
    // Clicking the centre of the link's rectangle must reach the host, which records the address
    // instead of opening it.
    const QPointF link = mark->linkRect().center();
    QTest::mouseClick(mark, Qt::LeftButton, {}, link.toPoint());
    EXPECT_EQ(host->webAddresses, std::vector<std::string>{"https://tavo.online"});
}

TEST_F(MainViewTest, TabsSwitchTheWorkspaceAndColorRefreshesTheScopes) {
    makeBuilt();  // a build without pictures: a scope refresh finds no frame and retries
    MainView& v = show();
    QTest::mouseClick(v.topBar()->tabs()[2], Qt::LeftButton);
    EXPECT_EQ(model->workspace(), Workspace::audio);
    EXPECT_EQ(v.shownWorkspace(), Workspace::audio);
    EXPECT_TRUE(v.topBar()->tabs()[2]->selected());
    EXPECT_FALSE(v.topBar()->tabs()[0]->selected());

    // Choosing COLOR elsewhere asks for no refresh; the tab does, 0.2 s later.
    model->setWorkspace(Workspace::color);
    // One full second after choosing COLOR through the model still shows no retry, so that route
    // schedules no refresh at all.
    scheduler->advance(1.0);
    EXPECT_EQ(model->scopeRetries(), 0);
    QTest::mouseClick(v.topBar()->tabs()[1], Qt::LeftButton);
    EXPECT_EQ(model->workspace(), Workspace::color);
    // At 0.19 s after the tab click the 0.2 s refresh has not yet run.
    scheduler->advance(0.19);
    EXPECT_EQ(model->scopeRetries(), 0);
    // 0.19 + 0.5 = 0.69 s covers the refresh at 0.2 s and its retry at 0.5 s, which finds no frame
    // and counts one retry.
    scheduler->advance(0.5);  // the refresh at 0.2 s, its retry 0.3 s after
    EXPECT_EQ(model->scopeRetries(), 1);
}

TEST_F(MainViewTest, AWorkspaceIsPluggedInByOneCall) {
    make();
    QWidget* made = nullptr;
    // The factory must receive the controller the view was built over.
    WorkspaceRegistry::plug(Workspace::captions, [&](EditorModel& m) {
        EXPECT_EQ(&m, model.get());
        made = new QLabel(QStringLiteral("captions"));
        return made;
    });
    MainView& v = show();
    EXPECT_NE(qobject_cast<EditWorkspace*>(v.workspaceView()), nullptr);
    model->setWorkspace(Workspace::captions);
    // Switching the model's workspace swaps the shown widget with no event pass, and the plugged
    // factory's widget is used as is.
    EXPECT_EQ(v.workspaceView(), made);
    model->setWorkspace(Workspace::deliver);
    EXPECT_NE(qobject_cast<StandInPanel*>(v.workspaceView()), nullptr);
    EXPECT_EQ(qobject_cast<StandInPanel*>(v.workspaceView())->title(), QStringLiteral("DELIVER"));
}

TEST_F(MainViewTest, AnEditPanelIsPluggedInByOneCallAndTheOthersStandIn) {
    make();
    QWidget* made = nullptr;
    WorkspaceRegistry::plugPanel(EditPanel::timeline, [&](EditorModel& m) {
        EXPECT_EQ(&m, model.get());
        made = new QLabel(QStringLiteral("timeline"));
        return made;
    });
    EXPECT_TRUE(WorkspaceRegistry::isPlugged(EditPanel::timeline));
    // Plugging one edit panel does not count as plugging the edit workspace itself.
    EXPECT_FALSE(WorkspaceRegistry::isPlugged(Workspace::edit));
    MainView& v = show();
    auto* edit = qobject_cast<EditWorkspace*>(v.workspaceView());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->timeline(), made);
    for (QWidget* standIn : {edit->mediaBin(), edit->sourceViewer(), edit->programViewer(), edit->inspector()})
        EXPECT_NE(qobject_cast<StandInPanel*>(standIn), nullptr);
    EXPECT_EQ(qobject_cast<StandInPanel*>(edit->inspector())->title(), QStringLiteral("Inspector"));
}

TEST_F(MainViewTest, EditLayoutKeepsItsWidthsAtEveryZoom) {
    make();
    for (const double zoom : {1.0, 1.5}) {
        SCOPED_TRACE(zoom);
        auto holder = std::make_unique<QWidget>();
        // The zoom is set on the holder before the workspace is made as its child; at 1.5 the
        // holder becomes 2064×1200.
        setChromeZoom(holder.get(), zoom);
        auto* edit = new EditWorkspace(*model, holder.get());
        holder->resize(static_cast<int>(1376 * zoom), static_cast<int>(800 * zoom));
        edit->resize(holder->size());
        holder->show();
        QApplication::processEvents();
        // Worked at 1.5: bin 435, inspector 495, timeline at least 450, gap 15; static_cast
        // truncates, so both sides round the same way.
        EXPECT_EQ(edit->mediaBin()->width(), static_cast<int>(290 * zoom));
        EXPECT_EQ(edit->inspector()->width(), static_cast<int>(330 * zoom));
        EXPECT_GE(edit->timeline()->height(), static_cast<int>(300 * zoom));
        EXPECT_NEAR(edit->sourceViewer()->width(), edit->programViewer()->width(), 1);
        // geometry().right() is x + width − 1, so subtracting it and 1 more gives the empty pixels
        // between bin and source viewer.
        EXPECT_EQ(edit->sourceViewer()->x() - edit->mediaBin()->geometry().right() - 1, static_cast<int>(10 * zoom));
    }
}

TEST_F(MainViewTest, BusyBarFollowsTheBusyTextAndStaysAcrossWorkspaces) {
    make();
    MainView& v = show();
    EXPECT_FALSE(v.busyBar()->isVisible());
    model->setBusy(std::string("Listening for the beat…"));
    EXPECT_TRUE(v.busyBar()->isVisible());
    EXPECT_EQ(v.busyBar()->text(), QStringLiteral("Listening for the beat…"));
    EXPECT_FALSE(v.busyBar()->showsProgressBar());
    const QRect bar = v.busyBar()->geometry();
    // bottom() + 1 is the bar's lower edge, which must sit 18 px above the view's bottom.
    EXPECT_EQ(bar.bottom() + 1, v.height() - 18);
    EXPECT_NEAR(bar.center().x(), v.width() / 2, 1);
    model->setBusyProgress(0.5);
    EXPECT_TRUE(v.busyBar()->showsProgressBar());
    // Adding progress widens the bar, compared against the width captured before.
    EXPECT_GT(v.busyBar()->width(), bar.width());
    model->setWorkspace(Workspace::audio);
    EXPECT_TRUE(v.busyBar()->isVisible());
    model->setBusy(std::nullopt);
    EXPECT_FALSE(v.busyBar()->isVisible());
}

TEST_F(MainViewTest, AlertsGoThroughTheHostOnceAndAreCleared) {
    make();
    show();
    model->raiseAlert("Could not save", "The disk is full.");
    // The alert is posted for a later event pass, so nothing reaches the host synchronously.
    EXPECT_TRUE(host->alertsShown.empty());  // not inside the action that raised it
    QApplication::processEvents();
    ASSERT_EQ(host->alertsShown.size(), 1u);
    EXPECT_EQ(host->alertsShown[0].title, "Could not save");
    EXPECT_EQ(host->alertsShown[0].message, "The disk is full.");
    // Once shown, the model's alert is cleared, so the next event pass must not show it again.
    EXPECT_EQ(model->alert(), std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(host->alertsShown.size(), 1u);
}

TEST_F(MainViewTest, TheExportBadgeShowsWhileAJobRenders) {
    make();
    MainView& v = show();
    EXPECT_EQ(v.topBar()->exportBadge(), nullptr);
    auto job = std::make_shared<RenderJob>("Sequence 1 → YouTube 1080p", ExportPreset::all()[0],
                                           std::filesystem::path(folder.filePath("out.mp4").toStdString()),
                                           model->project(), model->seq());
    queue->append(job);
    // Appending only queues the job; the badge appears once start makes it render.
    EXPECT_EQ(v.topBar()->exportBadge(), nullptr);  // waiting is not rendering
    queue->start();
    // QTRY polls with event passes because the badge and its percentage arrive only after the
    // queue starts the export and it reports progress.
    QTRY_VERIFY(v.topBar()->exportBadge() != nullptr);
    auto* pill = qobject_cast<TAAnodizedPill*>(v.topBar()->exportBadge());
    ASSERT_NE(pill, nullptr);
    QTRY_COMPARE(pill->text(), QStringLiteral("EXPORTING 42%"));
    EXPECT_EQ(pill->toolTip(), QStringLiteral("Sequence 1 → YouTube 1080p"));
    // Clicking the badge takes the user to the deliver workspace.
    QTest::mouseClick(v.topBar()->exportBadge(), Qt::LeftButton);
    EXPECT_EQ(model->workspace(), Workspace::deliver);
    {
        std::lock_guard lock(exportLock);
        released = true;
    }
    exportRelease.notify_all();
    // After the release the blocked export returns; the queue then stops running and the badge
    // must be removed.
    QTRY_VERIFY(!queue->running());
    EXPECT_EQ(v.topBar()->exportBadge(), nullptr);
}

}  // namespace
}  // namespace orv
