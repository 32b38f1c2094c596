#pragma once
// Compositions: tracks of segments that lay ranges of files' tracks (or
// nothing) along a composition time line. Tracks change only through the
// three edit operations, with these semantics:
//  - insertTimeRange puts a source range at a time; whatever was at or after
//    that time moves later by the range's length (a segment cut by it is split);
//  - insertEmptyTimeRange does the same with an empty range;
//  - scaleTimeRange stretches or squeezes the segments in a range to a new
//    length (their source ranges stay, so they play faster or slower) and
//    moves what follows.
// Inserting past a track's end fills the gap with an empty segment. All times
// are exact (MediaTime). The composition chooses track ids: 1, 2, 3, ...
//
// A composition is built on one thread; once shared (shared_ptr<const>), it
// is read from any thread without locks.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/Asset.h"
#include "platform/media/MediaTime.h"

namespace orv::media {

struct CompositionSegment {
    MediaTimeRange target;       // where it lies on the composition time line
    std::string path;            // the file; empty for an empty segment
    int sourceTrackID = 0;       // the file's track
    MediaTimeRange source;       // the file's time range shown over `target`
    bool isEmpty() const { return path.empty(); }
    friend bool operator==(const CompositionSegment&, const CompositionSegment&) = default;
};

// Where a composition time lands in a file.
struct SourcePosition {
    std::string path;
    int trackID = 0;
    MediaTime time;  // in the file's time line
    friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

class CompositionTrack {
public:
    CompositionTrack(int trackID, MediaType type) : trackID_(trackID), type_(type) {}

    int trackID() const { return trackID_; }
    MediaType mediaType() const { return type_; }
    const std::vector<CompositionSegment>& segments() const { return segments_; }
    // From 0 to the end of the last segment.
    MediaTime end() const;
    bool isEmpty() const { return segments_.empty(); }

    // Inserts sourceRange of the file's track (its trackID) at `at`. Throws
    // MediaError::unsupported for an invalid range or time, or a track of the
    // other media type.
    void insertTimeRange(const MediaTimeRange& sourceRange, const std::string& path, const AssetTrack& sourceTrack,
                         const MediaTime& at);
    // Inserts an empty range. Throws MediaError::unsupported for an invalid range.
    void insertEmptyTimeRange(const MediaTimeRange& range);
    // Scales what lies in range to toDuration. Throws MediaError::unsupported
    // for an invalid range or a duration not above 0.
    void scaleTimeRange(const MediaTimeRange& range, const MediaTime& toDuration);

    // The segment holding composition time t, or null (before 0 or past the end).
    const CompositionSegment* segmentAt(const MediaTime& t) const;
    // The file and file time shown at t; none in empty segments and outside the track.
    std::optional<SourcePosition> sourcePosition(const MediaTime& t) const;

private:
    // Edits cost O(log n) plus the segments they move, so laying clips one
    // after another at the end stays linear in the clip count.
    std::vector<CompositionSegment>::iterator firstStartingAtOrAfter(const MediaTime& t);
    void splitAt(const MediaTime& t);
    void shiftFrom(const MediaTime& from, const MediaTime& by);
    std::size_t insertSegment(CompositionSegment segment);  // its index
    // Joins touching empty segments after an empty range was inserted at `inserted`.
    void mergeEmpties(std::size_t inserted);

    int trackID_ = 0;
    MediaType type_ = MediaType::video;
    std::vector<CompositionSegment> segments_;  // in time order, tiling 0 ... end()
    bool emptiesMayTouch_ = false;  // a scale removed a segment between two others since the last merge
};

class Composition {
public:
    // A new empty track; the reference stays valid while the composition lives.
    CompositionTrack& addTrack(MediaType type);
    CompositionTrack* track(int trackID);
    const CompositionTrack* track(int trackID) const;
    const std::deque<CompositionTrack>& tracks() const { return tracks_; }
    std::vector<const CompositionTrack*> tracks(MediaType type) const;
    // The latest end of any track.
    MediaTime duration() const;

private:
    std::deque<CompositionTrack> tracks_;
    int nextTrackID_ = 1;
};

// t × numerator / denominator for times (a ratio of two durations), in a
// timescale fine enough for both, rounded toward negative infinity.
MediaTime scaledTime(const MediaTime& t, const MediaTime& numerator, const MediaTime& denominator);

}  // namespace orv::media
