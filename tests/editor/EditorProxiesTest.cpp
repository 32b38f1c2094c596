// Proxy and reversed-copy jobs through the controller: what is ignored, the
// busy bar, the path stored without an undo step, failures, items that go
// away while their job runs, and the rebuild that picks the file up.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/delivery/MediaProbe.h"
#include "engine/delivery/ProxyMaker.h"
#include "engine/delivery/ReverseMaker.h"
#include "tests/editor/DriverTestSupport.h"

using namespace orv;
using namespace orv::testing;
namespace fs = std::filesystem;

namespace {

class EditorProxies : public DriverTest {
protected:
    // A built controller whose bin holds the given files (probed), clean.
    void makeWith(const std::vector<fs::path>& files) {
        Project project = projectWithClip();
        for (const fs::path& path : files) project.media.push_back(MediaProbe::probe(path.string()));
        makeBuilt(project);
    }
    const MediaItem& item(std::size_t index) const { return model->project().media[index]; }
};

TEST_F(EditorProxies, OnlyMoviesAreAskedFor) {
    makeWith({sound("tone.wav"), picture("still.png")});
    model->makeProxy(item(0).id);
    model->makeProxy(item(1).id);
    model->makeProxy(Uuid::make());
    model->makeReversed(item(0).id);
    model->makeReversed(item(1).id);
    EXPECT_EQ(jobQueue->size(), 0u);
    EXPECT_FALSE(model->busy());
}

TEST_F(EditorProxies, AProxyIsStoredWithoutAStepAndRefreshesThePictures) {
    makeWith({movie("clip.mov", 64, 48, 6)});
    model->edit("Rename", false, true, [](Project& p) { p.name = "Renamed"; });
    finishBuild();
    model->setBusyProgress(0.7);  // left by an earlier job
    model->makeProxy(item(0).id);
    EXPECT_EQ(model->busy(), "Making a 1080p proxy of “clip”…");
    EXPECT_EQ(model->busyProgress(), 0);
    const auto builds = builder->count();
    const auto thumbs = model->thumbsVersion();

    runJobs();
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->status(), "Proxy ready for “clip”");
    ASSERT_TRUE(item(0).proxyPath);
    const std::string path = *item(0).proxyPath;
    EXPECT_EQ(path, ProxyMaker::proxyPath(item(0)));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(model->dirty());
    EXPECT_EQ(model->history().undo.size(), 1u);  // "Rename" only
    finishBuild();
    EXPECT_EQ(builder->count(), builds + 1);
    // The poster is made again, from the proxy.
    EXPECT_TRUE(waitUntil([&] { return model->thumbsVersion() > thumbs; }));

    // Undo goes back to a snapshot from before the proxy: the path leaves the
    // project, the file stays, and the next request finds it at once.
    model->undo();
    EXPECT_FALSE(item(0).proxyPath);
    EXPECT_TRUE(fs::exists(path));
    model->makeProxy(item(0).id);
    runJobs();
    EXPECT_EQ(item(0).proxyPath, path);
    EXPECT_EQ(model->status(), "Proxy ready for “clip”");
}

TEST_F(EditorProxies, AFailedJobAlertsAndChangesNothing) {
    const fs::path clip = movie("clip.mov", 64, 48, 4);
    makeWith({clip});
    fs::remove(clip);
    const Project before = model->project();
    model->makeProxy(item(0).id);
    runJobs();
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(alertTitle(), "Proxy failed");
    EXPECT_EQ(model->alert()->message, MediaError::message(MediaError::Code::unreadable, "clip"));
    EXPECT_EQ(model->project(), before);

    model->makeReversed(item(0).id);
    runJobs();
    EXPECT_EQ(alertTitle(), "Reverse failed");
    EXPECT_EQ(model->project(), before);
}

TEST_F(EditorProxies, AnItemRemovedWhileItsJobRunsIsNotTouched) {
    makeWith({movie("clip.mov", 64, 48, 4)});
    model->makeProxy(item(0).id);
    model->edit("Remove Media", false, true, [](Project& p) { p.media.clear(); });
    model->setDirty(false);
    runJobs();
    EXPECT_TRUE(model->project().media.empty());
    EXPECT_FALSE(model->dirty());
    EXPECT_EQ(model->status(), "Proxy ready for “clip”");  // the name taken at the start
}

TEST_F(EditorProxies, TwoJobsShareTheBusyBar) {
    makeWith({movie("one.mov", 64, 48, 4), movie("two.mov", 64, 48, 4)});
    model->makeProxy(item(0).id);
    model->makeProxy(item(1).id);
    EXPECT_EQ(model->busy(), "Making a 1080p proxy of “two”…");
    ASSERT_EQ(jobQueue->size(), 2u);
    // The first to finish clears the bar while the other still runs.
    ASSERT_TRUE(jobQueue->runOne());
    scheduler->runPosted();
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(item(0).proxyPath);
    EXPECT_FALSE(item(1).proxyPath);
    runJobs();
    EXPECT_TRUE(item(1).proxyPath);
}

TEST_F(EditorProxies, AReversedCopyIsMadeOnlyWhenNoneIsOnDisk) {
    makeWith({movie("clip.mov", 64, 48, 6)});
    model->makeReversed(item(0).id);
    EXPECT_EQ(model->busy(), "Preparing reverse playback of “clip”…");
    const auto builds = builder->count();
    runJobs();
    EXPECT_FALSE(model->busy());
    ASSERT_TRUE(item(0).reversedPath);
    EXPECT_EQ(*item(0).reversedPath, ReverseMaker::reversedPath(item(0)));
    EXPECT_TRUE(model->dirty());
    EXPECT_EQ(model->status(), "Ready");  // no status of its own
    finishBuild();
    EXPECT_EQ(builder->count(), builds + 1);

    // A usable copy: nothing at all.
    model->makeReversed(item(0).id);
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(jobQueue->size(), 0u);

    // The file deleted: made and stored again.
    fs::remove(*item(0).reversedPath);
    model->makeReversed(item(0).id);
    runJobs();
    EXPECT_TRUE(fs::exists(*item(0).reversedPath));
}

}  // namespace
