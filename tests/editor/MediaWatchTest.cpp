// What the views learn of media files without asking the disk themselves:
// presence found in the background (an empty or relative path at once), and
// peaks made in the background, asked for again when a missing file is back.
#include <gtest/gtest.h>

#include <QSignalSpy>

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
