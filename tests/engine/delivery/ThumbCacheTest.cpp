// Thumbnails and filmstrips: poster and strip times, the strip's repeat of a
// failed frame, posters of movies and pictures within their boxes, items that
// give nothing, one job per item, callbacks on the main thread, cached
// results, forget, and the proxy.
#include "engine/delivery/ThumbCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QThread>

#include "tests/engine/ProbeFixtures.h"
#include "engine/GuiTestSupport.h"

namespace orv {
namespace {

using fixtures::TempFolder;
using media::MediaTime;

// Generous guard against a hung worker; not a timing assertion.
constexpr auto hangLimit = std::chrono::seconds(120);

// Callbacks arrive through the main thread's event loop: this thread (the
// test's) owns the application, so waiting means turning the loop.
void turnLoopUntil(const std::function<bool()>& done) {
    // The application must exist before processEvents can run. Each pass handles queued events for
    // up to 10 ms and then sleeps 1 ms, until done() holds or hangLimit has passed.
    guitest::ensureGuiApplication();
    const auto limit = std::chrono::steady_clock::now() + hangLimit;
    while (!done() && std::chrono::steady_clock::now() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // done() is checked again after the loop, so a hang fails with a message rather than returning
    // quietly. Because this is an ASSERT inside a void helper, it only returns from the helper,
    // and the caller goes on to its own checks.
    ASSERT_TRUE(done()) << "the thumbnail queue hung";
}

// Waits until every job queued so far has finished and its callback has run:
// the queue is serial and callbacks are posted in order, so a fresh sound
// item's callback comes after all of them.
void drain() {
    guitest::ensureGuiApplication();
    // An audio item yields no pictures but still runs a job and calls back on every request, as
    // the sound-item test checks. That makes it a marker that queues behind every earlier job.
    MediaItem sound;
    sound.kind = MediaKind::audio;
    // The flag is shared, not on the stack, so a callback that arrives after turnLoopUntil gives
    // up still writes to live memory.
    auto called = std::make_shared<std::atomic<bool>>(false);
    ThumbCache::shared().request(sound, [called] { *called = true; });
    turnLoopUntil([called] { return called->load(); });
}

// Requests `item` and waits for its callback; false when no job was started
// (the callback was never called by the time a later job finished).
bool requestAndWait(const MediaItem& item) {
    guitest::ensureGuiApplication();
    auto calls = std::make_shared<std::atomic<int>>(0);
    // The callback counts rather than sets a flag, so a second call for one request shows up in
    // the EXPECT_LE below.
    ThumbCache::shared().request(item, [calls] { ++*calls; });
    // The queue is serial, so once the marker has called back, any job this request started has
    // finished and called back. Zero calls therefore means request started no job, for example
    // because a poster was already cached.
    drain();
    EXPECT_LE(calls->load(), 1);
    return calls->load() == 1;
}

// Only size and frame count are set; every other fixture field keeps Movie's defaults.
fixtures::Movie movieOf(int width, int height, int frames) {
    fixtures::Movie movie;
    movie.width = width;
    movie.height = height;
    movie.frames = frames;
    return movie;
}

// hasVideo is set along with the video kind, and the duration is in seconds, which is what
// posterTime and filmstripTimes take.
MediaItem movieItem(const std::string& path, double durationSeconds) {
    MediaItem item;
    item.kind = MediaKind::video;
    item.path = path;
    item.duration = durationSeconds;
    item.hasVideo = true;
    return item;
}

TEST(ThumbCache, PosterAndFilmstripTimes) {
    struct Case { double duration; MediaTime poster; };
    // At timescale 600, the cases put the poster at 300 (0.5 s) for a 5 s item, at 600 (1 s) for
    // 30 s, and at 0 for an empty item.
    for (const Case& c : {Case{5, MediaTime(300, 600)}, Case{30, MediaTime(600, 600)}, Case{0, MediaTime(0, 600)}}) {
        const MediaTime got = ThumbCache::posterTime(c.duration);
        EXPECT_EQ(got.value, c.poster.value) << c.duration;
        EXPECT_EQ(got.timescale, 600) << c.duration;
    }
    // The 24 times sit in the middle of 24 equal slices. For 30 s the step is 1.25 s, which is 750
    // at 600. The first time is half a step, 0.625 s or 375.
    const std::vector<MediaTime> times = ThumbCache::filmstripTimes(30);
    ASSERT_EQ(times.size(), 24u);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(times[i].timescale, 600);
        EXPECT_EQ(times[i].value, 375 + 750 * i) << i;  // 30 × (i + 0.5) / 24 s at 600
    }
    // The ends are symmetric: 0.625 s from the start and 30 − 0.625 = 29.375 s.
    EXPECT_DOUBLE_EQ(times.front().seconds(), 0.625);
    EXPECT_DOUBLE_EQ(times.back().seconds(), 29.375);
}

TEST(ThumbCache, AFailedFrameRepeatsTheLastPictureOrAddsNothingAtTheStart) {
    // For 24 s each slice is 1 s, so time i is i + 0.5 s and truncating seconds() gives exactly i.
    // For example, 10.5 gives frame 10.
    const std::vector<MediaTime> times = ThumbCache::filmstripTimes(24);
    // Each picture's width names its frame (1 + frame index).
    auto stripFailing = [&](std::set<int> failing) {
        // The grabber returns std::nullopt to mark a failed frame; filmstrip decides what goes in
        // its place.
        return ThumbCache::filmstrip(times, [&](const MediaTime& t) -> std::optional<QImage> {
            const int frame = static_cast<int>(t.seconds());
            if (failing.contains(frame)) return std::nullopt;
            // The width is frame + 1 because a zero-width QImage would be null; width − 1 recovers
            // the index below.
            return QImage(frame + 1, 1, QImage::Format_ARGB32_Premultiplied);
        });
    };
    auto frames = [](const std::vector<QImage>& strip) {
        std::vector<int> indices;
        for (const QImage& picture : strip) indices.push_back(picture.width() - 1);
        return indices;
    };

    // Frames 0 to 2 fail with no earlier picture to repeat, so they are left out. That leaves 21
    // pictures, from frame 3 to frame 23.
    const auto leading = frames(stripFailing({0, 1, 2}));
    ASSERT_EQ(leading.size(), 21u);
    EXPECT_EQ(leading.front(), 3);
    EXPECT_EQ(leading.back(), 23);

    // A failure after a good frame repeats that frame's picture. This keeps 24 pictures, so each
    // position still matches its time.
    const auto middle = frames(stripFailing({10}));
    ASSERT_EQ(middle.size(), 24u);
    EXPECT_EQ(middle[9], 9);
    EXPECT_EQ(middle[10], 9) << "frame 9's picture twice";
    EXPECT_EQ(middle[11], 11);

    // When every frame fails the strip is empty, not 24 blanks.
    std::set<int> all;
    for (int i = 0; i < 24; ++i) all.insert(i);
    EXPECT_TRUE(stripFailing(all).empty());
}

TEST(ThumbCache, AMovieGetsAPosterAndTwentyFourFramesWithinTheBox) {
    TempFolder folder;
    const std::string path = folder.file("wide.mp4");
    fixtures::writeMovie(path, movieOf(480, 360, 24));
    // The movie is 480 × 360 with 24 frames, declared as 0.8 s long.
    const MediaItem item = movieItem(path, 0.8);
    ASSERT_TRUE(requestAndWait(item));

    const auto poster = ThumbCache::shared().thumb(item.id);
    ASSERT_TRUE(poster);
    // 480 × 360 is scaled to fit 320 × 180. The height limits it, giving a factor of 180 / 360 =
    // 0.5 and a size of 240 × 180.
    EXPECT_EQ(poster->size(), QSize(240, 180)) << "fitted to 320 × 180, aspect kept";
    const auto strip = ThumbCache::shared().strip(item.id);
    ASSERT_EQ(strip.size(), 24u);
    for (const QImage& picture : strip) EXPECT_EQ(picture.size(), QSize(240, 180));
    // (120, 90) is the centre of the 240 × 180 poster. The ±12 tolerance allows for colour drift
    // from encoding.
    const QColor middle = poster->pixelColor(120, 90);
    EXPECT_NEAR(middle.red(), 200, 12);  // the fixture's frame is BGRA 40, 120, 200
    EXPECT_NEAR(middle.blue(), 40, 12);

    // The second request finds the cached poster and returns without a job or a callback, so
    // requestAndWait gives false.
    EXPECT_FALSE(requestAndWait(item)) << "a poster is already there: no job, no callback";
    // The cache is shared by the whole process, so each test forgets its item so that its pictures
    // do not stay behind.
    ThumbCache::shared().forget(item.id);
}

TEST(ThumbCache, APictureGetsAnUprightThumbnailAsPosterAndOnePictureStrip) {
    TempFolder folder;
    const std::string path = folder.file("turned.jpg");
    // Orientation 6 stores 800 × 400 but shows 400 × 800. The expected 160 × 320 is that upright
    // size scaled by 0.4, so rotation comes before fitting.
    fixtures::writeOrientedJpeg(path, 800, 400, 6);  // stored landscape, shown portrait
    MediaItem item;
    item.kind = MediaKind::image;
    item.path = path;
    ASSERT_TRUE(requestAndWait(item));

    const auto poster = ThumbCache::shared().thumb(item.id);
    ASSERT_TRUE(poster);
    EXPECT_EQ(poster->size(), QSize(160, 320));
    const auto strip = ThumbCache::shared().strip(item.id);
    ASSERT_EQ(strip.size(), 1u);
    // A picture's strip is its single poster picture, with the same pixels.
    EXPECT_EQ(strip[0], *poster);
    ThumbCache::shared().forget(item.id);
}

TEST(ThumbCache, SoundAndUnreadableItemsGiveNothingAndEveryRequestRunsAgain) {
    TempFolder folder;
    const std::string sound = folder.file("tone.m4a");
    fixtures::Movie tone;
    tone.picture = false;
    tone.sound = true;
    fixtures::writeMovie(sound, tone);
    const std::string garbage = folder.file("garbage.mp4");
    fixtures::writeBytes(garbage, "not a movie at all");
    const std::string junkPicture = folder.file("garbage.png");
    fixtures::writeBytes(junkPicture, "not a picture either");

    struct Case { std::string what; MediaKind kind; std::string path; };
    for (const Case& c : {Case{"sound item", MediaKind::audio, sound},
                          Case{"movie with no picture", MediaKind::video, sound},
                          Case{"unreadable movie", MediaKind::video, garbage},
                          Case{"unreadable picture", MediaKind::image, junkPicture},
                          Case{"missing picture", MediaKind::image, folder.file("absent.png")}}) {
        // movieItem supplies the path and a 1/3 s duration; the kind is then overridden per case.
        MediaItem item = movieItem(c.path, 1.0 / 3);
        item.kind = c.kind;
        // Two attempts show that an empty outcome is not remembered: the second request starts a
        // job and calls back again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_TRUE(requestAndWait(item)) << c.what << ": a job and a callback every time";
            EXPECT_FALSE(ThumbCache::shared().thumb(item.id)) << c.what;
            EXPECT_TRUE(ThumbCache::shared().strip(item.id).empty()) << c.what;
        }
    }
}

}  // namespace

