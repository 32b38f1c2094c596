/*
 * Turns zoom (points per frame), scroll (frames) and frame rate into the ruler's drawable pieces
 * and the scroll bar's thumb. tickStep picks a step from a fixed ladder, ticks walks that step's
 * grid across the canvas, and scrubFrame maps a pointer x back to a frame, optionally snapped.
 * thumb and scrollForDrag map between scroll in frames and thumb offset in points over the same
 * total and visible spans, so a drag given a Thumb lands on the scroll that Thumb was drawn for.
 */
#include "views/timeline/RulerModel.h"

#include <algorithm>
#include <cmath>

#include "model/Numeric.h"

namespace orv {

namespace ruler {

std::int64_t wholeFPS(FrameRate rate) {
    // A zero denominator has no rate; returning 1 keeps every multiple in tickStep's ladder above
    // zero, and the max does the same for rates that round to 0.
    if (rate.den == 0) return 1;
    return std::max<std::int64_t>(roundHalfAway(rate.fps()), 1);
}

std::int64_t tickStep(double ppf, FrameRate rate) {
    const std::int64_t fps = wholeFPS(rate);
    // Example: 30 fps at ppf 2 gives 2, 4, 10, 20, 30, 60 and 120 points for steps 1 to 60 frames,
    // so 60 frames is the first at 80 points or more.
    const std::int64_t candidates[] = {1, 2, 5, 10, 15, fps, 2 * fps, 5 * fps, 10 * fps,
                                       30 * fps, 60 * fps, 300 * fps, 600 * fps};
    for (std::int64_t step : candidates)
        if (static_cast<double>(step) * ppf >= minTickSpacing) return step;
    // Reached only when even 600 seconds of frames is narrower than minTickSpacing.
    return 600 * fps;
}

std::vector<Tick> ticks(double ppf, double scroll, FrameRate rate, double widthPt) {
    std::vector<Tick> out;
    // A zero or negative zoom would never move x past widthPt, and a non-finite scroll has no
    // grid, so both give no ticks.
    if (!(ppf > 0) || !std::isfinite(scroll)) return out;
    const std::int64_t step = tickStep(ppf, rate);
    const double stepD = static_cast<double>(step);
    // Starts at the last multiple of step at or before scroll, so the first tick may sit left of 0
    // with its minor ticks still filling the left edge; e.g. step 60, scroll 130 starts at frame
    // 120.
    for (std::int64_t t = floorToInt64(scroll / stepD) * step;; t += step) {
        const double x = ppf * (static_cast<double>(t) - scroll);
        // Written as a negation so a NaN x also ends the loop.
        if (!(x < widthPt)) break;
        Tick tick{t, x, {}};
        // The four minor ticks split each step into fifths.
        for (int k = 1; k <= 4; ++k)
            tick.minorX[static_cast<std::size_t>(k - 1)] =
                ppf * (static_cast<double>(t) + k * stepD / 5 - scroll);
        out.push_back(tick);
    }
    return out;
}

std::int64_t scrubTolerance(double ppf) { return floorToInt64(8 / ppf) + 1; }

std::int64_t scrubFrame(const OrvSequence& seq, double xPt, double ppf, double scroll, bool snapping) {
    const std::int64_t f = roundHalfAway(scroll + xPt / ppf);
    if (!snapping) return f;
    // Snaps against every snap point, with nothing excluded; keeps the raw frame when none is
    // within tolerance.
    const auto snapped = OrvSequence::snap(f, seq.snapPoints({}, std::nullopt, {}), scrubTolerance(ppf));
    return snapped.value_or(f);
}

std::optional<Band> inOutBand(std::optional<std::int64_t> markIn, std::optional<std::int64_t> markOut,
                              std::int64_t duration, double ppf, double scroll) {
    if (!markIn && !markOut) return std::nullopt;
    const auto from = static_cast<double>(markIn.value_or(0));
    const auto to = static_cast<double>(markOut.value_or(duration));
    const double x = ppf * (from - scroll);
    // The 1-point floor keeps a band visible when In equals Out or Out comes before In.
    return Band{x, std::max(ppf * (to - scroll) - x, 1.0)};
}

QPolygonF markerFlag(double x) {
    return QPolygonF({QPointF(x - 5, 12), QPointF(x + 5, 12), QPointF(x + 5, 19), QPointF(x, 24), QPointF(x - 5, 19)});
}

QPolygonF playheadHead(double x) { return QPolygonF({QPointF(x - 7, 0), QPointF(x + 7, 0), QPointF(x, 12)}); }

QRectF playheadLine(double x, double heightPt) { return QRectF(x - 0.75, 0, 1.5, heightPt); }

}  // namespace ruler

namespace scrollbar {

Thumb thumb(double barWidth, std::int64_t duration, double visibleWidthPt, double ppf, double scroll) {
    Thumb t;
    // The floor of 1 frame keeps the fraction below finite even for an empty sequence.
    t.total = std::max(static_cast<double>(duration) + extraFrames, 1.0);
    t.visible = visibleWidthPt / ppf;
    const double fraction = t.visible / t.total;
    // Example: bar 400, total 1000, visible 250 gives fraction 0.25 and a 100-point thumb.
    t.width = fraction < 1 ? std::max(barWidth * fraction, minThumb) : std::max(barWidth, minThumb);
    // With under one frame of room the scroll itself is the fraction; capping p at 1 keeps an
    // overscrolled thumb inside the bar.
    double p = t.total - t.visible < 1 ? scroll : scroll / (t.total - t.visible);
    p = std::min(p, 1.0);
    t.offset = (barWidth - t.width) * p;
    return t;
}

double scrollForDrag(double xPt, double barWidth, const Thumb& thumb) {
    double q = xPt - thumb.width / 2;
    // When the thumb's track is under 1 point, q stays in points and the clamp sends it to 0 or 1.
    if (barWidth - thumb.width >= 1) q = q / (barWidth - thumb.width);
    q = std::isnan(q) ? 1 : std::clamp(q, 0.0, 1.0);
    // The max yields 0 when everything is visible.
    return std::max(thumb.total - thumb.visible, 0.0) * q;
}

}  // namespace scrollbar

}  // namespace orv
