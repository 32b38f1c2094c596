// The asset cache: one asset and one decoded picture per path, forgetting a
// path, failures that store nothing, orientation applied to stills, and the
// choice between reversed copy, proxy and original.
#include "engine/AssetCache.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/CapturedLog.h"
#include "tests/engine/ProbeFixtures.h"
#include "engine/RenderContext.h"

namespace orv {
namespace {

using fixtures::TempFolder;
using image::Rect;

// Reads a single pixel, a 1×1 region at (x, y), through the renderer's context and returns it as
// R, G, B, A.
std::array<int, 4> pixelAt(const image::Image& picture, int x, int y) {
    const auto bytes = FrameRenderer::context().readRGBA(picture, 1, 1, x, y);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

// Each colour channel may differ by up to `tolerance`, but alpha must be exactly 255.
void expectColour(const image::Image& picture, int x, int y, std::array<int, 3> rgb, int tolerance,
                  const std::string& what) {
    const auto got = pixelAt(picture, x, y);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], rgb[c], tolerance) << what << " channel " << c;
    EXPECT_EQ(got[3], 255) << what;
}

TEST(AssetCache, AnAssetIsOpenedOncePerPathUntilForgotten) {
    TempFolder folder;
    const std::string path = folder.file("clip.mp4");
    fixtures::writeMovie(path, fixtures::Movie{});
    AssetCache& cache = AssetCache::shared();
    const auto first = cache.asset(path);
    ASSERT_TRUE(first);
    // Asking again for the same path returns the same shared pointer, with no second open.
    EXPECT_EQ(cache.asset(path), first) << "the identical object";
    ASSERT_NE(first->firstTrack(media::MediaType::video), nullptr);
    cache.forget(path);
    const auto reopened = cache.asset(path);
    ASSERT_TRUE(reopened);
    EXPECT_NE(reopened, first) << "a new asset after forget";
    // Forgetting at the end keeps this path out of the shared cache that the other tests use.
    cache.forget(path);
}

// Six threads race on a path that has not been opened yet; every one of them must get the single
// stored asset.
TEST(AssetCache, ThreadsAskingForTheSameNewAssetAllGetOne) {
    TempFolder folder;
    const std::string path = folder.file("shared.mp4");
    fixtures::writeMovie(path, fixtures::Movie{});
    std::vector<std::shared_ptr<const media::MediaAsset>> results(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = AssetCache::shared().asset(path); });
    for (std::thread& t : threads) t.join();
    ASSERT_TRUE(results[0]);
    for (const auto& result : results) EXPECT_EQ(result, results[0]);
    AssetCache::shared().forget(path);
}

// An open that takes long (a slow disk, a network folder) holds up only
// callers of its own path: meanwhile an asset already open comes back, and a
// second caller of the slow path waits for the same asset.
TEST(AssetCache, AnOpenUnderWayHoldsUpOnlyItsOwnPath) {
    using namespace std::chrono_literals;
    TempFolder folder;
    const std::string clip = folder.file("clip.mp4");
    const std::string slowPath = folder.file("slow.mp4");
    for (const std::string& path : {clip, slowPath}) fixtures::writeMovie(path, fixtures::Movie{});
    std::promise<void> slowStarted, diskAnswers;
    std::shared_future<void> answered = diskAnswers.get_future().share();
    std::atomic<int> opens = 0;
    // This private cache uses an opener that counts calls and blocks the slow path until
    // `diskAnswers` is set, so the test controls how long that open lasts.
    AssetCache cache([&](const std::string& path) {
        ++opens;
        if (path == slowPath) {
            slowStarted.set_value();
            answered.wait();
        }
        return media::MediaAsset::open(path);
    });
    const auto opened = cache.asset(clip);
    ASSERT_TRUE(opened);

    auto slow = std::async(std::launch::async, [&] { return cache.asset(slowPath); });
    // Waiting here makes sure the slow open is under way before the other two requests start.
    slowStarted.get_future().wait();
    auto alsoSlow = std::async(std::launch::async, [&] { return cache.asset(slowPath); });
    auto other = std::async(std::launch::async, [&] { return cache.asset(clip); });
    // The open clip must come back within 20 s while the slow open is still blocked; `diskAnswers`
    // is set right after either way, so a failure cannot leave the slow thread waiting for ever.
    const bool answeredMeanwhile = other.wait_for(20s) == std::future_status::ready;
    diskAnswers.set_value();
    EXPECT_TRUE(answeredMeanwhile) << "waited behind another path's open";
    EXPECT_EQ(other.get(), opened);
    const auto asset = slow.get();
    ASSERT_TRUE(asset);
    EXPECT_EQ(alsoSlow.get(), asset);
    // Two opens in all: the clip once and the slow path once, because the second slow caller
    // shares the first open and the second clip request is served from the cache.
    EXPECT_EQ(opens.load(), 2);
}

