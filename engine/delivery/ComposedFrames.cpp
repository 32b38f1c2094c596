/*
 * Produces an export's composed video frames one at a time, in time order across the requested
 * range. A serial queue calls produce ahead of the consumer. Each call decodes, in parallel, the
 * source frame of every track the instruction needs, then starts an asynchronous compositor
 * request; next waits on that request and turns it into a frame or an error. Each composition
 * track keeps a small most-recently-used list of readers, and files whose cuts start within two
 * seconds are opened and primed on their own threads beforehand. Readers decode at a reduced size
 * when the render plan shows the picture is never drawn large enough to need the full one.
 */
#include "engine/delivery/ComposedFrames.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/SerialQueue.h"

#include "engine/OrvCompositor.h"
#include "engine/AssetCache.h"
#include "platform/media/MediaError.h"

namespace orv {

namespace {

// A composition track keeps at most two open readers; when a third is needed, the least recently
// used one is closed.
constexpr std::size_t readersPerTrack = 2;
const media::MediaTime openAheadTime(2, 1);  // seconds before a cut that its file is opened
constexpr double zoomTransitionScale = 1.6;  // the largest a zoom transition draws its pictures

double largestScale(const Transform& transform) {
    // Over a Ken Burns move the larger of its start and end scale counts; the sign of a flip does
    // not.
    if (transform.kenBurns)
        return std::max(std::abs(transform.kenBurns->startScale), std::abs(transform.kenBurns->endScale));
    return std::abs(transform.scale);
}

void collectScales(const std::vector<RenderEntry>& entries, double outer, std::map<std::int32_t, double>& scales);

void collectItem(const LayerItem& item, double outer, std::map<std::int32_t, double>& scales) {
    // Scales multiply down through groups: a clip at 0.5 inside a group at 2 is drawn at 1 ×
    // outer.
    const double scale = outer * largestScale(item.clip.transform);
    // Only media layers with a track are recorded, and each track keeps the largest scale seen
    // across every place it appears.
    if (item.kind.as<LayerKind::Media>() && item.trackID != 0) {
        double& known = scales[item.trackID];
        known = std::max(known, scale);
    }
    if (const auto* group = item.kind.as<LayerKind::Group>()) collectScales(group->entries, scale, scales);
}

void collectScales(const std::vector<RenderEntry>& entries, double outer, std::map<std::int32_t, double>& scales) {
    for (const RenderEntry& entry : entries) {
        if (const auto* layer = entry.as<RenderEntry::Layer>()) {
            if (layer->item) collectItem(*layer->item, outer, scales);
        } else if (const auto* window = entry.as<RenderEntry::TransitionWindow>()) {
            // Both pictures of a zoom transition may be drawn up to 1.6 times larger, so their
            // tracks are sized for that.
            const double factor = window->transition.kind == TransitionKind::zoom ? zoomTransitionScale : 1.0;
            if (window->outgoing) collectItem(*window->outgoing, outer * factor, scales);
            if (window->incoming) collectItem(*window->incoming, outer * factor, scales);
        }
    }
}

RenderPlanPtr planOf(const media::VideoComposition& videoComposition) {
    for (const auto& instruction : videoComposition.instructions)
        if (const OrvInstruction* orv = OrvInstruction::of(*instruction); orv && orv->plan) return orv->plan;
    return nullptr;
}

}  // namespace

std::map<std::int32_t, double> outputScales(const RenderPlan& plan) {
    double reframe = 1;
    // When any side is zero or negative, reframe stays 1.
    if (plan.canvas.width > 0 && plan.canvas.height > 0 && plan.output.width > 0 && plan.output.height > 0) {
        const double a = plan.output.width / plan.canvas.width, b = plan.output.height / plan.canvas.height;
        // Fill scales the canvas until it covers the output, taking the larger ratio; any other
        // reframe fits it inside, taking the smaller.
        reframe = plan.reframe == Reframe::fill ? std::max(a, b) : std::min(a, b);
    }
    std::map<std::int32_t, double> scales;
    collectScales(plan.entries, reframe, scales);
    return scales;
}

void coveringSize(int naturalWidth, int naturalHeight, const media::AffineTransform& preferred, Size canvas,
                  double scale, int& width, int& height) {
    width = 0;  // 0 × 0: the natural size
    height = 0;
    // An unknown natural size, or a zero, negative, NaN or infinite scale, keeps the natural size.
    if (naturalWidth < 1 || naturalHeight < 1 || !(scale > 0) || !std::isfinite(scale)) return;
    double shownWidth = 0, shownHeight = 0;
    preferred.applyToSize(naturalWidth, naturalHeight, shownWidth, shownHeight);
    // A rotating preferred transform can give negative sizes; only the magnitudes matter.
    shownWidth = std::abs(shownWidth);
    shownHeight = std::abs(shownHeight);
    if (shownWidth < 1 || shownHeight < 1) return;
    // This is the fraction of the shown picture that still covers the canvas on both axes when
    // drawn at scale. A 3840 × 2160 source on a 1920 × 1080 canvas at scale 1 gives 0.5, so about
    // 1920 × 1080 is decoded.
    const double factor = std::max(canvas.width * scale / shownWidth, canvas.height * scale / shownHeight);
    // At 1 or more, or NaN, the natural size is kept; the source is never decoded larger than it
    // is.
    if (!(factor < 1)) return;
    media::fitWithin(naturalWidth, naturalHeight, static_cast<int>(std::ceil(naturalWidth * factor)),
                     static_cast<int>(std::ceil(naturalHeight * factor)), width, height);
    // Each side is held to at least 2 pixels, even for a tiny factor.
    width = std::max(width, 2);
    height = std::max(height, 2);
}

ComposedFrames::ComposedFrames(std::shared_ptr<const media::Composition> composition,
                               std::shared_ptr<const media::VideoComposition> videoComposition,
                               const media::MediaTimeRange& range, media::PixelFormat format, std::size_t depth)
    : composition_(std::move(composition)),
      videoComposition_(std::move(videoComposition)),
      // Enough buffers kept for the frames in flight (composed ahead, queued for
      // the encoder), so none is made afresh mid-export.
      context_(std::make_shared<media::RenderContext>(videoComposition_->renderWidth, videoComposition_->renderHeight,
                                                      videoComposition_->colorTags, format, depth + 16)),
      range_(range),
      ahead_("tavo.orvanel.export.read", depth, [this] { return produce(); }) {}

// Stops the producer first, because produce works on this object's members and must not run while
// they are torn down.
ComposedFrames::~ComposedFrames() { ahead_.stop(); }

std::unique_ptr<media::VideoReader> ComposedFrames::openReader(int compositionTrackID, const std::string& path,
                                                              int trackID) const {
    media::VideoReaderOptions options;
    options.trackID = trackID;
    // Without a recorded scale for the track or a readable asset track, the options keep their
    // default output size.
    const auto scale = scales_.find(compositionTrackID);
    const auto asset = AssetCache::shared().asset(path);
    const media::AssetTrack* track = asset ? asset->trackWithID(trackID) : nullptr;
    if (scale != scales_.end() && track)
        coveringSize(track->naturalWidth, track->naturalHeight, track->preferredTransform, canvas_, scale->second,
                     options.outputWidth, options.outputHeight);
    return std::make_unique<media::VideoReader>(path, options);
}

media::VideoReader* ComposedFrames::readerFor(int compositionTrackID, const std::string& path, int trackID) {
    // operator[] inserts an empty list on first use. produce pre-inserts every needed track, so
    // the parallel calls only find existing entries.
    std::list<FileReader>& list = readers_[compositionTrackID];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->path == path && it->trackID == trackID) {
            // splice moves the hit to the front without invalidating it, keeping the list ordered
            // most recently used first.
            list.splice(list.begin(), list, it);
            return list.front().reader.get();
        }
    }
    // A file the build placed but that cannot be opened now (moved, damaged
    // since) fails the export with its own message: no blank frames in its place.
    FileReader entry{path, trackID, nullptr};
    const auto opened = std::find_if(opening_.begin(), opening_.end(), [&](const Opening& o) {
        return o.compositionTrackID == compositionTrackID && o.path == path && o.trackID == trackID;
    });
    if (opened != opening_.end()) {
        std::future<std::unique_ptr<media::VideoReader>> reader = std::move(opened->reader);
        opening_.erase(opened);
        // get() waits for the opening thread and rethrows anything it threw, so an opening failure
        // surfaces at the cut that needs the file.
        entry.reader = reader.get();
    } else {
        entry.reader = openReader(compositionTrackID, path, trackID);
    }
    list.push_front(std::move(entry));
    // Popping the back destroys the least recently used reader.
    if (list.size() > readersPerTrack) list.pop_back();
    return list.front().reader.get();
}

