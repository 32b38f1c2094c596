/*
 * Keeps each composition track as a time-ordered vector of segments tiling the time line from 0,
 * and edits it in three steps: split at a time, shift everything from there later, then insert the
 * new segment. scaledTime supplies the exact ratio arithmetic the edits need. It multiplies in
 * 128-bit integers into a fine common timescale and floors, falling back to double seconds on
 * overflow. Splitting and scaling derive new source and target boundaries through it, so stretched
 * segments keep their ratio. Touching empty segments are joined, and a flag records when a scale
 * may have left such pairs anywhere. Composition stores tracks in a deque and numbers them from 1.
 */
#include "platform/media/Composition.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/media/FFmpegSupport.h"

namespace orv::media {

namespace {

using Wide = __int128;

// Every failed check in an edit throws MediaError with the unsupported code and this message.
[[noreturn]] void refuse(const std::string& what) { throw MediaError(MediaError::Code::unsupported, what); }

// A timescale both times divide, doubled up to about a microsecond, so that
// scaled times stay exact in the common cases (halves, quarters) and within a
// microsecond otherwise.
std::int32_t fineTimescale(std::int32_t a, std::int32_t b, std::int32_t c) {
    // Example: timescales 600, 1 and 1 give an lcm of 600, which is doubled eleven times to
    // 1228800, the first value at or above 2^20. An lcm above MediaTime::maxTimescale uses the
    // largest input instead, and results are then rounded.
    std::int64_t lcm = std::lcm(std::lcm(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b)), static_cast<std::int64_t>(c));
    if (lcm > MediaTime::maxTimescale) return std::max({a, b, c});
    while (lcm < (1 << 20)) lcm *= 2;
    return static_cast<std::int32_t>(lcm);
}

// Integer division truncates toward zero; this rounds toward negative infinity instead. For
// example, -7 / 2 gives -3 with remainder -1, which is adjusted to -4. A negative denominator is
// first moved onto the numerator.
Wide floorDivide(Wide numerator, Wide denominator) {
    if (denominator < 0) numerator = -numerator, denominator = -denominator;
    Wide quotient = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0) quotient -= 1;
    return quotient;
}

}  // namespace

MediaTime scaledTime(const MediaTime& t, const MediaTime& numerator, const MediaTime& denominator) {
    // Non-numeric input or a zero denominator gives an invalid time rather than throwing. Equal
    // ratio terms return t unchanged, in its own timescale.
    if (!t.isNumeric() || !numerator.isNumeric() || !denominator.isNumeric() || denominator.value == 0)
        return MediaTime::invalid();
    if (numerator == denominator) return t;
    const std::int32_t timescale = fineTimescale(t.timescale, numerator.timescale, denominator.timescale);
    // value = t.value × n.value × d.timescale × timescale / (t.timescale × n.timescale × d.value)
    Wide top = t.value, bottom = t.timescale;
    // Example: t = 3 s, numerator 1 s and denominator 2 s, all at timescale 1, pick timescale
    // 1048576. Then top = 3 × 1 × 1 × 1048576 and bottom = 2, giving 1572864 / 1048576 = 1.5 s.
    bool overflow = __builtin_mul_overflow(top, static_cast<Wide>(numerator.value), &top);
    overflow |= __builtin_mul_overflow(top, static_cast<Wide>(denominator.timescale), &top);
    overflow |= __builtin_mul_overflow(top, static_cast<Wide>(timescale), &top);
    overflow |= __builtin_mul_overflow(bottom, static_cast<Wide>(numerator.timescale), &bottom);
    overflow |= __builtin_mul_overflow(bottom, static_cast<Wide>(denominator.value), &bottom);
    if (!overflow) {
        const Wide value = floorDivide(top, bottom);
        if (value <= INT64_MAX && value >= INT64_MIN) return MediaTime(static_cast<std::int64_t>(value), timescale);
    }
    // On overflow, or a result beyond int64, the time is computed through double seconds and may
    // lose exactness.
    return MediaTime::fromSeconds(t.seconds() * numerator.seconds() / denominator.seconds(), timescale);
}

// ---------------------------------------------------------------------------

MediaTime CompositionTrack::end() const {
    // Segments tile from 0, so the last one's end is the track's end.
    return segments_.empty() ? MediaTime::zero() : segments_.back().target.end();
}

const CompositionSegment* CompositionTrack::segmentAt(const MediaTime& t) const {
    if (!t.isNumeric()) return nullptr;
    // upper_bound finds the first segment starting after t, so only the segment before it can hold
    // t; containsTime decides whether it does.
    auto found = std::upper_bound(segments_.begin(), segments_.end(), t,
                                  [](const MediaTime& time, const CompositionSegment& s) { return time < s.target.start; });
    if (found == segments_.begin()) return nullptr;
    const CompositionSegment& segment = *std::prev(found);
    return segment.target.containsTime(t) ? &segment : nullptr;
}