TEST(AssetCache, AFileThatCannotBeOpenedIsNotRemembered) {
    TempFolder folder;
    const std::string path = folder.file("later.mp4");
    AssetCache& cache = AssetCache::shared();
    {
        // Asked again and again (an offline picture at every frame), each
        // path's reason reaches the log once.
        const CapturedLog log("orv.engine");
        // Three rounds of failing `asset` and `still` calls stand for the same offline media being
        // asked for again and again.
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(cache.asset(path));
            EXPECT_FALSE(cache.still(folder.file("later.png")));
        }
        EXPECT_EQ(log.count({"later.mp4", "does not exist"}), 1) << log.messages().join('\n').toStdString();
        EXPECT_EQ(log.count({"later.png"}), 1) << log.messages().join('\n').toStdString();
        // Forgetting also clears the remembered failure, so the next failure is logged a second
        // time.
        cache.forget(path);
        EXPECT_FALSE(cache.asset(path));
        EXPECT_EQ(log.count({"later.mp4"}), 2) << "forgotten, a path's next failure is logged again";
    }
    // Once the files exist, both calls succeed, because the earlier failures stored nothing.
    fixtures::writeMovie(path, fixtures::Movie{});
    ASSERT_TRUE(fixtures::testPicture(8, 4).save(QString::fromStdString(folder.file("later.png"))));
    EXPECT_TRUE(cache.asset(path)) << "tried again once the file is there";
    EXPECT_TRUE(cache.still(folder.file("later.png")));
    cache.forget(path);
    cache.forget(folder.file("later.png"));
}

TEST(AssetCache, APictureIsDecodedOncePerPathUntilForgotten) {
    TempFolder folder;
    const std::string path = folder.file("still.png");
    ASSERT_TRUE(fixtures::testPicture(24, 16).save(QString::fromStdString(path)));
    AssetCache& cache = AssetCache::shared();
    const std::optional<image::Image> first = cache.still(path);
    ASSERT_TRUE(first);
    // The decoded picture spans exactly its pixel size, starting at the origin.
    EXPECT_EQ(first->extent(), Rect::make(0, 0, 24, 16));
    EXPECT_EQ(*cache.still(path), *first) << "the same decoded picture";
    // Coordinates count upward from the bottom, so y = 14 of 16 lies near the top edge; a
    // tolerance of 0 holds because PNG is lossless.
    expectColour(*first, 2, 14, {40, 200, 40}, 0, "stored top-left marker, y up");
    expectColour(*first, 20, 2, {200, 40, 40}, 0, "the rest");
    cache.forget(path);
    const std::optional<image::Image> again = cache.still(path);
    ASSERT_TRUE(again);
    // A fresh decode compares unequal, so the equality above shows that the stored picture itself
    // came back, not merely equal pixels.
    EXPECT_FALSE(*again == *first) << "decoded anew after forget";
    cache.forget(path);
}