void ComposedFrames::openAhead(const media::MediaTime& t) {
    // Only cuts that start after t and no later than t + 2 s are opened. The loop breaks at the
    // first segment past the horizon, which relies on segments being in target-start order.
    const media::MediaTime horizon = t + openAheadTime;
    for (const media::CompositionTrack* track : composition_->tracks(media::MediaType::video)) {
        const int id = track->trackID();
        for (const media::CompositionSegment& segment : track->segments()) {
            if (segment.target.start <= t) continue;
            if (segment.target.start > horizon) break;
            if (segment.isEmpty()) continue;
            const auto& list = readers_[id];
            const bool known = std::any_of(list.begin(), list.end(), [&](const FileReader& r) {
                return r.path == segment.path && r.trackID == segment.sourceTrackID;
            }) || std::any_of(opening_.begin(), opening_.end(), [&](const Opening& o) {
                return o.compositionTrackID == id && o.path == segment.path && o.trackID == segment.sourceTrackID;
            });
            // A file already open or opening for this track is not opened twice.
            if (known) continue;
            const media::MediaTime first = segment.source.start;
            // The reader is opened and decoded up to the cut's first source frame on its own
            // thread, so the cut does not wait for the seek. An entry that is never taken stays in
            // opening_; a std::async future waits for its thread when it is destroyed.
            opening_.push_back({id, segment.path, segment.sourceTrackID,
                                std::async(std::launch::async, [this, id, path = segment.path,
                                                                trackID = segment.sourceTrackID, first] {
                                    nameThisThread("tavo.orvanel.export.open");
                                    // A failure reaches the cut through the future.
                                    std::unique_ptr<media::VideoReader> reader = openReader(id, path, trackID);
                                    reader->frameAt(first);  // decoded up to the cut's frame
                                    return reader;
                                })});
        }
    }
}

