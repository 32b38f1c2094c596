/*
 * Wraps a build's render plan as the payload of composition instructions and draws each
 * composition request on the compositor's serial queue. startRequest only enqueues draw. draw
 * checks the cancel flag, unpacks the OrvInstruction, renders the plan's entries at the fractional
 * frame number, reframes the canvas to the output size, writes it into a fresh pixel buffer and
 * adds to the shared frame statistics under statLock. Cancelling sets the flag and then queues its
 * reset, so draws queued before the reset see it and finish cancelled.
 */
#include "engine/OrvCompositor.h"

#include <any>
#include <chrono>
#include <exception>
#include <string>

#include "engine/EngineLog.h"
#include "engine/FrameRenderer.h"
#include "engine/Reframe.h"
#include "engine/RenderContext.h"

namespace orv {

std::shared_ptr<const media::VideoCompositionInstruction> OrvInstruction::make(
    const media::MediaTimeRange& range, RenderPlanPtr plan, std::vector<RenderEntry> entries,
    const std::vector<std::int32_t>& trackIDs) {
    // The entries move into their own shared vector, so this segment holds its own list apart from
    // the plan's.
    OrvInstruction drawing{std::move(plan), std::make_shared<const std::vector<RenderEntry>>(std::move(entries))};
    return std::make_shared<const media::VideoCompositionInstruction>(
        range, std::vector<int>(trackIDs.begin(), trackIDs.end()), std::move(drawing));
}

std::shared_ptr<const media::VideoCompositionInstruction> OrvInstruction::make(
    const media::MediaTimeRange& range, RenderPlanPtr plan, const std::vector<std::int32_t>& trackIDs) {
    // The plan's entry list, kept alive by the plan itself; an empty list without a plan.
    std::shared_ptr<const std::vector<RenderEntry>> entries =
        plan ? std::shared_ptr<const std::vector<RenderEntry>>(plan, &plan->entries)
             : std::make_shared<const std::vector<RenderEntry>>();
    OrvInstruction drawing{std::move(plan), std::move(entries)};
    return std::make_shared<const media::VideoCompositionInstruction>(
        range, std::vector<int>(trackIDs.begin(), trackIDs.end()), std::move(drawing));
}

const OrvInstruction* OrvInstruction::of(const media::VideoCompositionInstruction& instruction) {
    // any_cast on a pointer yields null when the payload holds another type or nothing, which is
    // how a segment without drawing data gives null.
    return std::any_cast<OrvInstruction>(&instruction.payload);
}

OrvCompositor::OrvCompositor() = default;

OrvCompositor::~OrvCompositor() = default;

void OrvCompositor::async(std::function<void()> work) { queue_.async(std::move(work)); }

void OrvCompositor::startRequest(std::shared_ptr<media::CompositionRequest> request) {
    if (!request) return;
    // The request is moved into the job, which keeps it alive until draw runs on the queue.
    async([this, request = std::move(request)] { draw(*request); });
}

void OrvCompositor::cancelAllPendingVideoCompositionRequests() {
    cancelled_.store(true);
    // The reset queues behind every request already queued, so those find the flag set and finish
    // cancelled; requests started after this call queue behind the reset and draw normally.
    async([this] { cancelled_.store(false); });
}

double OrvCompositor::frameNumber(const media::MediaTime& compositionTime, const FrameRate& rate) {
    // Example: 2.5 s at 30000/1001 gives 2.5 × 29.97003 ≈ 74.93, left fractional for the renderer.
    return compositionTime.seconds() * (static_cast<double>(rate.num) / static_cast<double>(rate.den));
}

void OrvCompositor::draw(media::CompositionRequest& request) {
    // Every path below finishes the request exactly once: as cancelled, with an error, or with a
    // composed frame.
    if (cancelled_.load()) {
        request.finishCancelledRequest();
        return;
    }
    const std::string domain(errorDomain);
    const std::string message(noFrameBufferMessage);
    const OrvInstruction* instruction = request.instruction() ? OrvInstruction::of(*request.instruction()) : nullptr;
    // A missing instruction, a payload of another type and a segment without a plan all fail with
    // the no-frame-buffer code.
    if (!instruction || !instruction->plan) {
        request.finishWithError(domain, noFrameBufferCode, message);
        return;
    }
    try {
        media::PixelBuffer buffer = request.renderContext().newPixelBuffer();
        // An empty buffer from the render context fails the same way as a missing plan.
        if (buffer.empty()) {
            request.finishWithError(domain, noFrameBufferCode, message);
            return;
        }
        // The timing covers drawing, reframing and writing into the buffer, not the buffer's
        // allocation.
        const auto start = std::chrono::steady_clock::now();
        const RenderPlan& plan = *instruction->plan;
        const double frame = frameNumber(request.compositionTime(), plan.rate);
        // Captures the request by reference, so it is valid only while this draw call runs.
        const FrameRenderer::FrameSource source = [&request](std::int32_t trackID) {
            return request.sourceFrameByTrackID(trackID);
        };
        image::Image picture = FrameRenderer::render(plan, *instruction->entries, frame, source);
        // The plan is drawn at canvas size first and only then fitted to the output size.
        picture = FrameRenderer::reframe(picture, plan);
        buffer.tags = media::ColorTags{media::ColorPrimaries::bt709, media::TransferFunction::bt709,
                                       media::YCbCrMatrix::bt709};
        FrameRenderer::context().render(picture, buffer, FrameRenderer::videoColorSpace());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        {
            // The lock is held only for the two counter updates, so compositors on other threads
            // wait for it only briefly.
            const std::lock_guard guard(FrameRenderer::statLock());
            FrameRenderer::framesRendered() += 1;
            FrameRenderer::renderSeconds() += took.count();
        }
        request.finishWithComposedVideoFrame(std::move(buffer));
    } catch (const std::exception& e) {
        // The request cannot be served (out of memory, a source that failed),
        // and it must still finish exactly once, saying why.
        qCWarning(lcEngine, "compositor: drawing a frame failed: %s", e.what());
        request.finishWithError(domain, drawingFailedCode, e.what());
    } catch (...) {
        qCWarning(lcEngine, "compositor: drawing a frame failed with an unknown error");
        request.finishWithError(domain, drawingFailedCode, "Drawing the frame failed");
    }
}

}  // namespace orv
