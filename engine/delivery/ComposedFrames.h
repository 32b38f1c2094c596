#pragma once
// The exporter's picture reader: the frames of a composition's time range in
// order, each drawn by the video composition's compositor. A thread of its
// own decodes the source frames of the next frames and queues their
// compositor requests up to `depth` frames ahead, so decoding, composing and
// the caller's encoding overlap; the caller waits for each request in turn.
//
// Source frames are decoded at the smallest size that still covers what the
// render plan draws of them in the output (a 4K clip fitted into a 1080p
// export is decoded straight to 1080p; a picture-in-picture at a third of the
// canvas to a third of that), so no full-size frame is converted or
// down-sampled only to be thrown away. Placement is relative to a frame's
// extent, so the picture is the same; scales of layers, Ken Burns paths,
// nested sequences, zoom transitions and the reframing into the output size
// are all taken into account, and a source is never enlarged.
//
// Opening a file and decoding its first frame takes a while, so a file that
// a track starts to show within the next two seconds is opened and decoded
// to that frame on a helper thread, and its reader taken over at the cut.
//
// Owned by the one thread that calls next(); cancel() may come from any thread.
#include <cstddef>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/RenderPlan.h"
#include "engine/delivery/ReadAhead.h"
#include "platform/media/CompositionFrameReader.h"
#include "platform/media/VideoComposition.h"
#include "platform/media/VideoReader.h"

namespace orv {

// How large each composition track's pictures appear in the output, as a
// factor of the canvas size (1 = a layer that fills the canvas of an export
// at the canvas size). Tracks the plan never draws have no entry.
std::map<std::int32_t, double> outputScales(const RenderPlan& plan);

// The decoding size of a source track whose pictures appear at `scale` of the
// canvas: the smallest size with the track's aspect ratio (after its
// orientation) that covers the canvas × scale, never above the natural size.
void coveringSize(int naturalWidth, int naturalHeight, const media::AffineTransform& preferred, Size canvas,
                  double scale, int& width, int& height);

class ComposedFrames {
public:
    // Frames come out in `format`: BGRA, or the encoder's 4:2:0 for an export
    // that would convert them to it anyway.
    ComposedFrames(std::shared_ptr<const media::Composition> composition,
                   std::shared_ptr<const media::VideoComposition> videoComposition, const media::MediaTimeRange& range,
                   media::PixelFormat format = media::PixelFormat::bgra8, std::size_t depth = 3);
    ~ComposedFrames();
    ComposedFrames(const ComposedFrames&) = delete;
    ComposedFrames& operator=(const ComposedFrames&) = delete;

    // The next frame, none after the last. Throws media::MediaError: the
    // reader's error (naming the file) when a source placed in the
    // composition can no longer be opened or read, decode with the
    // compositor's message when a frame fails, cancelled after cancel().
    std::optional<media::ComposedFrame> next();
    // Stops reading ahead and cancels the requests the compositor has not drawn yet.
    void cancel();

private:
    struct Pending {
        std::shared_ptr<media::CompositionRequest> request;
        media::MediaTime time;
    };
    // The readers of one composition track: the file playing now and the one
    // before it, so cutting back and forth does not reopen them.
    struct FileReader {
        std::string path;
        int trackID = 0;
        std::unique_ptr<media::VideoReader> reader;
    };
    // A reader being opened ahead of its cut.
    struct Opening {
        int compositionTrackID = 0;
        std::string path;
        int trackID = 0;
        std::future<std::unique_ptr<media::VideoReader>> reader;
    };
    std::optional<Pending> produce();
    media::PixelBuffer sourceFrame(int compositionTrackID, const media::MediaTime& t);
    media::VideoReader* readerFor(int compositionTrackID, const std::string& path, int trackID);
    std::unique_ptr<media::VideoReader> openReader(int compositionTrackID, const std::string& path, int trackID) const;
    void openAhead(const media::MediaTime& t);

    std::shared_ptr<const media::Composition> composition_;
    std::shared_ptr<const media::VideoComposition> videoComposition_;
    std::shared_ptr<media::RenderContext> context_;
    std::map<std::int32_t, double> scales_;
    Size canvas_;
    std::map<int, std::list<FileReader>> readers_;  // by composition track; the read-ahead thread's
    std::vector<Opening> opening_;                  // the read-ahead thread's
    media::MediaTimeRange range_;
    std::int64_t index_ = 0;
    std::atomic<bool> cancelled_ = false;
    ReadAhead<Pending> ahead_;  // last: its thread uses everything above
};

}  // namespace orv
