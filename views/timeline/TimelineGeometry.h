#pragma once
// The row layout and horizontal mapping that the ruler, the track headers
// and the clip canvas of one timeline panel share, and the panel's own view
// rules (visible width, playhead follower, wheel and pinch).
//
// Units: lengths in points, positions in frames of the active sequence (a
// fractional frame where the mapping gives one). The left edge of frame f lies
// at x = (f - scroll) * ppf from the left edge of the track area.
// Values and pure functions; any thread.
#include <Qt>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/Project.h"

namespace orv {

namespace timeline {

inline constexpr double headerWidth = 132;     // the header column left of the rows
inline constexpr double videoRowHeight = 58;
inline constexpr double audioRowHeight = 50;
inline constexpr double kindGap = 6;           // between the last video row and the first audio row
inline constexpr double bottomMargin = 4;      // under the last row
inline constexpr double minVisibleWidth = 100;
inline constexpr double startWidth = 800;      // before the panel knows its size
inline constexpr double minZoom = 0.05;        // points per frame
inline constexpr double maxZoom = 40;

// The zoom kept within minZoom ... maxZoom (NaN reads minZoom).
double clampZoom(double ppf);

// The visible width of the track area for a panel body `readerWidth` wide:
// the body less the header column, at least minVisibleWidth.
double visibleWidth(double readerWidth);

}  // namespace timeline

// One visible track row: its track, top (from the top of the first row) and height.
struct TLRow {
    TrackRef ref;
    double y = 0;
    double h = 0;
    friend bool operator==(const TLRow&, const TLRow&) = default;
};

struct TLGeometry {
    double ppf = 3;     // points per frame
    double scroll = 0;  // frame at the left edge
    std::vector<TLRow> rows;  // top to bottom: video tracks from the highest index down, then audio from 0

    static TLGeometry make(const OrvSequence& seq, double ppf, double scroll);

    // The height of the scrolled rows: last row's bottom + 4 (4 with no rows).
    double contentHeight() const;

    double x(double frame) const { return (frame - scroll) * ppf; }
    double frameAt(double xPt) const { return scroll + xPt / ppf; }
    // The frame under x, rounded to the nearest frame, halves away from zero.
    std::int64_t frameUnder(double xPt) const;
    // Frames spanned by `widthPt`.
    double frames(double widthPt) const { return widthPt / ppf; }

    // The first row with y <= yPt < y + h; none in the gap, the margin or outside.
    std::optional<std::size_t> rowIndexAt(double yPt) const;
    const TLRow* rowAt(double yPt) const;

    friend bool operator==(const TLGeometry&, const TLGeometry&) = default;
};

// While the program plays, where the view scrolls when the playhead reaches
// `playhead`: one tenth of the visible width from the left edge once the
// playhead has passed 92 % of it or lies left of it; none when the view stays
// (also whenever the program is stopped).
std::optional<double> followedScroll(double scroll, std::int64_t playhead, double visibleWidthPt, double ppf,
                                     float playRate);

// A wheel event over the clip area, as Qt reports it.
struct TimelineWheel {
    double deltaX = 0;    // positive: towards the start (content moves right)
    double deltaY = 0;    // positive: towards the top
    bool precise = false; // pixel deltas (trackpads) rather than lines (mouse wheels)
    Qt::KeyboardModifiers modifiers;
};

// What the panel does with a wheel event: zoom, scroll sideways, or let the
// event through (a plain vertical wheel scrolls the rows).
struct WheelOutcome {
    bool taken = false;
    std::optional<double> ppf;     // the new zoom
    std::optional<double> scroll;  // the new left-edge frame
    friend bool operator==(const WheelOutcome&, const WheelOutcome&) = default;
};

// Alt or Ctrl held: zoom in by 1.1 for a positive vertical delta, else out by
// 0.9 (window systems that turn Alt+wheel sideways deliver it as deltaX, which
// then counts). Otherwise the horizontal delta when it dominates, else the
// vertical one with Shift held, moves the view by delta x step points
// (1 precise, 12 per line), never before frame 0.
WheelOutcome wheelOutcome(const TimelineWheel& wheel, double ppf, double scroll);

// A pinch by `magnification` (0.1 = 10 % larger).
double pinchedZoom(double ppf, double magnification);

}  // namespace orv
