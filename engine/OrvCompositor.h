#pragma once
// The custom compositor every picture goes through, for playback and export
// alike. A build cuts its time line into OrvInstructions that carry the
// render plan; for each output frame the compositor draws the plan's entries
// with the frame renderer, fits the canvas into the output size, renders it
// into an output buffer tagged BT.709 and finishes the request.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/RenderPlan.h"
#include "engine/SerialQueue.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PixelBuffer.h"
#include "platform/media/VideoComposition.h"

namespace orv {

// What the compositor draws for one time segment of a build's video
// composition: the build's render plan and the entries to draw, carried as
// the segment's payload. Read-only once made; shared between threads.
struct OrvInstruction {
    RenderPlanPtr plan;                                       // shared by every segment of a build
    std::shared_ptr<const std::vector<RenderEntry>> entries;  // drawing order, first at the bottom

    // A segment drawing `entries`. `trackIDs` in any order, repeats allowed:
    // stored ascending without repeats as requiredSourceTrackIDs.
    static std::shared_ptr<const media::VideoCompositionInstruction> make(const media::MediaTimeRange& range,
                                                                          RenderPlanPtr plan,
                                                                          std::vector<RenderEntry> entries,
                                                                          const std::vector<std::int32_t>& trackIDs);
    // A segment drawing all of the plan's entries, sharing the plan's list
    // instead of copying it, so a build with many segments holds them once.
    static std::shared_ptr<const media::VideoCompositionInstruction> make(const media::MediaTimeRange& range,
                                                                          RenderPlanPtr plan,
                                                                          const std::vector<std::int32_t>& trackIDs);
    // The segment's drawing data; null for a segment that carries none.
    static const OrvInstruction* of(const media::VideoCompositionInstruction& instruction);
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
    static constexpr int drawingFailedCode = 2;  // the message is the failure's own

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
    void draw(media::CompositionRequest& request);

    std::atomic<bool> cancelled_{false};
    SerialQueue queue_{std::string(queueLabel)};  // last: its jobs use the members above
};

}  // namespace orv
