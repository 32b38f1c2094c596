// The compositor: instructions, frame numbers from composition times, drawing
// into output buffers tagged BT.709, the error and cancel paths of its queue,
// and the frame counters.
#include "engine/OrvCompositor.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "GuiTestSupport.h"
#include "engine/FrameRenderer.h"
#include "engine/RenderContext.h"

namespace orv {
namespace {

using media::CompositionRequest;
using media::CompositionResult;
using media::MediaTime;
using media::MediaTimeRange;
using media::PixelBuffer;

class OrvCompositorTest : public ::testing::Test {
protected:
    // Runs before every test, so the GUI application that ensureGuiApplication provides exists
    // before any compositor or renderer is made.
    void SetUp() override { guitest::ensureGuiApplication(); }
};

// Builds a color layer whose clip and plain and visible bounds all span frames from..to; in the
// drawing test, colorLayer(red, 1001, 1002) shows in frame 1001 but not in frame 1000.
LayerItemPtr colorLayer(RGBA color, std::int64_t from, std::int64_t to) {
    auto item = std::make_shared<LayerItem>();
    item->kind = LayerKind::color(color);
    item->clip.start = from;
    item->clip.duration = to - from;
    item->plainFrom = item->visFrom = from;
    item->plainTo = item->visTo = to;
    return item;
}

// Output is set equal to canvas; a test that wants reframing overrides plan->output and
// plan->reframe afterwards, as the reframe test does.
std::shared_ptr<RenderPlan> makePlan(Size canvas, FrameRate rate, std::vector<RenderEntry> entries) {
    auto plan = std::make_shared<RenderPlan>();
    plan->canvas = canvas;
    plan->output = canvas;
    plan->rate = rate;
    plan->entries = std::move(entries);
    return plan;
}

// The range runs from 0 to 1,000,000 seconds, so it covers every composition time these tests ask
// for, and the entries handed over are the plan's own list.
std::shared_ptr<const media::VideoCompositionInstruction> instructionFor(const std::shared_ptr<RenderPlan>& plan,
                                                                         std::vector<std::int32_t> trackIDs = {}) {
    const MediaTimeRange everything{MediaTime(0, 1), MediaTime(1'000'000, 1)};
    return OrvInstruction::make(everything, plan, plan->entries, trackIDs);
}

// Tags no compositor output should keep.
const media::ColorTags otherTags{media::ColorPrimaries::bt601, media::TransferFunction::srgb,
                                 media::YCbCrMatrix::bt601};

// The render context is tagged with otherTags, so a BT.709 tag on a result cannot come from the
// context. A width and height of 0 give a request with no output buffer, which the failure test
// relies on.
std::shared_ptr<CompositionRequest> request(std::shared_ptr<const media::VideoCompositionInstruction> instruction,
                                            MediaTime time, int width, int height,
                                            std::map<int, PixelBuffer> sources = {}) {
    return std::make_shared<CompositionRequest>(time, std::move(instruction), std::move(sources),
                                                std::make_shared<media::RenderContext>(width, height, otherTags));
}

// B, G, R, A of the pixel at column x of row `rowFromTop`.
std::array<int, 4> bgraAt(const PixelBuffer& buffer, int x, int rowFromTop) {
    // Each pixel takes four bytes in B, G, R, A order, so column x starts 4 * x bytes into the
    // row; for example, x = 8 starts at byte 32.
    const std::uint8_t* p = buffer.row(rowFromTop) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

const media::ColorTags bt709{media::ColorPrimaries::bt709, media::TransferFunction::bt709, media::YCbCrMatrix::bt709};

// Holds the compositor's queue until released, so requests can pile up behind it.
class QueueGate {
public:
    // Queues a task that marks itself entered and then blocks until open_ is set. The constructor
    // returns only after entered_ is true, so the queue is surely held and every request started
    // later waits behind the task. open() must be called before the gate goes out of scope,
    // because the queued task uses this.
    explicit QueueGate(OrvCompositor& compositor) {
        compositor.async([this] {
            std::unique_lock guard(lock_);
            entered_ = true;
            changed_.notify_all();
            changed_.wait(guard, [this] { return open_; });
        });
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return entered_; });
    }
    // open_ is written under the lock and the waiter rechecks it under the same lock, so notifying
    // after the lock is released cannot lose the wakeup.
    void open() {
        {
            const std::lock_guard guard(lock_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    // The lock guards entered_ and open_. One condition variable carries both signals: the queued
    // task waits on it for open_, and the constructor waits on it for entered_.
    std::mutex lock_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

// OrvInstruction::make sorts the track IDs and drops duplicates, so {5, 3, 5, 1, 3} becomes {1, 3,
// 5}, and an empty list stays empty.
TEST_F(OrvCompositorTest, InstructionSortsAndDeduplicatesTrackIDs) {
    auto plan = makePlan(Size{16, 9}, FrameRate{30, 1}, {});
    const MediaTimeRange range{MediaTime(0, 30), MediaTime(10, 30)};
    const auto some = OrvInstruction::make(range, plan, {}, {5, 3, 5, 1, 3});
    EXPECT_EQ(some->requiredSourceTrackIDs, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(some->timeRange, range);
    ASSERT_TRUE(OrvInstruction::of(*some));
    EXPECT_EQ(OrvInstruction::of(*some)->plan, plan);
    const auto none = OrvInstruction::make(range, plan, {}, {});
    EXPECT_TRUE(none->requiredSourceTrackIDs.empty());
    auto withEntries = makePlan(Size{16, 9}, FrameRate{30, 1}, {RenderEntry::layer(colorLayer(RGBA{1, 0, 0, 1}, 0, 5))});
    // This overload takes no entry list and uses the plan's entries. The address comparison below
    // shows that the instruction points at plan->entries rather than holding a copy.
    const auto whole = OrvInstruction::make(range, withEntries, {2});
    const std::vector<RenderEntry>& entries = *OrvInstruction::of(*whole)->entries;
    EXPECT_EQ(&entries, &withEntries->entries) << "the plan's own entry list, not a copy";
    // A segment of another compositor carries nothing of ours.
    EXPECT_EQ(OrvInstruction::of(media::VideoCompositionInstruction(range, {})), nullptr);
}

TEST_F(OrvCompositorTest, FrameNumberFromCompositionTime) {
    const FrameRate ntsc{30000, 1001};
    // A time of 1001 * 1001 / 30000 s at 30000/1001 fps gives (1001 * 1001 / 30000) * (30000 /
    // 1001) = 1001 frames. EXPECT_NEAR absorbs floating rounding, and frameIndex must still land
    // on the integer 1001.
    const double frame = OrvCompositor::frameNumber(MediaTime(1001 * 1001, 30000), ntsc);
    EXPECT_NEAR(frame, 1001, 1e-9);
    EXPECT_EQ(FrameRenderer::frameIndex(frame), 1001);
    // Half a second at 30 fps is frame 15.
    EXPECT_DOUBLE_EQ(OrvCompositor::frameNumber(MediaTime(1, 2), FrameRate{30, 1}), 15);
}

TEST_F(OrvCompositorTest, DrawsTheFrameOfTheCompositionTimeTaggedBT709) {
    // At 30000/1001 a red layer lives only in frame 1001, over a blue one.
    auto plan = makePlan(Size{16, 9}, FrameRate{30000, 1001},
                         {RenderEntry::layer(colorLayer(RGBA{0, 0, 1, 1}, 0, 2000)),
                          RenderEntry::layer(colorLayer(RGBA{1, 0, 0, 1}, 1001, 1002))});
    auto compositor = std::make_shared<OrvCompositor>();
    // Each call builds a fresh instruction and request and blocks on wait(), so the two frames are
    // drawn one after the other.
    auto atFrame = [&](std::int64_t frame) {
        auto r = request(instructionFor(plan), MediaTime(frame * 1001, 30000), 16, 9);
        compositor->startRequest(r);
        return r->wait();
    };
    const CompositionResult hit = atFrame(1001);
    ASSERT_EQ(hit.status, CompositionResult::Status::frame);
    EXPECT_EQ(hit.frame.width, 16);
    EXPECT_EQ(hit.frame.height, 9);
    EXPECT_EQ(hit.frame.tags, bt709);
    // Pure red reads as B = 0, G = 0, R = 255. The red layer comes later in the entry list and
    // covers the blue one in frame 1001.
    EXPECT_EQ(bgraAt(hit.frame, 8, 4), (std::array<int, 4>{0, 0, 255, 255}));
    const CompositionResult before = atFrame(1000);
    ASSERT_EQ(before.status, CompositionResult::Status::frame);
    EXPECT_EQ(before.frame.tags, bt709);
    // In frame 1000 the red layer is not live, so only the blue layer shows: B = 255.
    EXPECT_EQ(bgraAt(before.frame, 8, 4), (std::array<int, 4>{255, 0, 0, 255}));
}

// The media path does not exist, so pixels can reach this layer only as a source frame. The frame
// is keyed by track ID 4, which matches item->trackID and the instruction's required IDs.
TEST_F(OrvCompositorTest, SourceFramesReachMediaLayers) {
    auto item = std::make_shared<LayerItem>();
    item->kind = LayerKind::media("/nowhere/clip.mov");
    item->clip.duration = 10;
    item->plainTo = item->visTo = 10;
    item->trackID = 4;
    auto plan = makePlan(Size{8, 8}, FrameRate{30, 1}, {RenderEntry::layer(item)});
    PixelBuffer green = PixelBuffer::make(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* p = green.row(y) + 4 * x;
            // Fills each pixel in BGRA order, giving opaque green with G = 180.
            p[0] = 0, p[1] = 180, p[2] = 0, p[3] = 255;
        }
    OrvCompositor compositor;
    auto drawn = request(instructionFor(plan, {4}), MediaTime(1, 30), 8, 8, {{4, green}});
    auto missing = request(instructionFor(plan, {4}), MediaTime(1, 30), 8, 8);
    compositor.startRequest(drawn);
    // Both requests are started before either is waited on, so they sit in the queue together.
    compositor.startRequest(missing);
    const CompositionResult withFrame = drawn->wait();
    const CompositionResult withoutFrame = missing->wait();
    ASSERT_EQ(withFrame.status, CompositionResult::Status::frame);
    EXPECT_EQ(bgraAt(withFrame.frame, 3, 3), (std::array<int, 4>{0, 180, 0, 255}));
    ASSERT_EQ(withoutFrame.status, CompositionResult::Status::frame) << "a missing source frame never fails";
    // When no source frame is given for track 4, the result is still a frame, and the layer's area
    // comes out opaque black.
    EXPECT_EQ(bgraAt(withoutFrame.frame, 3, 3), (std::array<int, 4>{0, 0, 0, 255}));
}

TEST_F(OrvCompositorTest, ReframesTheCanvasIntoTheOutputSize) {
    auto plan = makePlan(Size{64, 36}, FrameRate{30, 1}, {RenderEntry::layer(colorLayer(RGBA{1, 0, 0, 1}, 0, 10))});
    plan->output = Size{36, 64};
    plan->reframe = Reframe::fit;
    OrvCompositor compositor;
    auto r = request(instructionFor(plan), MediaTime(0, 30), 36, 64);
    compositor.startRequest(r);
    const CompositionResult result = r->wait();
    ASSERT_EQ(result.status, CompositionResult::Status::frame);
    EXPECT_EQ(bgraAt(result.frame, 18, 32), (std::array<int, 4>{0, 0, 255, 255})) << "the band in the middle";
    EXPECT_EQ(bgraAt(result.frame, 18, 2), (std::array<int, 4>{0, 0, 0, 255})) << "black bar above";
    EXPECT_EQ(bgraAt(result.frame, 18, 61), (std::array<int, 4>{0, 0, 0, 255})) << "black bar below";
}

// Each case fails with the same domain, code and message. The frame counters are checked to stay
// unchanged, so a failed request counts neither a frame nor render time.
TEST_F(OrvCompositorTest, RequestsThatCannotBeServedFailWithNoFrameBuffer) {
    auto plan = makePlan(Size{16, 9}, FrameRate{30, 1}, {RenderEntry::layer(colorLayer(RGBA{1, 0, 0, 1}, 0, 10))});
    const MediaTimeRange range{MediaTime(0, 1), MediaTime(10, 1)};
    const struct {
        std::shared_ptr<const media::VideoCompositionInstruction> instruction;
        int width, height;
        const char* what;
    } cases[] = {
        {std::make_shared<media::VideoCompositionInstruction>(range, std::vector<int>{}), 16, 9,
         "an instruction without our drawing data"},
        {instructionFor(plan), 0, 0, "no output buffer"},
        {OrvInstruction::make(range, nullptr, std::vector<RenderEntry>{}, std::vector<std::int32_t>{}),
         16, 9, "an instruction without a plan"},
    };
    OrvCompositor compositor;
    // Both counters are read under statLock, so the before values form a consistent pair.
    for (const auto& c : cases) {
        std::int64_t framesBefore = 0;
        double secondsBefore = 0;
        {
            const std::lock_guard guard(FrameRenderer::statLock());
            framesBefore = FrameRenderer::framesRendered();
            secondsBefore = FrameRenderer::renderSeconds();
        }
        // The second case keeps a valid plan and fails only because the render context is 0x0.
        auto r = request(c.instruction, MediaTime(0, 30), c.width, c.height);
        compositor.startRequest(r);
        const CompositionResult result = r->wait();
        EXPECT_EQ(result.status, CompositionResult::Status::error) << c.what;
        EXPECT_EQ(result.errorDomain, "TAVO Orvanel") << c.what;
        EXPECT_EQ(result.errorCode, 1) << c.what;
        EXPECT_EQ(result.errorMessage, "No frame buffer") << c.what;
        const std::lock_guard guard(FrameRenderer::statLock());
        EXPECT_EQ(FrameRenderer::framesRendered(), framesBefore) << c.what;
        EXPECT_EQ(FrameRenderer::renderSeconds(), secondsBefore) << c.what;
    }
}

// Even an empty plan draws frames. Waiting on each request before starting the next keeps the
// three draws sequential.
TEST_F(OrvCompositorTest, EveryDrawnFrameIsCounted) {
    auto plan = makePlan(Size{16, 9}, FrameRate{30, 1}, {});
    OrvCompositor compositor;
    std::int64_t framesBefore = 0;
    double secondsBefore = 0;
    {
        const std::lock_guard guard(FrameRenderer::statLock());
        framesBefore = FrameRenderer::framesRendered();
        secondsBefore = FrameRenderer::renderSeconds();
    }
    for (int i = 0; i < 3; ++i) {
        auto r = request(instructionFor(plan), MediaTime(i, 30), 16, 9);
        compositor.startRequest(r);
        ASSERT_EQ(r->wait().status, CompositionResult::Status::frame);
    }
    const std::lock_guard guard(FrameRenderer::statLock());
    // Other suites may draw at the same time only through their own compositors,
    // and none run concurrently here: exactly our three frames.
    EXPECT_EQ(FrameRenderer::framesRendered(), framesBefore + 3);
    // Render time is only required to grow, because its exact amount depends on timing.
    EXPECT_GT(FrameRenderer::renderSeconds(), secondsBefore);
}

// The gate holds the queue, so three requests pile up unserved before the cancel is issued.
TEST_F(OrvCompositorTest, CancelDiscardsTheRequestsWaitingAndTheNextOneDraws) {
    auto plan = makePlan(Size{16, 9}, FrameRate{30, 1}, {});
    OrvCompositor compositor;
    QueueGate gate(compositor);
    std::vector<std::shared_ptr<CompositionRequest>> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(request(instructionFor(plan), MediaTime(i, 30), 16, 9));
        compositor.startRequest(waiting.back());
    }
    // Cancelling sets the flag right away, and the waiting requests all finish as cancelled once
    // the queue runs. A request started after the cancel is still drawn, because the flag has been
    // reset by the time its turn comes.
    compositor.cancelAllPendingVideoCompositionRequests();
    EXPECT_TRUE(compositor.cancelled()) << "set at once, on the calling thread";
    auto next = request(instructionFor(plan), MediaTime(3, 30), 16, 9);
    compositor.startRequest(next);
    // The gate opens only after next has been queued, so next is served behind the cancelled
    // requests.
    gate.open();
    for (const auto& r : waiting) EXPECT_EQ(r->wait().status, CompositionResult::Status::cancelled);
    EXPECT_EQ(next->wait().status, CompositionResult::Status::frame);
    EXPECT_FALSE(compositor.cancelled()) << "the reset ran before the next request";
}

// The compositor is destroyed while its four requests may still be queued. Each one must already
// be finished when the block ends, and as a drawn frame rather than a cancelled one.
TEST_F(OrvCompositorTest, DestroyingTheCompositorFinishesEveryQueuedRequest) {
    auto plan = makePlan(Size{16, 9}, FrameRate{30, 1}, {});
    std::vector<std::shared_ptr<CompositionRequest>> queued;
    {
        OrvCompositor compositor;
        for (int i = 0; i < 4; ++i) {
            queued.push_back(request(instructionFor(plan), MediaTime(i, 30), 16, 9));
            compositor.startRequest(queued.back());
        }
    }
    for (const auto& r : queued) {
        EXPECT_TRUE(r->isFinished());
        EXPECT_EQ(r->wait().status, CompositionResult::Status::frame);
    }
}

TEST_F(OrvCompositorTest, SeveralCompositorsDrawAtTheSameTime) {
    auto plan = makePlan(Size{32, 18}, FrameRate{30, 1}, {RenderEntry::layer(colorLayer(RGBA{0, 1, 0, 1}, 0, 100))});
    OrvCompositor player, exporter;
    std::vector<std::shared_ptr<CompositionRequest>> requests;
    // Odd indices go to player and even indices to exporter, so each compositor gets ten requests
    // in flight at once. Every result must show the green layer at the canvas centre (16, 9).
    for (int i = 0; i < 20; ++i) {
        requests.push_back(request(instructionFor(plan), MediaTime(i, 30), 32, 18));
        (i % 2 ? player : exporter).startRequest(requests.back());
    }
    for (const auto& r : requests) {
        const CompositionResult result = r->wait();
        ASSERT_EQ(result.status, CompositionResult::Status::frame);
        EXPECT_EQ(bgraAt(result.frame, 16, 9), (std::array<int, 4>{0, 255, 0, 255}));
    }
}

}  // namespace
}  // namespace orv