media::PixelBuffer ComposedFrames::sourceFrame(int compositionTrackID, const media::MediaTime& t) {
    const media::CompositionTrack* track = composition_->track(compositionTrackID);
    // A missing or non-video track, or a time with no source (a gap), gives an empty buffer rather
    // than an error.
    if (!track || track->mediaType() != media::MediaType::video) return {};
    const std::optional<media::SourcePosition> position = track->sourcePosition(t);
    if (!position) return {};
    media::VideoReader* reader = readerFor(compositionTrackID, position->path, position->trackID);
    // A read or decode error fails the export with the file's name and the reason.
    std::optional<media::VideoFrame> frame = reader->frameAt(position->time);
    return frame ? frame->buffer : media::PixelBuffer{};
}

std::optional<ComposedFrames::Pending> ComposedFrames::produce() {
    // The plan is read once, on the first frame, before openAhead can start any reader that reads
    // scales_ and canvas_.
    if (index_ == 0) {
        if (const RenderPlanPtr plan = planOf(*videoComposition_)) {
            scales_ = outputScales(*plan);
            canvas_ = plan->canvas;
        }
    }
    const media::MediaTime& step = videoComposition_->frameDuration;
    // A zero, negative or non-numeric step would never advance t, so it is refused.
    if (!step.isNumeric() || step <= media::MediaTime::zero())
        throw media::MediaError(media::MediaError::Code::unsupported, "The video composition has no frame duration.");
    const media::MediaTime t = range_.start + step.multiplied(index_);
    // The range end is exclusive: with start 0, a 1 s range and 1/30 s steps, indexes 0 to 29 give
    // frames and index 30 ends the stream.
    if (t >= range_.end()) return std::nullopt;
    const auto& compositor = videoComposition_->compositor;
    if (!compositor) throw media::MediaError(media::MediaError::Code::decode, "The video composition has no compositor.");
    std::shared_ptr<const media::VideoCompositionInstruction> instruction = videoComposition_->instructionAt(t);
    if (!instruction)
        throw media::MediaError(media::MediaError::Code::decode, "No instruction covers the time " + t.description() + ".");

    openAhead(t);
    // Each track's readers serve one thread, so the tracks decode side by side.
    const std::vector<int>& trackIDs = instruction->requiredSourceTrackIDs;
    // Pre-inserting each track's list here keeps the parallel readerFor calls from inserting into
    // readers_ at the same time.
    for (int id : trackIDs) readers_[id];
    // Each task writes only its own slot; the map is built afterwards, on this thread.
    std::vector<media::PixelBuffer> frames(trackIDs.size());
    tbb::parallel_for(std::size_t{0}, trackIDs.size(), [&](std::size_t i) { frames[i] = sourceFrame(trackIDs[i], t); });
    std::map<int, media::PixelBuffer> sources;
    for (std::size_t i = 0; i < trackIDs.size(); ++i) sources.emplace(trackIDs[i], std::move(frames[i]));

    auto request = std::make_shared<media::CompositionRequest>(t, instruction, std::move(sources), context_);
    // The compositor works on the request asynchronously, and next() waits for its result later,
    // so composing can overlap the decoding of later frames.
    compositor->startRequest(request);
    // index_ moves only once a request has started; a throw above leaves it on the failing frame.
    ++index_;
    return Pending{std::move(request), t};
}

