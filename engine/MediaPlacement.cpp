#include "engine/MediaPlacement.h"

#include <algorithm>
#include <limits>

#include "engine/AssetCache.h"
#include "model/Numeric.h"
#include "platform/media/MediaError.h"

namespace orv {

namespace {

// Source position of clip-relative frame x, in source frames counted from
// sourceIn: the ramp's integral inside the clip, the starting rate outside it.
class SourcePosition {
public:
    explicit SourcePosition(const Clip& clip)
        : duration_(static_cast<double>(clip.duration)), rate_(clip.speed.rate), rampTo_(clip.speed.rampTo) {}

    double operator()(double x) const {
        const double k = std::clamp(x, 0.0, std::max(duration_, 0.0));
        if (rampTo_ && duration_ > 0) return rate_ * k + (k * ((*rampTo_ - rate_) * k)) / (duration_ + duration_) + rate_ * (x - k);
        return rate_ * k + rate_ * (x - k);
    }

private:
    double duration_ = 0;
    double rate_ = 1;
    std::optional<double> rampTo_;
};

}  // namespace

media::MediaTime destinationTime(double frame, const FrameRate& rate) {
    const double seconds = frame * static_cast<double>(rate.den) / static_cast<double>(rate.num);
    return media::MediaTime::fromSeconds(seconds, static_cast<std::int32_t>(100 * rate.num));
}

TrackAllocator::Entry& TrackAllocator::trackFrom(const media::MediaTime& firstFrame) {
    for (Entry& entry : tracks_)
        if (entry.end <= firstFrame) return entry;
    const media::CompositionTrack& track = composition_.addTrack(media::MediaType::video);
    tracks_.push_back(Entry{track.trackID(), media::MediaTime::zero()});
    return tracks_.back();
}

std::vector<PlacementPiece> placementPieces(const Clip& clip, const PlacedRange& range, double sourceEndSeconds,
                                            bool reversedCopy, const FrameRate& rate) {
    const double fps = rate.fps();
    const double a = static_cast<double>(range.a);
    const double b = static_cast<double>(range.b);
    const double lo = static_cast<double>(range.lo);
    const double hi = static_cast<double>(range.hi);
    const double sourceIn = static_cast<double>(clip.sourceIn);
    const double consumed = static_cast<double>(clip.speed.consumed(clip.duration));
    const SourcePosition position(clip);
    const auto forward = [&](double x) { return (position(x) + sourceIn) / fps; };
    const auto backward = [&](double x) { return ((consumed + sourceIn) - position(x)) / fps; };
    const auto mirrored = [&](double x) { return sourceEndSeconds - backward(x); };

    if (clip.speed.freeze) {
        if (reversedCopy)
            return {{sourceEndSeconds - (sourceIn + 1) / fps, sourceEndSeconds - sourceIn / fps, a, b}};
        const double t = sourceIn / fps;
        return {{t, t + 1 / fps, a, b}};
    }
    if (clip.speed.reverse && !reversedCopy) {
        // Without the reversed copy a reverse clip holds one frame, from the middle of its range.
        const double middle = lo + (hi - lo) * 0.5;
        const double t = backward(middle);
        return {{t, t + 1 / fps, a, b}};
    }
    if (clip.speed.reverse) return {{mirrored(lo), mirrored(hi), a, b}};
    if (!clip.speed.rampTo) return {{forward(lo), forward(hi), a, b}};

    // A ramp steps through constant speeds that follow it.
    std::vector<PlacementPiece> pieces;
    pieces.reserve(rampPieceCount);
    const auto x = [&](int k) { return lo + ((hi - lo) * k) / rampPieceCount; };
    for (int k = 0; k < rampPieceCount; ++k)
        pieces.push_back({forward(x(k)), forward(x(k + 1)), a + (x(k) - lo), a + (x(k + 1) - lo)});
    return pieces;
}

void placePieces(TrackAllocator& allocator, TrackAllocator::Entry& track, const std::vector<PlacementPiece>& pieces,
                 const std::string& path, const media::AssetTrack& sourceTrack, double sourceEndSeconds,
                 const FrameRate& rate) {
    media::CompositionTrack* compositionTrack = allocator.composition().track(track.trackID);
    if (!compositionTrack) return;
    for (PlacementPiece piece : pieces) {
        double& s0 = piece.sourceStart;
        double& s1 = piece.sourceEnd;
        double& d0 = piece.destinationStart;
        double& d1 = piece.destinationEnd;
        const double ratio = (d1 - d0) / std::max(s1 - s0, 1e-9);
        // The file has nothing before its start or after its end: keep the
        // part that exists, at the destination it would have had.
        if (s0 < 0) {
            d0 = d0 - s0 * ratio;
            s0 = 0;
        }
        if (sourceEndSeconds < s1) {
            d1 = d1 - (s1 - sourceEndSeconds) * ratio;
            s1 = sourceEndSeconds;
        }
        if (!(s1 - s0 > minimumPieceSourceSeconds) || !(d1 - d0 > minimumPieceDestinationFrames)) continue;

        const media::MediaTime t0 = destinationTime(d0, rate);
        const media::MediaTime t1 = destinationTime(d1, rate);
        const media::MediaTime destinationLength = t1 - t0;
        // A sliver that rounds to nothing on the time line would be inserted unscaled.
        if (!(destinationLength > media::MediaTime::zero())) continue;
        const media::MediaTimeRange source = media::MediaTimeRange::fromStartEnd(
            media::MediaTime::fromSeconds(s0, sourceTimescale), media::MediaTime::fromSeconds(s1, sourceTimescale));
        try {
            // Inserting past the track's end fills the gap from there to T0
            // with an empty range; a refused insertion changes nothing.
            compositionTrack->insertTimeRange(source, path, sourceTrack, t0);
        } catch (const media::MediaError&) {
            continue;  // the piece is skipped; the track's end stays
        }
        media::MediaTime placedLength = source.duration;
        if (!(source.duration == destinationLength)) {
            try {
                compositionTrack->scaleTimeRange(media::MediaTimeRange{t0, source.duration}, destinationLength);
                placedLength = destinationLength;
            } catch (const media::MediaError&) {
                // A length the track refuses leaves the piece at its own speed.
            }
        }
        track.end = t0 + placedLength;
    }
}

image::Affine orientationOf(const media::AffineTransform& preferred) {
    // Conjugating with the flip y -> -y turns a y-down matrix into its y-up form.
    return image::Affine{preferred.a, -preferred.b, -preferred.c, preferred.d, preferred.tx, -preferred.ty};
}

void placeMedia(LayerItem& layer, const MediaItem& item, std::int64_t offset, const FrameWindow& window,
                TrackAllocator& allocator, const PlacementSettings& settings) {
    const Clip& clip = layer.clip;
    const std::int64_t a = std::max(addSaturating(offset, layer.visFrom), window.lower);
    const std::int64_t b = std::min(addSaturating(offset, layer.visTo), window.upper);
    if (a >= b) return;

    const std::string path = AssetCache::picturePath(item, settings.useProxies, clip.speed.reverse);
    const bool reversedCopy = clip.speed.reverse && item.reversedPath && path == *item.reversedPath;
    const std::shared_ptr<const media::MediaAsset> asset = AssetCache::shared().asset(path);
    if (!asset) return;
    const media::AssetTrack* video = asset->firstTrack(media::MediaType::video);
    if (!video) return;
    layer.preferred = orientationOf(video->preferredTransform);
    const double sourceEndSeconds = video->timeRange.end().seconds();

    const std::int64_t clipStart = addSaturating(offset, clip.start);
    const PlacedRange range{a, b, subtractSaturating(a, clipStart), subtractSaturating(b, clipStart)};
    const std::vector<PlacementPiece> pieces = placementPieces(clip, range, sourceEndSeconds, reversedCopy, settings.rate);

    const std::optional<media::MediaTime> firstFrame = compositionTime(a, settings.rate);
    if (!firstFrame) return;
    TrackAllocator::Entry& track = allocator.trackFrom(*firstFrame);
    layer.trackID = track.trackID;
    placePieces(allocator, track, pieces, path, *video, sourceEndSeconds, settings.rate);
}

void addStemTracks(media::Composition& composition, const OrvSequence& seq, const Project& project,
                   std::int64_t frames, std::vector<AudioTrackPair>& audioTracks,
                   std::unordered_map<Uuid, Mixer::Stem>& stems) {
    const std::optional<media::MediaTime> length = compositionTime(frames, seq.rate);
    for (const Track& track : seq.audio) {
        if (track.clips.size() == 0) continue;
        std::optional<Mixer::Stem> stem = Mixer::stem(track, seq, project);
        if (!stem) continue;
        std::shared_ptr<const media::MediaAsset> asset;
        try {
            asset = media::MediaAsset::open(stem->url.string());
        } catch (const media::MediaError&) {
            continue;
        }
        const media::AssetTrack* sound = asset ? asset->firstTrack(media::MediaType::audio) : nullptr;
        if (!sound) continue;
        media::CompositionTrack& compositionTrack = composition.addTrack(media::MediaType::audio);
        try {
            const media::MediaTime duration =
                length ? media::minimum(sound->timeRange.duration, *length) : sound->timeRange.duration;
            compositionTrack.insertTimeRange(media::MediaTimeRange{media::MediaTime::zero(), duration},
                                             stem->url.string(), *sound, media::MediaTime::zero());
        } catch (const media::MediaError&) {
            // The track stays, silent; the pair and the stem are still recorded.
        }
        audioTracks.emplace_back(track.id, compositionTrack.trackID());
        stems.insert_or_assign(track.id, std::move(*stem));
    }
}

}  // namespace orv
