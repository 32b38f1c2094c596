// The application's end (OrvanelApp::end) with a real window and the
// process's real workers. Each worker is asked for new work at the moment the
// end drops what is posted (an object waiting for a deferred delete goes
// first in that drop): by then the session must be gone and every worker
// must have stopped, or what it makes would be posted after the drop and left
// for the application object's destructor. Afterwards nothing posted is left,
// and the application object ends. The end stops the shared workers for good,
// so the case runs in a fresh process of this program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "editor/MediaWatch.h"
#include "engine/AudioCache.h"
#include "engine/MainThread.h"
#include "engine/delivery/ExportPreset.h"
#include "engine/delivery/RenderQueue.h"
#include "engine/delivery/ThumbCache.h"
#include "model/AppFolders.h"
#include "shell/MainWindow.h"
#include "shell/OrvanelApp.h"
#include "tests/RunAlone.h"
#include "tests/TestApplication.h"
#include "tests/editor/FakeEditorHost.h"
#include "tests/shell/EndToEndSupport.h"
#include "widgets/TAVOSettings.h"

namespace orv {

// Queues a job of the test's own behind everything queued so far, to know
// when the jobs before it have ended.
struct ThumbCacheTesting {
    static void enqueue(std::function<void()> job) { ThumbCache::shared().enqueue(std::move(job)); }
};

namespace {

constexpr auto hangLimit = std::chrono::seconds(30);

// What the workers did when asked for new work; each asking waits until
// the worker has finished what it took, so a worker still running is seen.
struct Asked {
    bool happened = false;
    bool windowGone = false;
    bool thumbnailMade = false;
    bool exportStarted = false;
    bool peaksDecoded = false;
};

bool thumbnailMade(const MediaItem& item) {
    ThumbCache::shared().request(item, [] {});
    // Ends once its job has run, or at once when a stopped cache drops it.
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> jobsBefore = ended->get_future();
    std::shared_ptr<void> token(nullptr, [ended](void*) { ended->set_value(); });
    ThumbCacheTesting::enqueue([token] {});
    token.reset();
    jobsBefore.wait_for(hangLimit);
    return ThumbCache::shared().thumb(item.id).has_value();
}

bool exportStarted() {
    Project project = Project::makeNew();
    auto job = std::make_shared<RenderJob>("Asked at the end", *ExportPreset::withID("yt1080"),
                                           AppFolders::support() / "asked.mp4", project, project.active());
    RenderQueue::shared().append(job);
    RenderQueue::shared().start();
    return job->status().value != RenderJob::Status::Case::waiting;
}

bool peaksDecoded(const MediaItem& item) {
    MediaWatch watch;
    watch.peaks(item);
    watch.waitForJobs();
    return AudioCache::shared().cachedPeaks(item.path) != nullptr;
}

// Counts every event the application delivers.
class EventCount final : public QObject {
public:
    int events = 0;
    bool eventFilter(QObject*, QEvent*) override {
        ++events;
        return false;
    }
};

// Run alone by ApplicationEnd.StopsEveryWorkerBeforeDroppingWhatIsPostedAndEndsTheProcess.
TEST(ApplicationEndAlone, DISABLED_EndsAFreshApplication) {
    std::unique_ptr<QApplication> app(testing::makeTestApplication<QApplication>("shell_tests"));
    ASSERT_TRUE(app);
    OrvanelApp::applyLook(*app);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    AppFolders::baseOverride() = folder.filePath(QStringLiteral("Support")).toStdString();
    TAVOSettings::shared().setStore(
        std::make_unique<QSettings>(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
    const MediaItem item = endtoend::smallMovie(folder.filePath(QStringLiteral("clip.mp4")).toStdString());

    EditorServices services;
    services.host = std::make_shared<testing::FakeEditorHost>();
    services.playerOptions.silent = true;
    std::unique_ptr<OrvanelApp::Session> session = OrvanelApp::start(LaunchPlan{}, services);
    const QPointer<MainWindow> window = session->window.get();
    QTimer::singleShot(50, app.get(), &QCoreApplication::quit);
    app->exec();  // launching finishes; then the loop has ended, as when the window closed

    // Work a worker posted after the loop ended.
    auto postedWorkRan = std::make_shared<bool>(false);
    std::thread([postedWorkRan] { postToMainThread([postedWorkRan] { *postedWorkRan = true; }); }).join();

    Asked asked;
    QObject* const first = new QObject;
    QObject::connect(first, &QObject::destroyed, [&asked, &window, &item] {
        asked.happened = true;
        asked.windowGone = window.isNull();
        asked.thumbnailMade = thumbnailMade(item);
        asked.exportStarted = exportStarted();
        asked.peaksDecoded = peaksDecoded(item);
    });
    first->deleteLater();

    OrvanelApp::end(std::move(session));

    ASSERT_TRUE(asked.happened) << "objects waiting for a deferred delete were not deleted";
    EXPECT_TRUE(asked.windowGone) << "the session outlived the drop";
    EXPECT_FALSE(asked.thumbnailMade) << "the thumbnail worker still ran";
    EXPECT_FALSE(asked.exportStarted) << "the render queue still started exports";
    EXPECT_FALSE(asked.peaksDecoded) << "the media watch still decoded sound";
    EventCount count;
    app->installEventFilter(&count);
    QCoreApplication::sendPostedEvents();
    app->removeEventFilter(&count);
    EXPECT_EQ(count.events, 0) << "events were still posted after the end";
    EXPECT_FALSE(*postedWorkRan);
    app.reset();
}

TEST(ApplicationEnd, StopsEveryWorkerBeforeDroppingWhatIsPostedAndEndsTheProcess) {
    constexpr int seconds = 90;
    EXPECT_EQ(testing::runTestAlone("ApplicationEndAlone.DISABLED_EndsAFreshApplication", seconds), 0)
        << "1: a check failed; -1: the process did not end within " << seconds << " s";
}

}  // namespace
}  // namespace orv