TEST(AssetCache, StillsComeBackUprightStartingAtTheOrigin) {
    TempFolder folder;
    const std::string path = folder.file("portrait.jpg");
    fixtures::writeOrientedJpeg(path, 4000, 3000, 6);  // turn 90 degrees clockwise to show
    const std::optional<image::Image> picture = AssetCache::shared().still(path);
    ASSERT_TRUE(picture);
    // The stored 4000 × 3000 picture is 3000 wide and 4000 tall once it is turned, still starting
    // at the origin.
    EXPECT_EQ(picture->extent(), Rect::make(0, 0, 3000, 4000));
    // The stored top-left marker ends up top-right once turned clockwise.
    expectColour(*picture, 2900, 3900, {40, 200, 40}, 12, "marker");
    // The tolerance of 12 leaves room for JPEG's lossy coding.
    expectColour(*picture, 100, 100, {200, 40, 40}, 12, "rest");
    AssetCache::shared().forget(path);
}

TEST(AssetCache, HeicStill) {
    TempFolder folder;
    const std::string path = folder.file("still.heic");
    // The test is skipped rather than failed when no HEIC file can be written here.
    if (!fixtures::writeHeic(path, 24, 16)) GTEST_SKIP() << "this libheif has no HEVC encoder to make a test picture";
    const std::optional<image::Image> picture = AssetCache::shared().still(path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->extent(), Rect::make(0, 0, 24, 16));
    expectColour(*picture, 12, 8, {200, 40, 40}, 12, "centre");
    AssetCache::shared().forget(path);
}

// The same concurrent first-request check as for assets, but for decoded pictures: all six threads
// must get a picture of the right size.
TEST(AssetCache, ThreadsAskingForTheSameNewPictureAllGetOne) {
    TempFolder folder;
    const std::string path = folder.file("shared.bmp");
    ASSERT_TRUE(fixtures::testPicture(64, 32).save(QString::fromStdString(path), "BMP"));
    std::vector<std::optional<image::Image>> results(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = AssetCache::shared().still(path); });
    for (std::thread& t : threads) t.join();
    for (const auto& result : results) {
        ASSERT_TRUE(result);
        EXPECT_EQ(result->extent(), Rect::make(0, 0, 64, 32));
    }
    AssetCache::shared().forget(path);
}

TEST(AssetCache, PicturePathPrefersAnExistingReversedCopyThenAnExistingProxy) {
    TempFolder folder;
    MediaItem item;
    item.path = folder.file("clip.mov");
    item.proxyPath = folder.file("clip-proxy.mov");
    item.reversedPath = folder.file("clip-reversed.mov");
    // Only the two copies are written to disk; the original is never created, so choosing it does
    // not depend on its file existing.
    fixtures::writeBytes(*item.proxyPath, "proxy");
    fixtures::writeBytes(*item.reversedPath, "reversed");
    const struct {
        bool proxy, reverse, reversedOnDisk;
        std::string want;
    } cases[] = {
        {true, true, true, *item.reversedPath},
        {false, true, true, *item.reversedPath},
        {true, true, false, *item.proxyPath},
        {false, true, false, item.path},  // proxies not asked for
        {true, false, true, *item.proxyPath},
        {false, false, true, item.path},  // the original, even though copies exist (it does not)
    };
    // Before each check, the reversed copy is written or removed to match the case; the proxy file
    // stays on disk throughout.
    for (const auto& c : cases) {
        if (c.reversedOnDisk) fixtures::writeBytes(*item.reversedPath, "reversed");
        else std::filesystem::remove(*item.reversedPath);
        EXPECT_EQ(AssetCache::picturePath(item, c.proxy, c.reverse), c.want)
            << "proxy " << c.proxy << ", reverse " << c.reverse << ", reversed copy on disk " << c.reversedOnDisk;
    }
    // With no proxy or reversed path recorded, the original is returned even when both are asked
    // for.
    MediaItem bare;
    bare.path = folder.file("bare.mov");
    EXPECT_EQ(AssetCache::picturePath(bare, true, true), bare.path) << "no copies recorded";
}

}  // namespace
}  // namespace orv
