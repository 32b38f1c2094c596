#pragma once
// The custom compositor every picture goes through, for playback and export
// alike. A build cuts its time line into OrvInstructions that carry the
// render plan; for each output frame the compositor draws the plan's entries
// with the frame renderer, fits the canvas into the output size, renders it
// into an output buffer tagged BT.709 and finishes the request.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/RenderPlan.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PixelBuffer.h"
#include "platform/media/VideoComposition.h"

namespace orv {

// One time segment of a build's video composition. Made only by its
// constructor; read-only afterwards and shared between threads.
class OrvInstruction final : public media::VideoCompositionInstruction {
public:
    static constexpr bool enablePostProcessing = false;
    static constexpr bool containsTweening = true;  // the picture may change within the segment
    static constexpr std::int32_t passthroughTrackID = 0;

    // `trackIDs` in any order, repeats allowed: stored ascending without
    // repeats as requiredSourceTrackIDs (empty when the segment needs none).
    OrvInstruction(const media::MediaTimeRange& range, RenderPlanPtr plan, std::vector<RenderEntry> entries,
                   const std::vector<std::int32_t>& trackIDs);
    // Draws all of the plan's entries, sharing the plan's list instead of
    // copying it, so a build with many segments holds its entries once.
    OrvInstruction(const media::MediaTimeRange& range, RenderPlanPtr plan, const std::vector<std::int32_t>& trackIDs);

    const RenderPlanPtr plan;  // shared by every instruction of a build

private:
    std::shared_ptr<const std::vector<RenderEntry>> entryList_;  // own list, or the plan's

public:
    const std::vector<RenderEntry>& entries;  // drawing order, first at the bottom
};

// Draws the frames of one video composition. Each compositor owns one worker
// thread, its serial queue: requests are drawn one at a time in the order they
// were started. startRequest and cancelAllPendingVideoCompositionRequests may
// be called from any thread and only enqueue. Several compositors may draw at
// once; they share the render context and the caches.
class OrvCompositor final : public media::VideoCompositor {
public:
    static constexpr std::string_view queueLabel = "tavo.orvanel.compositor";
    static constexpr std::string_view errorDomain = "TAVO Orvanel";
    static constexpr int noFrameBufferCode = 1;
    static constexpr std::string_view noFrameBufferMessage = "No frame buffer";

    // The buffers it reads and writes: 32-bit BGRA.
    struct PixelAttributes {
        media::PixelFormat format = media::PixelFormat::bgra8;
        friend bool operator==(const PixelAttributes&, const PixelAttributes&) = default;
    };
    static const PixelAttributes& pixelAttributes();
    const PixelAttributes& sourcePixelBufferAttributes() const { return pixelAttributes(); }
    const PixelAttributes& requiredPixelBufferAttributesForRenderContext() const { return pixelAttributes(); }

    OrvCompositor();
    // Draws what is still queued, then stops the worker. Must not run on the
    // compositor's own queue.
    ~OrvCompositor() override;
    OrvCompositor(const OrvCompositor&) = delete;
    OrvCompositor& operator=(const OrvCompositor&) = delete;

    // Queues the frame for the request and returns at once.
    void startRequest(std::shared_ptr<media::CompositionRequest> request) override;
    // Requests queued before this call finish as cancelled; the flag is set at
    // once and cleared by a reset queued behind them, so later requests draw.
    // A frame being drawn is not stopped.
    void cancelAllPendingVideoCompositionRequests() override;
    // Keeps nothing derived from the render context.
    void renderContextChanged(const media::RenderContext&) override {}

    // Queues `work` on the compositor's serial queue behind everything queued so far.
    void async(std::function<void()> work);
    // Set while pending requests are being discarded.
    bool cancelled() const { return cancelled_.load(); }

    // The frame number of a composition time at a rate, kept fractional:
    // seconds × (num / den), the quotient taken first.
    static double frameNumber(const media::MediaTime& compositionTime, const FrameRate& rate);

private:
    void run();
    void draw(media::CompositionRequest& request);

    std::atomic<bool> cancelled_{false};
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;  // last: starts once everything above exists
};

}  // namespace orv