std::optional<SourcePosition> CompositionTrack::sourcePosition(const MediaTime& t) const {
    const CompositionSegment* segment = segmentAt(t);
    if (!segment || segment->isEmpty()) return std::nullopt;
    // Offsets inside a stretched segment scale by source length over target length. A 2 s target
    // showing 1 s of source maps offset 1 s to source offset 0.5 s.
    const MediaTime offset = t - segment->target.start;
    const MediaTime sourceOffset = segment->source.duration == segment->target.duration
                                       ? offset
                                       : scaledTime(offset, segment->source.duration, segment->target.duration);
    return SourcePosition{segment->path, segment->sourceTrackID, segment->source.start + sourceOffset};
}

std::vector<CompositionSegment>::iterator CompositionTrack::firstStartingAtOrAfter(const MediaTime& t) {
    return std::lower_bound(segments_.begin(), segments_.end(), t,
                            [](const CompositionSegment& s, const MediaTime& time) { return s.target.start < time; });
}

void CompositionTrack::splitAt(const MediaTime& t) {
    // Segments tile the track in time order: only the one starting last at or before t can hold it.
    auto found = std::upper_bound(segments_.begin(), segments_.end(), t,
                                  [](const MediaTime& time, const CompositionSegment& s) { return time < s.target.start; });
    if (found == segments_.begin()) return;
    const std::size_t i = static_cast<std::size_t>(std::prev(found) - segments_.begin());
    CompositionSegment& segment = segments_[i];
    // Splits only strictly inside a segment. A t on a boundary, before 0, or at or past the end
    // changes nothing, so callers may split unconditionally.
    if (!(segment.target.start < t && t < segment.target.end())) return;
    CompositionSegment second = segment;
    const MediaTime firstLength = t - segment.target.start;
    segment.target.duration = firstLength;
    second.target = MediaTimeRange::fromStartEnd(t, second.target.end());
    if (!segment.isEmpty()) {
        // second still holds the original source range, and firstLength plus second's new target
        // length equals the original target length, so the split keeps the ratio. Example: target
        // [0, 4) over source [10, 12) split at 1 puts the source split at 10 + 1 × 2 / 4 = 10.5.
        const MediaTime sourceEnd = second.source.end();
        const MediaTime sourceSplit =
            segment.source.start + (second.source.duration == firstLength + second.target.duration
                                        ? firstLength
                                        : scaledTime(firstLength, second.source.duration,
                                                     firstLength + second.target.duration));
        segment.source = MediaTimeRange::fromStartEnd(segment.source.start, sourceSplit);
        second.source = MediaTimeRange::fromStartEnd(sourceSplit, sourceEnd);
    } else {
        // Both halves of an empty segment keep an empty source range.
        second.source = {};
    }
    segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(i) + 1, second);
}

void CompositionTrack::shiftFrom(const MediaTime& from, const MediaTime& by) {
    // Callers split at the same time first, so no segment straddles `from` and the moved segments
    // cannot overlap earlier ones.
    for (auto it = firstStartingAtOrAfter(from); it != segments_.end(); ++it) it->target.start += by;
}

std::size_t CompositionTrack::insertSegment(CompositionSegment segment) {
    // After shiftFrom the following segments start later than this one, so lower_bound places it
    // between its neighbours. The index is passed on to mergeEmpties.
    const auto index = firstStartingAtOrAfter(segment.target.start) - segments_.begin();
    segments_.insert(segments_.begin() + index, std::move(segment));
    return static_cast<std::size_t>(index);
}

void CompositionTrack::mergeEmpties(std::size_t inserted) {
    const auto mergeWithNext = [this](std::size_t i) {
        // A merge keeps segment i and extends it to the end of i + 1. It reports success, so the
        // full pass below stays at i and absorbs runs of three or more empties.
        if (i + 1 >= segments_.size() || !segments_[i].isEmpty() || !segments_[i + 1].isEmpty()) return false;
        segments_[i].target = MediaTimeRange::fromStartEnd(segments_[i].target.start, segments_[i + 1].target.end());
        segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return true;
    };
    if (emptiesMayTouch_) {
        // A scale removed collapsed segments somewhere: look at every pair once.
        for (std::size_t i = 0; i + 1 < segments_.size();)
            if (!mergeWithNext(i)) ++i;
        emptiesMayTouch_ = false;
        return;
    }
    // No two empties touched before this insertion (which may have split one
    // empty in two around it): only its neighbours can merge.
    mergeWithNext(inserted);
    // An empty segment inserted into an empty one leaves empty halves on both sides, so the
    // predecessor pair is checked too.
    if (inserted > 0) mergeWithNext(inserted - 1);
}

