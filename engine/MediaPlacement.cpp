#include "engine/MediaPlacement.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "engine/AssetCache.h"
#include "engine/EngineLog.h"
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

namespace {

// The length of one picture of the file: its frame duration when it states
// one, else a frame of the sequence; never more than the file holds.
double fileFrameSeconds(const media::AssetTrack& sourceTrack, double sourceEndSeconds, const FrameRate& rate) {
    double seconds = 1 / rate.fps();
    if (sourceTrack.minFrameDuration.isNumeric() && sourceTrack.minFrameDuration > media::MediaTime::zero())
        seconds = sourceTrack.minFrameDuration.seconds();
    return std::min(seconds, sourceEndSeconds);
}

}  // namespace

void placePieces(TrackAllocator& allocator, TrackAllocator::Entry& track, const std::vector<PlacementPiece>& pieces,
                 const std::string& path, const media::AssetTrack& sourceTrack, double sourceEndSeconds,
                 const FrameRate& rate, const HeldEnds& held) {
    media::CompositionTrack* compositionTrack = allocator.composition().track(track.trackID);
    if (!compositionTrack) return;

    // Lays source s0 ... s1 over destination frames d0 ... d1 after what the track holds.
    const auto lay = [&](double s0, double s1, double d0, double d1) {
        if (!(s1 - s0 > minimumPieceSourceSeconds) || !(d1 - d0 > minimumPieceDestinationFrames)) return;
        const media::MediaTime t0 = destinationTime(d0, rate);
        const media::MediaTime t1 = destinationTime(d1, rate);
        const media::MediaTime destinationLength = t1 - t0;
        // A sliver that rounds to nothing on the time line would be inserted unscaled.
        if (!(destinationLength > media::MediaTime::zero())) return;
        const media::MediaTimeRange source = media::MediaTimeRange::fromStartEnd(
            media::MediaTime::fromSeconds(s0, sourceTimescale), media::MediaTime::fromSeconds(s1, sourceTimescale));
        try {
            // Inserting past the track's end fills the gap from there to T0
            // with an empty range; a refused insertion changes nothing.
            compositionTrack->insertTimeRange(source, path, sourceTrack, t0);
        } catch (const media::MediaError& error) {
            qCWarning(lcEngine) << "build: a piece of a clip is left out:" << error.what();
            return;  // the piece is skipped; the track's end stays
        }
        media::MediaTime placedLength = source.duration;
        if (!(source.duration == destinationLength)) {
            try {
                compositionTrack->scaleTimeRange(media::MediaTimeRange{t0, source.duration}, destinationLength);
                placedLength = destinationLength;
            } catch (const media::MediaError& error) {
                // A length the track refuses leaves the piece at its own speed.
                qCWarning(lcEngine) << "build: a piece of a clip keeps its own speed:" << error.what();
            }
        }
        track.end = t0 + placedLength;
    };

    const double frameSeconds = fileFrameSeconds(sourceTrack, sourceEndSeconds, rate);
    for (const PlacementPiece& piece : pieces) {
        double s0 = piece.sourceStart;
        double s1 = piece.sourceEnd;
        double d0 = piece.destinationStart;
        double d1 = piece.destinationEnd;
        const double ratio = (d1 - d0) / std::max(s1 - s0, 1e-9);
        // The file has nothing before its start or after its end: keep the
        // part that exists, at the destination it would have had. Inside the
        // layer's held ends its first or last picture stands in for the rest.
        std::optional<double> lastHeldFrom;
        if (sourceEndSeconds < s1) {
            const double fileEnds = d1 - (s1 - sourceEndSeconds) * ratio;
            lastHeldFrom = std::max({fileEnds, d0, held.lastFrom});
            d1 = fileEnds;
            s1 = sourceEndSeconds;
        }
        if (s0 < 0) {
            const double fileStarts = d0 - s0 * ratio;
            lay(0, frameSeconds, d0, std::min({fileStarts, piece.destinationEnd, held.firstUntil}));
            d0 = fileStarts;
            s0 = 0;
        }
        lay(s0, s1, d0, d1);
        if (lastHeldFrom) lay(sourceEndSeconds - frameSeconds, sourceEndSeconds, *lastHeldFrom, piece.destinationEnd);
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
    const std::int64_t clipEnd = addSaturating(offset, clip.end());
    const PlacedRange range{a, b, subtractSaturating(a, clipStart), subtractSaturating(b, clipStart)};
    const std::vector<PlacementPiece> pieces = placementPieces(clip, range, sourceEndSeconds, reversedCopy, settings.rate);

    const std::optional<media::MediaTime> firstFrame = compositionTime(a, settings.rate);
    if (!firstFrame) return;
    TrackAllocator::Entry& track = allocator.trackFrom(*firstFrame);
    layer.trackID = track.trackID;
    // Frames outside the clip are transition handles: there the clip holds
    // the picture at the file's end rather than leave the transition nothing to mix.
    placePieces(allocator, track, pieces, path, *video, sourceEndSeconds, settings.rate,
                HeldEnds{static_cast<double>(clipStart), static_cast<double>(clipEnd)});
}

std::optional<std::string> addStemTracks(media::Composition& composition, const OrvSequence& seq,
                                         const Project& project, std::int64_t frames,
                                         std::vector<AudioTrackPair>& audioTracks,
                                         std::unordered_map<Uuid, Mixer::Stem>& stems, const Mixer::StopCheck& stop) {
    const std::optional<media::MediaTime> length = compositionTime(frames, seq.rate);
    std::optional<std::string> problem;
    std::vector<Uuid> asked;
    for (const Track& track : seq.audio) {
        if (track.clips.size() == 0) continue;
        if (stop && stop()) return problem;
        asked.push_back(track.id);
        Mixer::StemResult made = Mixer::prepareStem(track, seq, project, {}, stop);
        if (made.stopped) return problem;
        if (made.problem && !problem) problem = made.problem;
        if (!made.stem) continue;
        std::optional<Mixer::Stem> stem = std::move(made.stem);
        std::shared_ptr<const media::MediaAsset> asset;
        try {
            asset = media::MediaAsset::open(stem->url.string());
        } catch (const media::MediaError& error) {
            qCWarning(lcEngine) << "build: a track stem cannot be opened:" << error.what();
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
        } catch (const media::MediaError& error) {
            // The track stays, silent; the pair and the stem are still recorded.
            qCWarning(lcEngine) << "build: a track stem is not placed:" << error.what();
        }
        audioTracks.emplace_back(track.id, compositionTrack.trackID());
        stems.insert_or_assign(track.id, std::move(*stem));
    }
    // Tracks emptied or removed since the last build, and sequences gone from
    // the project, name no stem any more.
    Mixer::settleTracks(project, seq.id, asked);
    return problem;
}

}  // namespace orv
