#pragma once
// Media placement for one composition build: which file a media layer reads,
// which source ranges land at which composition times for normal, reversed,
// frozen and ramped clips, how composition video tracks are shared between
// layers (first fit), and the stem sound tracks.
//
// Time bases, with (num, den) the build's rate and fps = num / den:
//  - a destination frame x (fractional allowed) is the composition time of
//    x * den / num seconds with preferred timescale 100 * num;
//  - a source time in seconds uses the preferred timescale 90000;
//  - the allocator compares track ends with the time of a layer's first
//    placed frame a: value a * den, timescale num.
// Callers keep 100 * num within a signed 32-bit timescale.
//
// Threads: everything here belongs to the one build that runs it, on the
// build's thread; only the asset cache and the stem table are shared (and
// locked by their owners).
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/AudioMix.h"
#include "engine/RenderPlan.h"
#include "engine/Stems.h"
#include "model/Project.h"
#include "platform/media/Asset.h"
#include "platform/media/Composition.h"
#include "platform/media/MediaTime.h"

namespace orv {

// One stretch of a file shown over a stretch of the time line: source in
// seconds of the file, destination in frames of the build's sequence.
struct PlacementPiece {
    double sourceStart = 0;
    double sourceEnd = 0;
    double destinationStart = 0;
    double destinationEnd = 0;
    friend bool operator==(const PlacementPiece&, const PlacementPiece&) = default;
};

// Pieces shorter than these are dropped: seconds of source, frames of destination.
inline constexpr double minimumPieceSourceSeconds = 0.0001;
inline constexpr double minimumPieceDestinationFrames = 0.001;
// A forward ramp is placed as this many constant-speed pieces.
inline constexpr int rampPieceCount = 12;
// The preferred timescale of source times.
inline constexpr std::int32_t sourceTimescale = 90000;

// The composition time of a (possibly fractional) destination frame: x * den / num
// seconds with preferred timescale 100 * num.
media::MediaTime destinationTime(double frame, const FrameRate& rate);

// The media video tracks of one build, shared first-fit: a layer takes the
// first track whose filled end is at or before its first placed frame, else a
// new track. Owned by one build; not thread-safe.
class TrackAllocator {
public:
    struct Entry {
        std::int32_t trackID = 0;
        media::MediaTime end = media::MediaTime::zero();  // filled up to here
    };

    explicit TrackAllocator(media::Composition& composition) : composition_(composition) {}

    // The track for a layer whose first placed frame starts at `firstFrame`
    // (created when no track is free from there on). The reference holds
    // until the next call.
    Entry& trackFrom(const media::MediaTime& firstFrame);
    media::Composition& composition() { return composition_; }
    const std::vector<Entry>& tracks() const { return tracks_; }

private:
    media::Composition& composition_;
    std::vector<Entry> tracks_;  // in creation order
};

// Where a layer's placed frames lie: composition frames a ... b - 1, which are
// clip-relative frames lo ... hi - 1 (lo < 0 and hi > duration inside
// transition handles).
struct PlacedRange {
    std::int64_t a = 0;
    std::int64_t b = 0;
    std::int64_t lo = 0;
    std::int64_t hi = 0;
};

// The 1 or 12 pieces that show clip `clip` over `range`. sourceEndSeconds is
// the end of the file's picture track; reversedCopy says the file read is the
// item's reversed copy. Pure.
std::vector<PlacementPiece> placementPieces(const Clip& clip, const PlacedRange& range, double sourceEndSeconds,
                                            bool reversedCopy, const FrameRate& rate);

// Destination frames where a layer shows the file's first picture for
// source before the file's start (frames before `firstUntil`), and its last
// picture for source past the file's end (frames from `lastFrom` on). A media
// layer's held ends are its transition handles, the frames outside its clip,
// so that both sides of a transition always have a picture. The default holds
// nothing.
struct HeldEnds {
    double firstUntil = -std::numeric_limits<double>::infinity();
    double lastFrom = std::numeric_limits<double>::infinity();
    friend bool operator==(const HeldEnds&, const HeldEnds&) = default;
};

// Lays the pieces, in order, onto `track` of the allocator's composition:
// trims each to the part of the file that exists (0 ... sourceEndSeconds),
// shows one picture of the file (its frame duration long, stretched) over the
// trimmed destination that lies inside `held`, drops pieces below the
// thresholds, fills gaps with empty ranges, inserts the source range of
// `sourceTrack` from file `path` and scales it to its destination length. A
// refused insertion skips only its piece.
void placePieces(TrackAllocator& allocator, TrackAllocator::Entry& track, const std::vector<PlacementPiece>& pieces,
                 const std::string& path, const media::AssetTrack& sourceTrack, double sourceEndSeconds,
                 const FrameRate& rate, const HeldEnds& held = {});

// What placement needs of its build.
struct PlacementSettings {
    FrameRate rate;
    bool useProxies = false;
};

// Places a media layer's pictures for its visible frames (offset + visFrom ...
// offset + visTo, clipped to `window`) on a composition track and sets the
// layer's trackID and preferred orientation. Inside its transition handles a
// clip whose file ends there holds the file's first or last picture. Nothing is placed (trackID stays
// 0) when that range is empty or the file has no picture track.
void placeMedia(LayerItem& layer, const MediaItem& item, std::int64_t offset, const FrameWindow& window,
                TrackAllocator& allocator, const PlacementSettings& settings);

// The source track's preferred transform (top-left-origin pixels, y down)
// in the renderer's y-up coefficients.
image::Affine orientationOf(const media::AffineTransform& preferred);

// The stem sound tracks: for every audio track of `seq` with clips, in list
// order, its stem played from time 0 for at most `frames` frames. Tracks
// whose stem cannot be made or read are left out; the others play on.
// Appends to `audioTracks` and `stems`; the player opens the stems by path,
// and each stem in `stems` keeps its file in use (no editor's launch trim
// removes it) while the build keeps it. `stop` is asked before each track and
// while its stem renders; once it answers true the remaining tracks are left
// out and nothing more is written (the build then stops). Gives the first
// reason, in the user's words, why some sound could not be prepared (a stem
// or a decoded sound that could not be written), or nothing.
std::optional<std::string> addStemTracks(media::Composition& composition, const OrvSequence& seq,
                                         const Project& project, std::int64_t frames,
                                         std::vector<AudioTrackPair>& audioTracks,
                                         std::unordered_map<Uuid, Mixer::Stem>& stems,
                                         const Mixer::StopCheck& stop = {});

}  // namespace orv