void CompositionTrack::insertTimeRange(const MediaTimeRange& sourceRange, const std::string& path,
                                       const AssetTrack& sourceTrack, const MediaTime& at) {
    if (!sourceRange.isValid() || sourceRange.duration <= MediaTime::zero())
        refuse("The source range to insert is not a valid range.");
    if (!at.isNumeric() || at < MediaTime::zero()) refuse("The insertion time is not a valid time.");
    if (path.empty()) refuse("The source to insert has no file.");
    if (sourceTrack.type != type_) refuse("A track of another media type cannot be inserted here.");
    const MediaTime trackEnd = end();
    // Inserting past the end first fills the gap with an empty segment. splitAt and shiftFrom then
    // find nothing at `at`, so the clip is appended.
    if (at > trackEnd) insertEmptyTimeRange(MediaTimeRange::fromStartEnd(trackEnd, at));
    splitAt(at);
    shiftFrom(at, sourceRange.duration);
    insertSegment(CompositionSegment{{at, sourceRange.duration}, path, sourceTrack.trackID, sourceRange});
}

void CompositionTrack::insertEmptyTimeRange(const MediaTimeRange& range) {
    if (!range.isValid() || range.start < MediaTime::zero()) refuse("The empty range to insert is not a valid range.");
    if (range.duration == MediaTime::zero()) return;
    const MediaTime trackEnd = end();
    std::size_t inserted = 0;
    if (range.start > trackEnd) {
        // Past the end, one empty segment covers both the gap and the range: a track ending at 5 s
        // with range [8, 10) gains an empty [5, 10).
        inserted = insertSegment(CompositionSegment{MediaTimeRange::fromStartEnd(trackEnd, range.end()), {}, 0, {}});
    } else {
        splitAt(range.start);
        shiftFrom(range.start, range.duration);
        inserted = insertSegment(CompositionSegment{range, {}, 0, {}});
    }
    mergeEmpties(inserted);
}

void CompositionTrack::scaleTimeRange(const MediaTimeRange& range, const MediaTime& toDuration) {
    if (!range.isValid() || range.duration <= MediaTime::zero()) refuse("The range to scale is not a valid range.");
    if (!toDuration.isNumeric() || toDuration <= MediaTime::zero()) refuse("The scaled length must be above 0.");
    if (toDuration == range.duration) return;
    splitAt(range.start);
    splitAt(range.end());
    const MediaTime rangeEnd = range.end();
    const MediaTime change = toDuration - range.duration;
    // New boundaries come from the old ones, so the scaled segments still tile exactly.
    auto mapped = [&](const MediaTime& x) {
        // The range end maps exactly to start + toDuration rather than through flooring, so the
        // last scaled segment meets the shifted ones with no gap or overlap. Example: scaling [2,
        // 4) to 1 s maps 3 to 2.5 and 4 to 3.
        if (x == rangeEnd) return range.start + toDuration;
        return range.start + scaledTime(x - range.start, toDuration, range.duration);
    };
    // Segments before the range end at or before its start (it was split there) and stay as they are.
    const auto first = firstStartingAtOrAfter(range.start);
    for (auto it = first; it != segments_.end(); ++it) {
        CompositionSegment& segment = *it;
        const MediaTime start = segment.target.start;
        // Segments past the range only move by the length change, which is negative when
        // squeezing.
        if (start >= rangeEnd) {
            segment.target.start = start + change;
        } else {
            const MediaTime newStart = mapped(start);
            const MediaTime newEnd = mapped(segment.target.end());
            segment.target = MediaTimeRange::fromStartEnd(newStart, newEnd);
        }
    }
    // Flooring can map both ends of a very short segment to the same time; such collapsed segments
    // are dropped.
    const auto kept = std::remove_if(first, segments_.end(),
                                     [](const CompositionSegment& s) { return s.target.duration <= MediaTime::zero(); });
    if (kept != segments_.end()) emptiesMayTouch_ = true;  // the neighbours of a collapsed segment now touch
    segments_.erase(kept, segments_.end());
}

// ---------------------------------------------------------------------------

CompositionTrack& Composition::addTrack(MediaType type) { return tracks_.emplace_back(nextTrackID_++, type); }

CompositionTrack* Composition::track(int trackID) {
    for (CompositionTrack& track : tracks_)
        if (track.trackID() == trackID) return &track;
    return nullptr;
}

const CompositionTrack* Composition::track(int trackID) const {
    for (const CompositionTrack& track : tracks_)
        if (track.trackID() == trackID) return &track;
    return nullptr;
}

// Pointers stay valid as tracks are added, because appending to a deque does not move existing
// elements; the order is the order tracks were added.
std::vector<const CompositionTrack*> Composition::tracks(MediaType type) const {
    std::vector<const CompositionTrack*> result;
    for (const CompositionTrack& track : tracks_)
        if (track.mediaType() == type) result.push_back(&track);
    return result;
}

// Zero when there are no tracks or every track is empty.
MediaTime Composition::duration() const {
    MediaTime longest = MediaTime::zero();
    for (const CompositionTrack& track : tracks_) longest = maximum(longest, track.end());
    return longest;
}

}  // namespace orv::media
