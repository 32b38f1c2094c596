#pragma once
// The ruler's and the timeline scroll bar's rules without widgets: the
// adaptive tick step and tick positions, the scrub with its snapping, the
// In/Out band, the marker flag and the playhead shapes; the scroll bar's
// thumb and the scroll its drag sets.
// Lengths in points, positions in frames. Pure functions; any thread.
#include <QPolygonF>
#include <QRectF>

#include <cstdint>
#include <optional>
#include <vector>

#include "model/Project.h"
#include "views/timeline/TimelineGeometry.h"

namespace orv {

namespace ruler {

inline constexpr double height = 26;
inline constexpr double minTickSpacing = 80;  // points between labelled ticks, at least

// num / den rounded to the nearest whole number, halves away from zero (at least 1).
std::int64_t wholeFPS(FrameRate rate);

// The first of 1, 2, 5, 10, 15, fps, 2, 5, 10, 30, 60, 300 and 600 fps frames
// at least 80 points wide; 600 fps when none is.
std::int64_t tickStep(double ppf, FrameRate rate);

struct Tick {
    std::int64_t frame = 0;  // labelled with its timecode
    double x = 0;
    std::array<double, 4> minorX{};  // the four minor ticks after it
    friend bool operator==(const Tick&, const Tick&) = default;
};

// Every labelled tick from the last one at or before the left edge while
// x < widthPt.
std::vector<Tick> ticks(double ppf, double scroll, FrameRate rate, double widthPt);

// The scrub's snap tolerance: floor(8 / ppf) + 1 frames.
std::int64_t scrubTolerance(double ppf);

// The frame a scrub at x moves the playhead to (before the controller clamps
// it): the frame under x, snapped to clip edges and markers within the
// tolerance when snapping is on.
std::int64_t scrubFrame(const OrvSequence& seq, double xPt, double ppf, double scroll, bool snapping);

// The In/Out band as x and width over the full height: In (0 when unset) to
// Out (the sequence's duration when unset), at least 1 point wide; none
// without marks.
struct Band {
    double x = 0;
    double width = 0;
    friend bool operator==(const Band&, const Band&) = default;
};
std::optional<Band> inOutBand(std::optional<std::int64_t> markIn, std::optional<std::int64_t> markOut,
                              std::int64_t duration, double ppf, double scroll);

// The five-sided marker flag at x.
QPolygonF markerFlag(double x);
// The playhead's head triangle and its line (1.5 wide, full height).
QPolygonF playheadHead(double x);
QRectF playheadLine(double x, double heightPt);

}  // namespace ruler

namespace scrollbar {

inline constexpr double height = 8;
inline constexpr double minThumb = 30;
inline constexpr double extraFrames = 300;  // the bar covers the sequence and this much more

struct Thumb {
    double total = 1;    // frames the bar stands for
    double visible = 0;  // frames in view
    double width = 0;    // points
    double offset = 0;   // points from the bar's left end
    friend bool operator==(const Thumb&, const Thumb&) = default;
};

Thumb thumb(double barWidth, std::int64_t duration, double visibleWidthPt, double ppf, double scroll);

// The scroll a drag at x sets (the pointer holds the thumb's centre): within
// 0 ... total - visible, 0 when everything is visible.
double scrollForDrag(double xPt, double barWidth, const Thumb& thumb);

}  // namespace scrollbar

}  // namespace orv