std::optional<media::ComposedFrame> ComposedFrames::next() {
    // After cancel, every call reports cancellation, including calls that would otherwise find the
    // queue empty.
    if (cancelled_) throw media::MediaError(media::MediaError::Code::cancelled, "Reading the composition was cancelled.");
    std::optional<Pending> pending = ahead_.next();
    if (!pending) {
        // The queue also ends when stopped, so an empty result after cancel is reported as
        // cancellation, not as the end of the range.
        if (cancelled_) throw media::MediaError(media::MediaError::Code::cancelled, "Reading the composition was cancelled.");
        return std::nullopt;
    }
    // Blocks until the compositor has finished this frame.
    media::CompositionResult result = pending->request->wait();
    switch (result.status) {
        case media::CompositionResult::Status::frame: return media::ComposedFrame{std::move(result.frame), pending->time};
        case media::CompositionResult::Status::cancelled:
            throw media::MediaError(media::MediaError::Code::cancelled, "Reading the composition was cancelled.");
        case media::CompositionResult::Status::error: break;
    }
    // An error without text still gets a message.
    throw media::MediaError(media::MediaError::Code::decode,
                            result.errorMessage.empty() ? "The frame could not be composed." : result.errorMessage);
}

void ComposedFrames::cancel() {
    cancelled_ = true;
    // Stopping the queue ends production. Cancelling the compositor's pending requests lets a
    // next() waiting on one of them return.
    ahead_.stop();
    if (videoComposition_->compositor) videoComposition_->compositor->cancelAllPendingVideoCompositionRequests();
}

}  // namespace orv
