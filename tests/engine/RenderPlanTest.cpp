// Plan records, the composition time base and the shared render statics.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <limits>
#include <thread>
#include <vector>

#include "GuiTestSupport.h"
#include "engine/FrameRenderer.h"
#include "engine/OrvCompositor.h"
#include "engine/RenderContext.h"
#include "engine/RenderPlan.h"

using namespace orv;

namespace {

// Only trackID matters to the tests below.
LayerItemPtr itemOnTrack(std::int32_t track) {
    auto item = std::make_shared<LayerItem>();
    item->kind = LayerKind::media("/clip.mov");
    item->trackID = track;
    return item;
}

}  // namespace

TEST(RenderPlan, ReframeTexts) {
    EXPECT_EQ(fromText<Reframe>("Fit (blurred background)"), Reframe::fitBlur);
    EXPECT_EQ(fromText<Reframe>("Fit (black bars)"), Reframe::fit);
    EXPECT_EQ(fromText<Reframe>("Fill (crop to fill)"), Reframe::fill);
    // Matching is exact: a different case, a trailing space or an empty string yields no value.
    for (const char* other : {"fit", "Fit", "Fill (crop to fill) ", ""})
        EXPECT_FALSE(fromText<Reframe>(other)) << other;
    // allCases lists the modes in a fixed order: fit, fitBlur, fill.
    const auto order = allCases<Reframe>();
    EXPECT_EQ(order[0], Reframe::fit);
    EXPECT_EQ(order[1], Reframe::fitBlur);
    EXPECT_EQ(order[2], Reframe::fill);
}

TEST(RenderPlan, AllTrackIDsOfAGroupKeepDuplicates) {
    auto group = std::make_shared<LayerItem>();
    group->kind = LayerKind::group({RenderEntry::layer(itemOnTrack(3)),
                                    RenderEntry::transition(itemOnTrack(3), itemOnTrack(5), Transition{}, 10, 20)},
                                   0);
    // The transition contributes both of its items, so track 3 appears twice; duplicates are kept
    // and entries are listed in order.
    EXPECT_EQ(group->allTrackIDs(), (std::vector<std::int32_t>{3, 3, 5}));
    // A group with its own track lists that first; nested groups are walked too.
    auto outer = std::make_shared<LayerItem>();
    outer->trackID = 9;
    outer->kind = LayerKind::group({RenderEntry::layer(group), RenderEntry::layer(itemOnTrack(0))}, 4);
    EXPECT_EQ(outer->allTrackIDs(), (std::vector<std::int32_t>{9, 3, 3, 5}));
    EXPECT_TRUE(itemOnTrack(0)->allTrackIDs().empty());
}

TEST(RenderPlan, CompositionTimeOfAFrame) {
    // Frame 1001 at 30000/1001 fps is 1001 × 1001 / 30000 s, so the value is 1002001 over a
    // timescale of 30000, about 33.4000333 s.
    const auto t = compositionTime(1001, FrameRate{30000, 1001});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->value, 1001 * 1001);
    EXPECT_EQ(t->timescale, 30000);
    EXPECT_NEAR(t->seconds(), 33.40003333, 1e-6);
    EXPECT_FALSE(compositionTime(1, FrameRate{std::int64_t(1) << 31, 1}));  // timescale beyond 32 bits
    EXPECT_FALSE(compositionTime(1, FrameRate{30, 0}));
    // max/2 × 1001 cannot fit in 64 bits, so the result is empty instead of a wrapped value.
    EXPECT_FALSE(compositionTime(std::numeric_limits<std::int64_t>::max() / 2, FrameRate{30000, 1001}));
}

TEST(RenderContext, HalfWhiteOverBlackReadsMidGreyInTheWorkingSpace) {
    const image::Rect canvas = image::Rect::make(0, 0, 8, 8);
    const image::Image white = FrameRenderer::solidColor(RGBA{1, 1, 1, 1}).cropped(canvas).alphaScaled(0.5);
    const image::Image black = FrameRenderer::solidColor(RGBA{0, 0, 0, 1}).cropped(canvas);
    // Half-alpha white over opaque black gives 0.5 × 255 = 127.5, read as 128; alpha is 255
    // because the black underneath is opaque.
    const auto bytes = FrameRenderer::context().readRGBA(white.over(black), 8, 8);
    EXPECT_EQ(bytes[0], 128);
    EXPECT_EQ(bytes[1], 128);
    EXPECT_EQ(bytes[2], 128);
    EXPECT_EQ(bytes[3], 255);
}

