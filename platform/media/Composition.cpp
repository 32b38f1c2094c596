#include "platform/media/Composition.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/media/FFmpegSupport.h"

namespace orv::media {

namespace {

using Wide = __int128;

[[noreturn]] void refuse(const std::string& what) { throw MediaError(MediaError::Code::unsupported, what); }

// A timescale both times divide, doubled up to about a microsecond, so that
// scaled times stay exact in the common cases (halves, quarters) and within a
// microsecond otherwise.
std::int32_t fineTimescale(std::int32_t a, std::int32_t b, std::int32_t c) {
    std::int64_t lcm = std::lcm(std::lcm(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b)), static_cast<std::int64_t>(c));
    if (lcm > MediaTime::maxTimescale) return std::max({a, b, c});
    while (lcm < (1 << 20)) lcm *= 2;
    return static_cast<std::int32_t>(lcm);
}

Wide floorDivide(Wide numerator, Wide denominator) {
    if (denominator < 0) numerator = -numerator, denominator = -denominator;
    Wide quotient = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0) quotient -= 1;
    return quotient;
}

}  // namespace

MediaTime scaledTime(const MediaTime& t, const MediaTime& numerator, const MediaTime& denominator) {
    if (!t.isNumeric() || !numerator.isNumeric() || !denominator.isNumeric() || denominator.value == 0)
        return MediaTime::invalid();
    if (numerator == denominator) return t;
    const std::int32_t timescale = fineTimescale(t.timescale, numerator.timescale, denominator.timescale);
    // value = t.value × n.value × d.timescale × timescale / (t.timescale × n.timescale × d.value)
    Wide top = t.value, bottom = t.timescale;
    bool overflow = __builtin_mul_overflow(top, static_cast<Wide>(numerator.value), &top);
    overflow |= __builtin_mul_overflow(top, static_cast<Wide>(denominator.timescale), &top);
    overflow |= __builtin_mul_overflow(top, static_cast<Wide>(timescale), &top);
    overflow |= __builtin_mul_overflow(bottom, static_cast<Wide>(numerator.timescale), &bottom);
    overflow |= __builtin_mul_overflow(bottom, static_cast<Wide>(denominator.value), &bottom);
    if (!overflow) {
        const Wide value = floorDivide(top, bottom);
        if (value <= INT64_MAX && value >= INT64_MIN) return MediaTime(static_cast<std::int64_t>(value), timescale);
    }
    return MediaTime::fromSeconds(t.seconds() * numerator.seconds() / denominator.seconds(), timescale);
}

// ---------------------------------------------------------------------------

MediaTime CompositionTrack::end() const {
    return segments_.empty() ? MediaTime::zero() : segments_.back().target.end();
}

const CompositionSegment* CompositionTrack::segmentAt(const MediaTime& t) const {
    if (!t.isNumeric()) return nullptr;
    auto found = std::upper_bound(segments_.begin(), segments_.end(), t,
                                  [](const MediaTime& time, const CompositionSegment& s) { return time < s.target.start; });
    if (found == segments_.begin()) return nullptr;
    const CompositionSegment& segment = *std::prev(found);
    return segment.target.containsTime(t) ? &segment : nullptr;
}

std::optional<SourcePosition> CompositionTrack::sourcePosition(const MediaTime& t) const {
    const CompositionSegment* segment = segmentAt(t);
    if (!segment || segment->isEmpty()) return std::nullopt;
    const MediaTime offset = t - segment->target.start;
    const MediaTime sourceOffset = segment->source.duration == segment->target.duration
                                       ? offset
                                       : scaledTime(offset, segment->source.duration, segment->target.duration);
    return SourcePosition{segment->path, segment->sourceTrackID, segment->source.start + sourceOffset};
}

