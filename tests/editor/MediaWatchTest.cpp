// What the views learn of media files without asking the disk themselves:
// presence found in the background (an empty or relative path at once), and
// peaks made in the background, asked for again when a missing file is back.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <filesystem>

#include "editor/MediaWatch.h"
#include "tests/editor/DriverTestSupport.h"

using namespace orv;
using namespace orv::testing;
namespace fs = std::filesystem;

namespace {

class MediaWatchTest : public DriverTest {
protected:
    // Lets the jobs finish and their answers reach the main thread.
    void settle(MediaWatch& watch) {
        watch.waitForJobs();
        QCoreApplication::processEvents();
    }

    MediaItem soundItem(const fs::path& path) {
        MediaItem item;
        item.kind = MediaKind::audio;
        item.path = path.string();
        item.hasAudio = true;
        return item;
    }
};

TEST_F(MediaWatchTest, PresenceIsFoundInTheBackground) {
    const fs::path here = file("here.mov");
    struct Case {
        std::string path;
        bool offlineAtOnce;
        bool offlineAnswered;
    };
    const Case cases[] = {
        {here.string(), false, false},
        {(dir / "moved away.mov").string(), false, true},  // present until the answer
        {"here.mov", true, true},                          // relative: never looked up
        {"", true, true},
    };
    MediaWatch watch;
    QSignalSpy changed(&watch, &MediaWatch::changed);
    for (const Case& c : cases) EXPECT_EQ(watch.offline(c.path), c.offlineAtOnce) << c.path;
    settle(watch);
    for (const Case& c : cases) EXPECT_EQ(watch.offline(c.path), c.offlineAnswered) << c.path;
    EXPECT_EQ(changed.count(), 1);  // only the moved file changed what is shown
}

TEST_F(MediaWatchTest, PeaksOfAFileThatComesBackAreAskedForAgain) {
    const fs::path moved = dir / "moved.wav";
    const MediaItem item = soundItem(moved);
    MediaWatch watch;
    QSignalSpy changed(&watch, &MediaWatch::changed);
    EXPECT_FALSE(watch.peaks(item));
    EXPECT_FALSE(watch.offline(item.path));
    settle(watch);
    EXPECT_TRUE(watch.offline(item.path));
    EXPECT_FALSE(watch.peaks(item));  // nothing to read, and not asked for again
    settle(watch);
    EXPECT_EQ(changed.count(), 1);

    // The file is back: once the watch has seen it, its peaks are made.
    fs::copy_file(sound("source.wav"), moved);
    std::this_thread::sleep_for(std::chrono::duration<double>(MediaWatch::offlineRefreshSeconds + 0.1));
    EXPECT_TRUE(watch.offline(item.path));  // the stale answer, asked again
    settle(watch);
    EXPECT_FALSE(watch.offline(item.path));
    EXPECT_FALSE(watch.peaks(item));
    settle(watch);
    const auto peaks = watch.peaks(item);
    ASSERT_TRUE(peaks);
    EXPECT_EQ(peaks, AudioCache::shared().cachedPeaks(item.path));
    EXPECT_EQ(changed.count(), 3);  // gone, back, peaks
}

// A view that keeps what it was told never asks again: the watch looks every
// path it was asked about up again each period all the same, and says when
// one went or came back.
TEST_F(MediaWatchTest, EveryPathAskedAboutIsLookedUpAgainUnasked) {
    const fs::path here = file("here.mov");
    const fs::path there = file("there.mov");
    MediaWatch watch(nullptr, 0.05);
    EXPECT_FALSE(watch.offline(here.string()));
    EXPECT_FALSE(watch.offline(there.string()));
    settle(watch);
    QSignalSpy changed(&watch, &MediaWatch::changed);
    fs::rename(here, dir / "moved.mov");
    ASSERT_TRUE(changed.wait(5000)) << "nothing looked the file up again";
    EXPECT_TRUE(watch.offline(here.string()));
    EXPECT_FALSE(watch.offline(there.string()));

    fs::rename(dir / "moved.mov", here);
    ASSERT_TRUE(changed.wait(5000)) << "nothing saw the file come back";
    EXPECT_FALSE(watch.offline(here.string()));

    // A round asked for at once does the same (a watch whose own rounds are an hour apart).
    MediaWatch slow(nullptr, 3600);
    EXPECT_FALSE(slow.offline(there.string()));
    settle(slow);
    fs::remove(there);
    EXPECT_FALSE(slow.offline(there.string()));  // a fresh answer: not asked again
    slow.recheck();
    settle(slow);
    EXPECT_TRUE(slow.offline(there.string()));
}

TEST_F(MediaWatchTest, AWatchMayGoAwayWhileItsJobRuns) {
    const MediaItem item = soundItem(sound("tone.wav", 2));
    auto watch = std::make_unique<MediaWatch>();
    EXPECT_FALSE(watch->peaks(item));
    watch.reset();  // its job may still be running: it finds the watch gone
    MediaWatch other;
    other.waitForJobs();
    QCoreApplication::processEvents();
    EXPECT_TRUE(other.peaks(item));
}

}  // namespace