TEST(RenderContext, StaticsAndTags) {
    EXPECT_EQ(FrameRenderer::colorSpace().name, ColorSpace::Name::sRGB);
    EXPECT_EQ(FrameRenderer::videoColorSpace().name, ColorSpace::Name::itur709);
    // Both calls return the same address, so there is one shared context.
    EXPECT_EQ(&FrameRenderer::context(), &FrameRenderer::context());
    EXPECT_EQ(FrameRenderer::context().options().workingColorSpace, FrameRenderer::colorSpace());
    EXPECT_EQ(FrameRenderer::context().options().outputColorSpace, FrameRenderer::colorSpace());
    EXPECT_FALSE(FrameRenderer::context().options().cachesIntermediates);
    const media::ColorTags video = FrameRenderer::videoColorSpace().tags();
    EXPECT_EQ(video.primaries, media::ColorPrimaries::bt709);
    EXPECT_EQ(video.transfer, media::TransferFunction::bt709);
    EXPECT_EQ(video.matrix, media::YCbCrMatrix::bt709);
}

TEST(RenderContext, RendersIntoAVideoBufferAsBgra) {
    media::PixelBuffer buffer = media::PixelBuffer::make(4, 2, media::PixelFormat::bgra8);
    const image::Image colour = FrameRenderer::solidColor(RGBA{10 / 255.0, 20 / 255.0, 30 / 255.0, 1});
    FrameRenderer::context().render(colour, buffer, FrameRenderer::videoColorSpace());
    // Each pixel is 4 bytes, so 12 bytes into row 1 is x = 3, the last pixel of a width-4 row. The
    // bytes read B, G, R, A, hence 30, 20, 10, 255.
    const std::uint8_t* p = buffer.row(1) + 12;
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    EXPECT_EQ(p[3], 255);
}

TEST(RenderContext, SolidColourThatCannotBeMadeIsBlack) {
    // A NaN component cannot form a colour, and the result is opaque black.
    const auto bytes = FrameRenderer::context().readRGBA(FrameRenderer::solidColor(RGBA{std::nan(""), 1, 1, 1}), 1, 1);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 0, 255}));
}

TEST(RenderContext, CountersChangeOnlyUnderTheLock) {
    // Four compositors draw at once while this thread holds the lock: none can
    // count a frame, and so none can finish one, until the lock is released;
    // then every drawn frame has been counted once.
    guitest::ensureGuiApplication();
    auto plan = std::make_shared<RenderPlan>();
    plan->canvas = plan->output = Size{16, 9};
    const media::MediaTimeRange everything{media::MediaTime(0, 1), media::MediaTime(1000, 1)};
    // One instruction covers 0–1000 s and names no source tracks, so each request needs no input
    // buffers.
    const auto instruction = OrvInstruction::make(everything, plan, std::vector<std::int32_t>{});
    std::vector<std::unique_ptr<OrvCompositor>> compositors;
    for (int i = 0; i < 4; ++i) compositors.push_back(std::make_unique<OrvCompositor>());
    std::vector<std::shared_ptr<media::CompositionRequest>> requests;

    // The lock is taken before any request starts, so no compositor can update the counters until
    // it is released.
    std::unique_lock held(FrameRenderer::statLock());
    // Baselines are read while this thread holds the lock, so nothing can change between these
    // reads and the checks below.
    const std::int64_t framesBefore = FrameRenderer::framesRendered();
    const double secondsBefore = FrameRenderer::renderSeconds();
    for (int i = 0; i < 40; ++i) {
        requests.push_back(std::make_shared<media::CompositionRequest>(
            media::MediaTime(i, 30), instruction, std::map<int, media::PixelBuffer>{},
            std::make_shared<media::RenderContext>(16, 9, media::ColorTags{})));
        // The 40 requests go round-robin to the 4 compositors, 10 each.
        compositors[static_cast<std::size_t>(i % 4)]->startRequest(requests.back());
    }
    // Give the compositors every chance to draw while the lock is held.
    bool anyFinished = false;
    // Polls up to 100 times, 1 ms apart, stopping early if any request finishes.
    for (int poll = 0; poll < 100 && !anyFinished; ++poll) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (const auto& r : requests) anyFinished = anyFinished || r->isFinished();
    }
    EXPECT_FALSE(anyFinished) << "a frame finished while its count was locked out";
    EXPECT_EQ(FrameRenderer::framesRendered(), framesBefore);
    EXPECT_EQ(FrameRenderer::renderSeconds(), secondsBefore);
    // Releasing the lock lets the blocked compositors count their frames and finish.
    held.unlock();

    for (const auto& r : requests) ASSERT_EQ(r->wait().status, media::CompositionResult::Status::frame);
    // The counters are read under the lock again, as the compositors update them.
    const std::lock_guard guard(FrameRenderer::statLock());
    // Each of the 40 frames was counted exactly once.
    EXPECT_EQ(FrameRenderer::framesRendered(), framesBefore + 40);
    EXPECT_GT(FrameRenderer::renderSeconds(), secondsBefore);
}