// Holds the serial queue with a job of its own until released, so that
// requests made meanwhile are known to be queued, not yet run.
struct ThumbCacheTesting {
    // The job is handed straight to the shared cache's serial queue, without request's per-item
    // bookkeeping.
    static void enqueue(std::function<void()> job) { ThumbCache::shared().enqueue(std::move(job)); }
};

namespace {

class QueueGate {
public:
    // The constructor waits until the gate job is actually running on the worker. Every request
    // made after it is then queued behind it.
    QueueGate() {
        auto entered = std::make_shared<std::promise<void>>();
        // The future is shared because the job lambda must be copyable to sit in a std::function,
        // and a std::future cannot be copied.
        auto opened = open_.get_future().share();
        ThumbCacheTesting::enqueue([entered, opened] {
            entered->set_value();
            // The wait is bounded, so a gate that is never opened still frees the worker after
            // hangLimit.
            opened.wait_for(hangLimit);
        });
        entered->get_future().wait_for(hangLimit);
    }
    ~QueueGate() { release(); }
    // Calling set_value twice on a promise throws, so released_ makes release idempotent. The
    // destructor calls it, which opens the queue when the gate leaves scope.
    void release() {
        if (!released_) open_.set_value();
        released_ = true;
    }

private:
    std::promise<void> open_;
    bool released_ = false;
};

TEST(ThumbCache, CallbacksRunOnTheMainThreadAfterTheResultsAreStored) {
    guitest::ensureGuiApplication();
    TempFolder folder;
    const std::string path = folder.file("clip.mp4");
    fixtures::writeMovie(path, movieOf(64, 36, 30));
    const MediaItem item = movieItem(path, 1.0);
    auto onMain = std::make_shared<std::atomic<int>>(-1);
    auto stored = std::make_shared<std::atomic<bool>>(false);
    {
        // The job for this request is queued behind the gate and runs only after the closing brace
        // releases it.
        QueueGate gate;
        // The callback records whether it runs on the application's thread and whether thumb()
        // already returns the poster when it runs.
        ThumbCache::shared().request(item, [onMain, stored, id = item.id] {
            *onMain = QThread::currentThread() == QCoreApplication::instance()->thread() ? 1 : 0;
            *stored = ThumbCache::shared().thumb(id).has_value();
        });
    }
    // −1 means the callback has not run yet. The callback sets 1 or 0, which ends the wait.
    turnLoopUntil([onMain] { return onMain->load() >= 0; });
    EXPECT_EQ(onMain->load(), 1) << "done runs on the main thread, not the worker";
    EXPECT_TRUE(stored->load()) << "after the job has stored its results";
    ThumbCache::shared().forget(item.id);
}

TEST(ThumbCache, TwoRequestsBeforeTheJobEndsStartOneJob) {
    TempFolder folder;
    const std::string path = folder.file("clip.mp4");
    fixtures::writeMovie(path, movieOf(64, 36, 30));
    const MediaItem item = movieItem(path, 1.0);

    auto first = std::make_shared<std::atomic<int>>(0);
    auto second = std::make_shared<std::atomic<int>>(0);
    {
        // Both requests arrive while the gate holds the queue, so the first one's job is still
        // pending when the second is made.
        QueueGate gate;
        ThumbCache::shared().request(item, [first] { ++*first; });
        ThumbCache::shared().request(item, [second] { ++*second; });
    }
    // Draining waits for the gate job, the pending job and the marker. By then any callback for
    // the second request would have run.
    drain();
    EXPECT_EQ(first->load(), 1);
    EXPECT_EQ(second->load(), 0) << "the second request found the job pending";
    EXPECT_TRUE(ThumbCache::shared().thumb(item.id));
    ThumbCache::shared().forget(item.id);
}

TEST(ThumbCache, ForgetDropsBothPicturesButNotAQueuedJob) {
    TempFolder folder;
    const std::string path = folder.file("clip.mp4");
    fixtures::writeMovie(path, movieOf(64, 36, 30));
    const MediaItem item = movieItem(path, 1.0);
    ThumbCache& cache = ThumbCache::shared();

    ASSERT_TRUE(requestAndWait(item));
    ASSERT_TRUE(cache.thumb(item.id));
    ASSERT_EQ(cache.strip(item.id).size(), 24u);
    // forget drops both the poster and the strip.
    cache.forget(item.id);
    EXPECT_FALSE(cache.thumb(item.id));
    EXPECT_TRUE(cache.strip(item.id).empty());

    EXPECT_TRUE(requestAndWait(item)) << "remade after forget";
    EXPECT_TRUE(cache.thumb(item.id));
    EXPECT_EQ(cache.strip(item.id).size(), 24u);

    cache.forget(item.id);
    {
        QueueGate gate;
        cache.request(item, [] {});
        cache.forget(item.id);  // while the job is still queued
    }
    drain();
    EXPECT_TRUE(cache.thumb(item.id)) << "the queued job still stores its results";
    EXPECT_EQ(cache.strip(item.id).size(), 24u);
    cache.forget(item.id);
}

TEST(ThumbCache, MoviePicturesComeFromTheProxyWhileItsFileExists) {
    TempFolder folder;
    const std::string original = folder.file("original.mp4");
    const std::string proxy = folder.file("proxy.mp4");
    const std::string reversed = folder.file("reversed.mp4");
    fixtures::writeMovie(original, movieOf(64, 36, 30));
    // Each source has a distinct size (64 × 36, 32 × 32, 48 × 48), and all fit inside 320 × 180
    // unscaled, so a picture's size shows which file it came from.
    fixtures::writeMovie(proxy, movieOf(32, 32, 30));
    fixtures::writeMovie(reversed, movieOf(48, 48, 30));
    MediaItem item = movieItem(original, 1.0);
    item.proxyPath = proxy;
    item.reversedPath = reversed;  // never used for thumbnails
    ThumbCache& cache = ThumbCache::shared();

    ASSERT_TRUE(requestAndWait(item));
    ASSERT_TRUE(cache.thumb(item.id));
    EXPECT_EQ(cache.thumb(item.id)->size(), QSize(32, 32));
    EXPECT_EQ(cache.strip(item.id).front().size(), QSize(32, 32));

    // With the proxy file removed and the cache forgotten, the next job has to read the original,
    // which is 64 × 36.
    std::filesystem::remove(proxy);
    cache.forget(item.id);
    ASSERT_TRUE(requestAndWait(item));
    ASSERT_TRUE(cache.thumb(item.id));
    EXPECT_EQ(cache.thumb(item.id)->size(), QSize(64, 36));
    EXPECT_EQ(cache.strip(item.id).front().size(), QSize(64, 36));
    cache.forget(item.id);
}

}  // namespace
}  // namespace orv
