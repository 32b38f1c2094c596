/*
 * Implements the composition contract's shared pieces. Instruction track ids are normalised when
 * stored, and render contexts hand out tagged output buffers from a pool. A request keeps its
 * first result under a mutex and wakes any thread blocked in wait(). Instructions are looked up by
 * time with a binary search.
 */
#include "platform/media/VideoComposition.h"

#include <algorithm>
#include <new>

#include "platform/media/MediaLog.h"

namespace orv::media {

void VideoCompositionInstruction::setRequiredSourceTrackIDs(std::vector<int> trackIDs) {
    // Sorting first lets unique drop every repeat, not just neighbours: {3, 1, 3} becomes {1, 3}.
    std::sort(trackIDs.begin(), trackIDs.end());
    trackIDs.erase(std::unique(trackIDs.begin(), trackIDs.end()), trackIDs.end());
    requiredSourceTrackIDs = std::move(trackIDs);
}

RenderContext::RenderContext(int width, int height, ColorTags tags, PixelFormat format, std::size_t keep)
    : width_(width), height_(height), tags_(tags), pool_(width, height, format, keep) {}

// Out of memory, this logs and returns an empty buffer instead of throwing. Otherwise each buffer
// gets the context's colour tags.
PixelBuffer RenderContext::newPixelBuffer() {
    try {
        PixelBuffer buffer = pool_.make();
        buffer.tags = tags_;
        return buffer;
    } catch (const std::bad_alloc&) {
        qCWarning(orv::lcMedia) << "No memory for a frame buffer of" << width_ << "x" << height_;
        return {};
    }
}

CompositionRequest::CompositionRequest(MediaTime compositionTime,
                                       std::shared_ptr<const VideoCompositionInstruction> instruction,
                                       std::map<int, PixelBuffer> sourceFrames,
                                       std::shared_ptr<RenderContext> renderContext)
    : compositionTime_(compositionTime),
      instruction_(std::move(instruction)),
      sourceFrames_(std::move(sourceFrames)),
      renderContext_(std::move(renderContext)) {}

std::optional<PixelBuffer> CompositionRequest::sourceFrameByTrackID(int trackID) const {
    auto found = sourceFrames_.find(trackID);
    // A track that is present but holds an empty buffer counts as having no frame, like a missing
    // track.
    if (found == sourceFrames_.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

void CompositionRequest::finish(CompositionResult result) {
    // The clock is read before the lock, so a call that is then ignored still reads it but stores
    // nothing.
    if (finishClock_) result.finishedHostNanoseconds = finishClock_();
    {
        std::lock_guard guard(lock_);
        // The first result wins. Later finishes, including cancellation, change nothing.
        if (result_) return;
        result_ = std::move(result);
    }
    // Notifying after the lock is released is fine because waiters re-check result_ under the
    // lock.
    finished_.notify_all();
}

void CompositionRequest::finishWithComposedVideoFrame(PixelBuffer frame) {
    CompositionResult result;
    result.status = CompositionResult::Status::frame;
    result.frame = std::move(frame);
    finish(std::move(result));
}

void CompositionRequest::finishWithError(std::string domain, int code, std::string message) {
    CompositionResult result;
    result.status = CompositionResult::Status::error;
    result.errorDomain = std::move(domain);
    result.errorCode = code;
    result.errorMessage = std::move(message);
    finish(std::move(result));
}

// A default CompositionResult already has status cancelled.
void CompositionRequest::finishCancelledRequest() { finish(CompositionResult{}); }

CompositionResult CompositionRequest::wait() {
    std::unique_lock guard(lock_);
    // The predicate covers spurious wakeups and a finish that happened before wait.
    finished_.wait(guard, [&] { return result_.has_value(); });
    return *result_;
}

bool CompositionRequest::isFinished() const {
    std::lock_guard guard(lock_);
    return result_.has_value();
}

std::shared_ptr<const VideoCompositionInstruction> VideoComposition::instructionAt(const MediaTime& t) const {
    // upper_bound finds the first instruction starting after t. With starts 0, 10 and 20 and t =
    // 15, it finds the one at 20, and the loop then checks the one at 10.
    auto found = std::upper_bound(instructions.begin(), instructions.end(), t,
                                  [](const MediaTime& time, const std::shared_ptr<const VideoCompositionInstruction>& i) {
                                      return time < i->timeRange.start;
                                  });
    // Instructions are in ascending order; look back from the first that starts after t.
    while (found != instructions.begin()) {
        --found;
        if ((*found)->timeRange.containsTime(t)) return *found;
        if ((*found)->timeRange.end() <= t) break;
    }
    return nullptr;
}

}  // namespace orv::media
