// The application's scheduler on the Qt main loop: delayed work, repeating
// timers, cancelling by dropping the handle (also from inside its own tick),
// and work posted from another thread. And the application's end: work a
// worker posts once the loop has ended never hangs the destruction of the
// application object (each case runs in a process of its own, which is
// killed when it does not end).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/EditorScheduler.h"
#include "engine/AudioCache.h"
#include "engine/MainThread.h"
#include "engine/delivery/ThumbCache.h"
#include "model/AppFolders.h"
#include "tests/RunAlone.h"
#include "tests/editor/EditorTestSupport.h"
#include "tools/media/Synthetic.h"

using namespace orv;

namespace {

// Turns the main loop until `done` holds; false after 20 s (a hang guard).
template <class Predicate>
bool pumpUntil(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(QtScheduler, RunsDelayedWorkInTimeOrderAndNeverCancelledWork) {
    orv::testing::ensureApplication();
    QtScheduler scheduler;
    std::vector<int> ran;
    EditorTimer cancelled = scheduler.singleShot(0.01, [&] { ran.push_back(0); });
    EditorTimer kept = scheduler.singleShot(0.02, [&] { ran.push_back(2); });
    scheduler.after(0.015, [&] { ran.push_back(1); });
    cancelled.reset();
    ASSERT_TRUE(pumpUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(QtScheduler, RepeatsUntilTheHandleGoesEvenFromItsOwnTick) {
    orv::testing::ensureApplication();
    QtScheduler scheduler;
    int ticks = 0;
    EditorTimer timer;
    timer = scheduler.repeating(0.001, [&] {
        if (++ticks == 3) timer.reset();
    });
    bool later = false;
    scheduler.after(0.05, [&] { later = true; });
    ASSERT_TRUE(pumpUntil([&] { return later; }));
    EXPECT_EQ(ticks, 3);
}

TEST(QtScheduler, RunsWorkPostedFromAnotherThreadOnTheMainThread) {
    orv::testing::ensureApplication();
    QtScheduler scheduler;
    std::thread::id ranOn;
    std::thread poster([&] { scheduler.post([&] { ranOn = std::this_thread::get_id(); }); });
    poster.join();
    ASSERT_TRUE(pumpUntil([&] { return ranOn != std::thread::id(); }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    const Date now = scheduler.now();
    EXPECT_GT(now.secondsSince2001, 700'000'000);  // after 2023
}

// ---- The application's end ---------------------------------------------------
// The parent runs each DISABLED_ case of QtSchedulerEnd in a fresh process of
// this program (a process has one application object, and the case destroys
// it) and fails the case when that process has not ended within the limit.

constexpr int childSeconds = 60;

TEST(QtScheduler, TheApplicationObjectEndsWhateverWorkersPostedAfterTheLoopEnded) {
    for (const char* test : {"QtSchedulerEnd.DISABLED_ThumbnailReplyOutlivesTheController",
                             "QtSchedulerEnd.DISABLED_DroppedWorkEndsOutsideQtsLock"})
        EXPECT_EQ(orv::testing::runTestAlone(test, childSeconds), 0)
            << test << ": -1 is a hang (killed after " << childSeconds << " s)";
}

// A fresh application whose event loop has run and ended, as at the end of the editor.
std::unique_ptr<QGuiApplication> applicationAfterItsLoop() {
    std::unique_ptr<QGuiApplication> app(orv::testing::makeTestApplication<QGuiApplication>("editor_tests"));
    if (app) {
        QTimer::singleShot(0, app.get(), &QCoreApplication::quit);
        app->exec();
    }
    return app;
}

// The field hang: a finished thumbnail job posts its callback, which holds
// the controller's way back, to the application object after the loop has
// ended; then the peaks job posts a redraw to the scheduler. The controller
// goes, then the application object, which destroys the undelivered
// callback while holding Qt's posted-event lock. Had the callback kept the
// scheduler alive, the scheduler would end right there, deleting its QObject
// that has the redraw queued, which takes that lock again.
TEST(QtSchedulerEnd, DISABLED_ThumbnailReplyOutlivesTheController) {
    std::unique_ptr<QGuiApplication> app = applicationAfterItsLoop();
    ASSERT_TRUE(app);
    QTemporaryDir folder;
    AppFolders::baseOverride() = folder.filePath(QStringLiteral("Support")).toStdString();
    const auto movieItem = [&folder](const char* name) {
        Synthetic::VideoSpec spec;
        spec.width = 64;
        spec.height = 36;
        spec.frames = 15;
        MediaItem item;
        item.name = name;
        item.path = Synthetic::movie(spec, folder.filePath(QString::fromUtf8(name)).toStdString(), true).string();
        item.kind = MediaKind::video;
        item.duration = 0.5;
        item.width = 64;
        item.height = 36;
        item.hasVideo = item.hasAudio = true;
        return item;
    };
    const MediaItem item = movieItem("clip.mp4"), after = movieItem("after.mp4");

    auto jobs = std::make_shared<orv::testing::ManualWorkQueue>();
    EditorServices services;
    services.jobQueue = jobs;
    services.playerOptions.silent = true;
    auto model = std::make_unique<EditorModel>(EditorModel::defaultProject(), services);
    model->requestThumbs(item);
    // The worker makes one job at a time: once the next job's poster is
    // there, the first job has posted its callback and let go of its own copy.
    ThumbCache::shared().request(after, {});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ThumbCache::shared().thumb(after.id) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(ThumbCache::shared().thumb(after.id));
    // The peaks job runs on a worker and posts its redraw to the scheduler.
    ASSERT_EQ(jobs->size(), 1U);
    std::thread([&jobs] { jobs->runAll(); }).join();
    ASSERT_TRUE(AudioCache::shared().cachedPeaks(item.path));

    model.reset();
    app.reset();
    AppFolders::baseOverride().reset();
}

// The application's end drops what is still posted: destroyed after Qt has
// released its posted-event lock, so dropped work that is the last owner of
// a QObject with calls of its own queued behind it ends. Left for the
// application object's destructor, the same work hangs.
TEST(QtSchedulerEnd, DISABLED_DroppedWorkEndsOutsideQtsLock) {
    std::unique_ptr<QGuiApplication> app = applicationAfterItsLoop();
    ASSERT_TRUE(app);
    auto owned = std::make_shared<QObject>();
    QObject* const target = owned.get();
    std::thread([keep = std::move(owned)]() mutable { postToMainThread([keep = std::move(keep)] {}); }).join();
    QMetaObject::invokeMethod(target, [] {}, Qt::QueuedConnection);
    dropEveryPostedEvent();
    app.reset();
}

}  // namespace
