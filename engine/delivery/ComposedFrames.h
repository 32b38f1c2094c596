#pragma once
// The exporter's picture reader: the frames of a composition's time range in
// order, each drawn by the video composition's compositor. A thread of its
// own decodes the source frames of the next frames and queues their
// compositor requests up to `depth` frames ahead, so decoding, composing and
// the caller's encoding overlap; the caller waits for each request in turn.
// Owned by the one thread that calls next(); cancel() may come from any thread.
#include <cstddef>
#include <memory>
#include <optional>

#include "engine/delivery/ReadAhead.h"
#include "platform/media/CompositionFrameReader.h"
#include "platform/media/VideoComposition.h"

namespace orv {

class ComposedFrames {
public:
    ComposedFrames(std::shared_ptr<const media::Composition> composition,
                   std::shared_ptr<const media::VideoComposition> videoComposition, const media::MediaTimeRange& range,
                   std::size_t depth = 3);
    ~ComposedFrames();
    ComposedFrames(const ComposedFrames&) = delete;
    ComposedFrames& operator=(const ComposedFrames&) = delete;

    // The next frame, none after the last. Throws media::MediaError: decode
    // with the compositor's message when a frame fails, cancelled after cancel().
    std::optional<media::ComposedFrame> next();
    // Stops reading ahead and cancels the requests the compositor has not drawn yet.
    void cancel();

private:
    struct Pending {
        std::shared_ptr<media::CompositionRequest> request;
        media::MediaTime time;
    };
    std::optional<Pending> produce();

    std::shared_ptr<const media::VideoComposition> videoComposition_;
    std::shared_ptr<media::RenderContext> context_;
    media::CompositionFrameReader sources_;  // decodes; used by the read-ahead thread only
    media::MediaTimeRange range_;
    std::int64_t index_ = 0;
    std::atomic<bool> cancelled_ = false;
    ReadAhead<Pending> ahead_;  // last: its thread uses everything above
};

}  // namespace orv
