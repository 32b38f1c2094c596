#pragma once
// Serves output frames of a composition: for a composition time it finds the
// instruction, decodes the source frame of every track the instruction needs
// (one frame-exact reader per composition track, kept between frames, so
// reading forward never seeks), and asks the compositor for the frame.
// Export reads it sequentially (nextFrame); a player keeps one per worker
// thread and asks frameAt for the times it renders ahead, or after a seek.
// One reader belongs to one thread at a time; the composition, the video
// composition and the compositor are shared.
#include <memory>
#include <optional>

#include "platform/media/Composition.h"
#include "platform/media/MediaTime.h"
#include "platform/media/VideoComposition.h"

namespace orv::media {

struct ComposedFrame {
    PixelBuffer buffer;
    MediaTime time;
};

class CompositionFrameReader {
public:
    CompositionFrameReader(std::shared_ptr<const Composition> composition,
                           std::shared_ptr<const VideoComposition> videoComposition);
    ~CompositionFrameReader();
    CompositionFrameReader(const CompositionFrameReader&) = delete;
    CompositionFrameReader& operator=(const CompositionFrameReader&) = delete;

    // The range nextFrame walks: frames at start, start + frameDuration, ...
    // while before its end. Default: 0 ... the composition's duration.
    void setTimeRange(const MediaTimeRange& range);
    const MediaTimeRange& timeRange() const;

    // The frame at composition time t, as the compositor finished it. A time
    // no instruction covers, or a video composition without a compositor,
    // gives an error result. Source files that cannot be opened or read give
    // no source frame (the compositor decides what that draws); the reason
    // goes to the "orv.media" log, once per file.
    CompositionResult frameAt(const MediaTime& t);

    // The next frame of the time range; none after the last. Throws
    // MediaError::cancelled when the request was cancelled, MediaError::decode
    // with the compositor's message when it failed.
    std::optional<ComposedFrame> nextFrame();

    // Cancels the request in flight (through the compositor) and every later
    // nextFrame until setTimeRange. Any thread.
    void cancel();

    // The source frames an instruction needs at t, without composing (for
    // callers that draw themselves, and tests).
    std::map<int, PixelBuffer> sourceFramesAt(const MediaTime& t, const std::vector<int>& trackIDs);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace orv::media
