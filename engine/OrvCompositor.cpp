#include "engine/OrvCompositor.h"

#include <pthread.h>

#include <chrono>
#include <exception>
#include <string>

#include "engine/FrameRenderer.h"
#include "engine/Reframe.h"
#include "engine/RenderContext.h"

namespace orv {

OrvInstruction::OrvInstruction(const media::MediaTimeRange& range, RenderPlanPtr plan_,
                               std::vector<RenderEntry> entries_, const std::vector<std::int32_t>& trackIDs)
    : media::VideoCompositionInstruction(range, std::vector<int>(trackIDs.begin(), trackIDs.end())),
      plan(std::move(plan_)),
      entryList_(std::make_shared<const std::vector<RenderEntry>>(std::move(entries_))),
      entries(*entryList_) {}

namespace {
// The plan's entry list, kept alive by the plan itself; an empty list without a plan.
std::shared_ptr<const std::vector<RenderEntry>> entriesOf(const RenderPlanPtr& plan) {
    if (!plan) return std::make_shared<const std::vector<RenderEntry>>();
    return std::shared_ptr<const std::vector<RenderEntry>>(plan, &plan->entries);
}
}  // namespace

OrvInstruction::OrvInstruction(const media::MediaTimeRange& range, RenderPlanPtr plan_,
                               const std::vector<std::int32_t>& trackIDs)
    : media::VideoCompositionInstruction(range, std::vector<int>(trackIDs.begin(), trackIDs.end())),
      plan(std::move(plan_)),
      entryList_(entriesOf(plan)),
      entries(*entryList_) {}

const OrvCompositor::PixelAttributes& OrvCompositor::pixelAttributes() {
    static const PixelAttributes attributes;
    return attributes;
}

OrvCompositor::OrvCompositor() : worker_([this] { run(); }) {}

OrvCompositor::~OrvCompositor() {
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
}

void OrvCompositor::async(std::function<void()> work) {
    {
        const std::lock_guard guard(lock_);
        jobs_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void OrvCompositor::startRequest(std::shared_ptr<media::CompositionRequest> request) {
    if (!request) return;
    async([this, request = std::move(request)] { draw(*request); });
}

void OrvCompositor::cancelAllPendingVideoCompositionRequests() {
    cancelled_.store(true);
    async([this] { cancelled_.store(false); });
}

double OrvCompositor::frameNumber(const media::MediaTime& compositionTime, const FrameRate& rate) {
    return compositionTime.seconds() * (static_cast<double>(rate.num) / static_cast<double>(rate.den));
}

void OrvCompositor::run() {
    // Thread names are limited to 15 characters.
    const std::string name(queueLabel.substr(0, 15));
    pthread_setname_np(pthread_self(), name.c_str());
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and everything queued has run
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            job();
        } catch (...) {
            // A failing job must not take the queue down; frame jobs finish their requests themselves.
        }
    }
}

void OrvCompositor::draw(media::CompositionRequest& request) {
    if (cancelled_.load()) {
        request.finishCancelledRequest();
        return;
    }
    const std::string domain(errorDomain);
    const std::string message(noFrameBufferMessage);
    const auto* instruction = dynamic_cast<const OrvInstruction*>(request.instruction().get());
    if (!instruction || !instruction->plan) {
        request.finishWithError(domain, noFrameBufferCode, message);
        return;
    }
    try {
        media::PixelBuffer buffer = request.renderContext().newPixelBuffer();
        if (buffer.empty()) {
            request.finishWithError(domain, noFrameBufferCode, message);
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const RenderPlan& plan = *instruction->plan;
        const double frame = frameNumber(request.compositionTime(), plan.rate);
        const FrameRenderer::FrameSource source = [&request](std::int32_t trackID) {
            return request.sourceFrameByTrackID(trackID);
        };
        image::Image picture = FrameRenderer::render(plan, instruction->entries, frame, source);
        picture = FrameRenderer::reframe(picture, plan);
        buffer.tags = media::ColorTags{media::ColorPrimaries::bt709, media::TransferFunction::bt709,
                                       media::YCbCrMatrix::bt709};
        FrameRenderer::context().render(picture, buffer, FrameRenderer::videoColorSpace());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        {
            const std::lock_guard guard(FrameRenderer::statLock());
            FrameRenderer::framesRendered() += 1;
            FrameRenderer::renderSeconds() += took.count();
        }
        request.finishWithComposedVideoFrame(std::move(buffer));
    } catch (const std::exception&) {
        // Out of memory while drawing: the request cannot be served, and it
        // must still finish exactly once.
        request.finishWithError(domain, noFrameBufferCode, message);
    }
}

}  // namespace orv
