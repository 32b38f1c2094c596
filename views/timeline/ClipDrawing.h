#pragma once
// The clip canvas's drawing rules without a painter: a clip's colour and
// label, where its thumbnails and waveform bars go and which picture or peak
// each one shows, the volume-key line, the transition badge's span, name
// and cross.
//
// The loops over thumbnails and waveform bars are given the visible part of
// the canvas: they keep the grid they would have over the whole clip and only
// skip the steps outside, so a clip an hour long costs what its visible part
// costs and draws the same pixels.
// Lengths in points, positions in frames. Pure functions; any thread.
#include <QColor>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/Project.h"

namespace orv::clipdraw {

inline constexpr double labelHeight = 14;
inline constexpr double minLabelWidth = 24;      // no label text at or below
inline constexpr double minThumbnailWidth = 30;  // no thumbnails at or below
inline constexpr double minBadgeNameWidth = 60;  // no transition name at or below
inline constexpr double waveformStep = 2;
inline constexpr double waveformBarWidth = 1.5;
inline constexpr double peaksPerSecond = 100;

// The clip's box in a row: x0 ... x1 of its frames, y + 2, row height - 7,
// at least 2 points wide.
struct Box {
    double x = 0, y = 0, width = 0, height = 0;
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    friend bool operator==(const Box&, const Box&) = default;
};
Box clipBox(double x0, double x1, double rowY, double rowH);
// Whether a clip from x0 to x1 reaches into a canvas `widthPt` wide (2 points of slack).
bool clipVisible(double x0, double x1, double widthPt);

// The clip's colour by track kind, then by source (title, nested, its own
// colour at full opacity; media keeps the track's).
QColor clipColour(const Clip& clip, TrackKind kind);

// Speed and grade notes appended to the name: "  50%", "  ◀ 100%",
// "  100%→150%", "  ❄ freeze", then "  ◑" for a grade that changes something.
QString speedNote(const SpeedSettings& speed);
QString labelText(const Clip& clip);

// Source frames the clip uses in its first t timeline frames, unrounded:
// 0 when frozen, rate x t, plus the ramp's share (reverse ignored).
double consumed(const Clip& clip, double t);

// Thumbnails: th = H - 16 high, tw = th x 16 / 9 wide, one every tw + 1 from
// the box's left edge. `firstVisible` .. while x < min(box end, right edge).
struct ThumbnailGrid {
    double width = 0, height = 0;
    double step() const { return width + 1; }
};
ThumbnailGrid thumbnailGrid(const Box& box);
// The x of each thumbnail that shows between `visibleMinX` and `visibleMaxX`.
std::vector<double> thumbnailPositions(const Box& box, double visibleMinX, double visibleMaxX);
// The picture a thumbnail at x shows: 0 for a still, else its middle's source
// time over the item's duration times n, within 0 ... n - 1.
std::size_t thumbnailIndex(const Clip& clip, double x, const Box& box, double ppf, const MediaItem& item,
                           FrameRate rate, std::size_t n);

// Waveform bars every 2 points from max(box x, 0) (the grid of the whole
// clip) while x < the box's end, limited to x < visibleMaxX.
std::vector<double> waveformPositions(const Box& box, double visibleMaxX);
// The peak a bar at x shows: Int(((sourceIn + consumed(t)) / fps) x 100).
std::int64_t peakIndex(const Clip& clip, double x, const Box& box, double ppf, FrameRate rate);
// The bar's height fraction: min(peak x 10^(gain/20), 1); 0 outside the peaks.
double barLevel(const std::vector<float>& peaks, std::int64_t index, double gainDB);

// A volume key at clip frame `frame` with `valueDB`: -40 dB on the box's
// bottom, +12 dB 14 points below its top.
double volumeKeyY(double valueDB, const Box& box);

// A transition of `duration` frames at the cut `cutFrame`: frames
// cut - half ... cut + duration - half, half = duration / 2 truncated.
struct BadgeSpan {
    std::int64_t from = 0, to = 0;
    friend bool operator==(const BadgeSpan&, const BadgeSpan&) = default;
};
BadgeSpan badgeSpan(std::int64_t cutFrame, std::int64_t duration);
// Its width on screen, at least 4 points.
double badgeWidth(const BadgeSpan& span, double ppf);

// Where a badge's name goes: a line `lineHeight` high, centred across the
// badge and 3 points above its bottom edge, so below the label strip where
// the clips on either side of the cut show their own names. None when the
// badge is minBadgeNameWidth wide or less, when the name with its plate
// (badgeNamePad either side) and 2 points of the badge either side is wider
// than the badge, or when the line would reach up into the label strip.
inline constexpr double badgeNamePad = 4;
std::optional<Box> badgeNameBox(const Box& badge, double nameWidth, double lineHeight);

// What a badge's X spans: its part below the label strip, so the cross, like
// the name, leaves the clips' names readable. None when the badge is no
// higher than the strip.
std::optional<Box> badgeCrossBox(const Box& badge);

}  // namespace orv::clipdraw
