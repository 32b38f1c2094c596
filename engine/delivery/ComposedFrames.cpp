#include "engine/delivery/ComposedFrames.h"

#include "platform/media/MediaError.h"

namespace orv {

ComposedFrames::ComposedFrames(std::shared_ptr<const media::Composition> composition,
                               std::shared_ptr<const media::VideoComposition> videoComposition,
                               const media::MediaTimeRange& range, std::size_t depth)
    : videoComposition_(videoComposition),
      context_(std::make_shared<media::RenderContext>(videoComposition->renderWidth, videoComposition->renderHeight,
                                                      videoComposition->colorTags)),
      sources_(std::move(composition), std::move(videoComposition)),
      range_(range),
      ahead_("tavo.orvanel.export.read", depth, [this] { return produce(); }) {}

ComposedFrames::~ComposedFrames() { ahead_.stop(); }

std::optional<ComposedFrames::Pending> ComposedFrames::produce() {
    const media::MediaTime& step = videoComposition_->frameDuration;
    if (!step.isNumeric() || step <= media::MediaTime::zero())
        throw media::MediaError(media::MediaError::Code::unsupported, "The video composition has no frame duration.");
    const media::MediaTime t = range_.start + step.multiplied(index_);
    if (t >= range_.end()) return std::nullopt;
    const auto& compositor = videoComposition_->compositor;
    if (!compositor) throw media::MediaError(media::MediaError::Code::decode, "The video composition has no compositor.");
    std::shared_ptr<const media::VideoCompositionInstruction> instruction = videoComposition_->instructionAt(t);
    if (!instruction)
        throw media::MediaError(media::MediaError::Code::decode, "No instruction covers the time " + t.description() + ".");
    auto request = std::make_shared<media::CompositionRequest>(
        t, instruction, sources_.sourceFramesAt(t, instruction->requiredSourceTrackIDs), context_);
    compositor->startRequest(request);
    ++index_;
    return Pending{std::move(request), t};
}

std::optional<media::ComposedFrame> ComposedFrames::next() {
    if (cancelled_) throw media::MediaError(media::MediaError::Code::cancelled, "Reading the composition was cancelled.");
    std::optional<Pending> pending = ahead_.next();
    if (!pending) {
        if (cancelled_) throw media::MediaError(media::MediaError::Code::cancelled, "Reading the composition was cancelled.");
        return std::nullopt;
    }
    media::CompositionResult result = pending->request->wait();
    switch (result.status) {
        case media::CompositionResult::Status::frame: return media::ComposedFrame{std::move(result.frame), pending->time};
        case media::CompositionResult::Status::cancelled:
            throw media::MediaError(media::MediaError::Code::cancelled, "Reading the composition was cancelled.");
        case media::CompositionResult::Status::error: break;
    }
    throw media::MediaError(media::MediaError::Code::decode,
                            result.errorMessage.empty() ? "The frame could not be composed." : result.errorMessage);
}

void ComposedFrames::cancel() {
    cancelled_ = true;
    ahead_.stop();
    if (videoComposition_->compositor) videoComposition_->compositor->cancelAllPendingVideoCompositionRequests();
}

}  // namespace orv