void CompositionTrack::splitAt(const MediaTime& t) {
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        CompositionSegment& segment = segments_[i];
        if (!(segment.target.start < t && t < segment.target.end())) continue;
        CompositionSegment second = segment;
        const MediaTime firstLength = t - segment.target.start;
        segment.target.duration = firstLength;
        second.target = MediaTimeRange::fromStartEnd(t, second.target.end());
        if (!segment.isEmpty()) {
            const MediaTime sourceEnd = second.source.end();
            const MediaTime sourceSplit =
                segment.source.start + (second.source.duration == firstLength + second.target.duration
                                            ? firstLength
                                            : scaledTime(firstLength, second.source.duration,
                                                         firstLength + second.target.duration));
            segment.source = MediaTimeRange::fromStartEnd(segment.source.start, sourceSplit);
            second.source = MediaTimeRange::fromStartEnd(sourceSplit, sourceEnd);
        } else {
            second.source = {};
        }
        segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(i) + 1, second);
        return;
    }
}

void CompositionTrack::shiftFrom(const MediaTime& from, const MediaTime& by) {
    for (CompositionSegment& segment : segments_)
        if (segment.target.start >= from) segment.target.start += by;
}

void CompositionTrack::insertSegment(CompositionSegment segment) {
    auto position = std::lower_bound(segments_.begin(), segments_.end(), segment.target.start,
                                     [](const CompositionSegment& s, const MediaTime& t) { return s.target.start < t; });
    segments_.insert(position, std::move(segment));
}

void CompositionTrack::mergeEmpties() {
    for (std::size_t i = 1; i < segments_.size();) {
        if (segments_[i].isEmpty() && segments_[i - 1].isEmpty()) {
            segments_[i - 1].target = MediaTimeRange::fromStartEnd(segments_[i - 1].target.start, segments_[i].target.end());
            segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void CompositionTrack::insertTimeRange(const MediaTimeRange& sourceRange, const std::string& path,
                                       const AssetTrack& sourceTrack, const MediaTime& at) {
    if (!sourceRange.isValid() || sourceRange.duration <= MediaTime::zero())
        refuse("The source range to insert is not a valid range.");
    if (!at.isNumeric() || at < MediaTime::zero()) refuse("The insertion time is not a valid time.");
    if (path.empty()) refuse("The source to insert has no file.");
    if (sourceTrack.type != type_) refuse("A track of another media type cannot be inserted here.");
    const MediaTime trackEnd = end();
    if (at > trackEnd) insertEmptyTimeRange(MediaTimeRange::fromStartEnd(trackEnd, at));
    splitAt(at);
    shiftFrom(at, sourceRange.duration);
    insertSegment(CompositionSegment{{at, sourceRange.duration}, path, sourceTrack.trackID, sourceRange});
}

void CompositionTrack::insertEmptyTimeRange(const MediaTimeRange& range) {
    if (!range.isValid() || range.start < MediaTime::zero()) refuse("The empty range to insert is not a valid range.");
    if (range.duration == MediaTime::zero()) return;
    const MediaTime trackEnd = end();
    if (range.start > trackEnd) {
        insertSegment(CompositionSegment{MediaTimeRange::fromStartEnd(trackEnd, range.end()), {}, 0, {}});
    } else {
        splitAt(range.start);
        shiftFrom(range.start, range.duration);
        insertSegment(CompositionSegment{range, {}, 0, {}});
    }
    mergeEmpties();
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
        if (x == rangeEnd) return range.start + toDuration;
        return range.start + scaledTime(x - range.start, toDuration, range.duration);
    };
    for (CompositionSegment& segment : segments_) {
        const MediaTime start = segment.target.start;
        if (start >= rangeEnd) {
            segment.target.start = start + change;
        } else if (start >= range.start) {
            const MediaTime newStart = mapped(start);
            const MediaTime newEnd = mapped(segment.target.end());
            segment.target = MediaTimeRange::fromStartEnd(newStart, newEnd);
        }
    }
    segments_.erase(std::remove_if(segments_.begin(), segments_.end(),
                                   [](const CompositionSegment& s) { return s.target.duration <= MediaTime::zero(); }),
                    segments_.end());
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

std::vector<const CompositionTrack*> Composition::tracks(MediaType type) const {
    std::vector<const CompositionTrack*> result;
    for (const CompositionTrack& track : tracks_)
        if (track.mediaType() == type) result.push_back(&track);
    return result;
}

MediaTime Composition::duration() const {
    MediaTime longest = MediaTime::zero();
    for (const CompositionTrack& track : tracks_) longest = maximum(longest, track.end());
    return longest;
}

}  // namespace orv::media
