// The canvas's view of the engine's caches: peaks and file checks are made in
// the background and announced on the main thread; nothing is decoded by the
// caller.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/AudioCache.h"
#include "platform/media/MediaWriter.h"
#include "tests/views/timeline/TimelineTestSupport.h"

namespace orv {
namespace {

class MediaCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        timelinetest::ensureApplication();
        ASSERT_TRUE(folder.isValid());
        AppFolders::baseOverride() = std::filesystem::path(folder.filePath(QStringLiteral("Support")).toStdString());
    }
    void TearDown() override { AppFolders::baseOverride().reset(); }

    std::string path(const char* name) const { return folder.filePath(QString::fromLatin1(name)).toStdString(); }

    MediaItem sound(const char* name, double seconds) {
        const std::string file = path(name);
        media::MediaWriter writer(file, media::ContainerFormat::wav);
        media::AudioWriterSettings settings;
        settings.codec = media::AudioCodec::pcm24;
        writer.addAudioInput(settings);
        writer.start();
        std::vector<float> samples(static_cast<std::size_t>(seconds * 48000) * 2, 0.5f);
        writer.appendAudio(samples);
        writer.finish();
        MediaItem item;
        item.kind = MediaKind::audio;
        item.path = file;
        item.duration = seconds;
        item.hasAudio = true;
        return item;
    }

    // Lets the background jobs finish and their results reach the main thread.
    void settle(TimelineMediaCache& cache) {
        cache.waitForJobs();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
};

TEST_F(MediaCacheTest, PeaksArriveInTheBackgroundOnce) {
    TimelineMediaCache cache;
    QSignalSpy changed(&cache, &TimelineMediaCache::changed);
    const MediaItem item = sound("tone.wav", 0.5);
    EXPECT_EQ(cache.peaks(item), nullptr);  // not cached: asked for, not decoded here
    EXPECT_EQ(cache.peaks(item), nullptr);
    settle(cache);
    EXPECT_EQ(changed.count(), 1);
    const std::vector<float>* peaks = cache.peaks(item);
    ASSERT_NE(peaks, nullptr);
    EXPECT_EQ(peaks->size(), 51u);  // 24,000 frames / 480 + 1
    EXPECT_NEAR(peaks->front(), 0.5, 0.001);
    // Another cache finds them in the sound cache at once.
    TimelineMediaCache other;
    EXPECT_NE(other.peaks(item), nullptr);
}

TEST_F(MediaCacheTest, AnItemWithoutSoundAsksForNothing) {
    TimelineMediaCache cache;
    QSignalSpy changed(&cache, &TimelineMediaCache::changed);
    MediaItem item = sound("silent.wav", 0.1);
    item.path = path("not-there.wav");
    item.hasAudio = false;
    EXPECT_EQ(cache.peaks(item), nullptr);
    settle(cache);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(MediaCacheTest, OfflineIsCheckedInTheBackground) {
    TimelineMediaCache cache;
    QSignalSpy changed(&cache, &TimelineMediaCache::changed);
    const MediaItem present = sound("here.wav", 0.1);
    MediaItem missing = present;
    missing.path = path("moved-away.wav");
    missing.proxyPath = present.path;  // a proxy does not count

    // Until the first answer a file counts as present.
    EXPECT_FALSE(cache.offline(present));
    EXPECT_FALSE(cache.offline(missing));
    settle(cache);
    EXPECT_FALSE(cache.offline(present));
    EXPECT_TRUE(cache.offline(missing));
    EXPECT_EQ(changed.count(), 1);  // only the missing file changed what is drawn
}

}  // namespace
}  // namespace orv
