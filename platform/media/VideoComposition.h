#pragma once
// The video-composition contract: instructions that cut the composition time
// line into ranges (each naming the composition tracks it needs), a frame
// duration and render size, and a compositor that draws each output frame
// from a request. A request carries the composition time, the instruction,
// the decoded source frames of the needed tracks (BGRA) and a render
// context that hands out output buffers; the compositor finishes it exactly
// once: with a frame, with an error, or as cancelled. Playback and export
// both read through CompositionFrameReader, which makes the requests.
#include <any>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/MediaTime.h"
#include "platform/media/PixelBuffer.h"

namespace orv::media {

// One time segment of a video composition: the source tracks its frames
// need, and the compositor's own drawing data for it (e.g. a render plan),
// which only that compositor reads. Shared read-only between threads.
struct VideoCompositionInstruction {
    MediaTimeRange timeRange;
    std::vector<int> requiredSourceTrackIDs;  // ascending, no repeats (see setRequiredSourceTrackIDs)
    std::any payload;                         // the compositor's; empty for a segment it has nothing for

    VideoCompositionInstruction() = default;
    VideoCompositionInstruction(const MediaTimeRange& range, std::vector<int> trackIDs, std::any payload_ = {})
        : timeRange(range), payload(std::move(payload_)) {
        setRequiredSourceTrackIDs(std::move(trackIDs));
    }
    // Stores the ids sorted ascending without repeats.
    void setRequiredSourceTrackIDs(std::vector<int> trackIDs);
};

// Hands out output buffers of the render size, tagged BT.709 (or the
// composition's tags): BGRA, or for a requester that encodes them, the
// encoder's 4:2:0 (`keep` buffers are recycled). Thread-safe.
class RenderContext {
public:
    RenderContext(int width, int height, ColorTags tags, PixelFormat format = PixelFormat::bgra8, std::size_t keep = 8);
    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat pixelFormat() const { return pool_.format(); }
    const ColorTags& colorTags() const { return tags_; }
    // A new output buffer (contents undefined); empty when none can be made.
    PixelBuffer newPixelBuffer();

private:
    int width_ = 0;
    int height_ = 0;
    ColorTags tags_;
    PixelBufferPool pool_;
};

struct CompositionResult {
    enum class Status { frame, error, cancelled };
    Status status = Status::cancelled;
    PixelBuffer frame;         // when status is frame
    std::string errorDomain;   // when status is error
    int errorCode = 0;
    std::string errorMessage;
    // The requester's host clock when the request finished, if it asked for a stamp.
    std::optional<std::int64_t> finishedHostNanoseconds;
};

class CompositionRequest {
public:
    CompositionRequest(MediaTime compositionTime, std::shared_ptr<const VideoCompositionInstruction> instruction,
                       std::map<int, PixelBuffer> sourceFrames, std::shared_ptr<RenderContext> renderContext);

    const MediaTime& compositionTime() const { return compositionTime_; }
    const std::shared_ptr<const VideoCompositionInstruction>& instruction() const { return instruction_; }
    RenderContext& renderContext() const { return *renderContext_; }
    // The decoded frame of a composition track at this time (BGRA, read-only),
    // or none when the track shows nothing here or its file cannot be read.
    std::optional<PixelBuffer> sourceFrameByTrackID(int trackID) const;

    // Before the request is started: the result is stamped with this clock at
    // the moment it finishes, not when the requester gets round to reading it.
    void stampFinishWith(std::function<std::int64_t()> hostNanoseconds) { finishClock_ = std::move(hostNanoseconds); }

    // Exactly one of these takes effect; later calls are ignored. Any thread.
    void finishWithComposedVideoFrame(PixelBuffer frame);
    void finishWithError(std::string domain, int code, std::string message);
    void finishCancelledRequest();

    // For the requester: blocks until finished.
    CompositionResult wait();
    bool isFinished() const;

private:
    void finish(CompositionResult result);

    MediaTime compositionTime_;
    std::shared_ptr<const VideoCompositionInstruction> instruction_;
    std::map<int, PixelBuffer> sourceFrames_;
    std::shared_ptr<RenderContext> renderContext_;
    std::function<std::int64_t()> finishClock_;
    mutable std::mutex lock_;
    std::condition_variable finished_;
    std::optional<CompositionResult> result_;
};

// Draws output frames. startRequest may be called from several threads; an
// implementation queues the work and finishes each request exactly once.
class VideoCompositor {
public:
    virtual ~VideoCompositor() = default;
    virtual void startRequest(std::shared_ptr<CompositionRequest> request) = 0;
    // Requests already started but not yet drawn finish as cancelled.
    virtual void cancelAllPendingVideoCompositionRequests() = 0;
    virtual void renderContextChanged(const RenderContext&) {}
};

struct VideoComposition {
    std::vector<std::shared_ptr<const VideoCompositionInstruction>> instructions;  // ascending, tiling the time line
    MediaTime frameDuration = MediaTime(1, 30);
    int renderWidth = 0;
    int renderHeight = 0;
    ColorTags colorTags;  // BT.709 primaries, transfer and matrix
    std::shared_ptr<VideoCompositor> compositor;

    // The instruction whose range holds t, or null.
    std::shared_ptr<const VideoCompositionInstruction> instructionAt(const MediaTime& t) const;
};

}  // namespace orv::media
