/*
 * Lays out track rows top to bottom and turns wheel, pinch and playback into zoom and scroll
 * values. TLGeometry::make stacks video tracks highest index first, then a gap, then audio tracks
 * in order; rowIndexAt, rowAt and contentHeight all read that list. followedScroll, wheelOutcome
 * and pinchedZoom return new values instead of applying them, leaving the caller to store them.
 */
#include "views/timeline/TimelineGeometry.h"

#include <algorithm>
#include <cmath>

#include "model/Numeric.h"

namespace orv {

namespace timeline {

double clampZoom(double ppf) {
    // std::clamp passes NaN through unchanged, so NaN is mapped to the minimum zoom first.
    if (std::isnan(ppf)) return minZoom;
    return std::clamp(ppf, minZoom, maxZoom);
}

// Keeps a usable canvas width even when the reader is narrower than the header.
double visibleWidth(double readerWidth) { return std::max(readerWidth - headerWidth, minVisibleWidth); }

}  // namespace timeline

TLGeometry TLGeometry::make(const OrvSequence& seq, double ppf, double scroll) {
    TLGeometry g;
    g.ppf = ppf;
    g.scroll = scroll;
    g.rows.reserve(seq.video.size() + seq.audio.size());
    double y = 0;
    // Counting down puts the highest-numbered video track on top; `i-- > 0` also handles zero
    // tracks without unsigned wrap.
    for (std::size_t i = seq.video.size(); i-- > 0;) {
        g.rows.push_back(TLRow{TrackRef{TrackKind::video, static_cast<int>(i)}, y, timeline::videoRowHeight});
        y += timeline::videoRowHeight;
    }
    // The gap between kinds is added even when there are no video tracks.
    y += timeline::kindGap;
    for (std::size_t i = 0; i < seq.audio.size(); ++i) {
        g.rows.push_back(TLRow{TrackRef{TrackKind::audio, static_cast<int>(i)}, y, timeline::audioRowHeight});
        y += timeline::audioRowHeight;
    }
    return g;
}

double TLGeometry::contentHeight() const {
    // Even with no rows the content keeps its bottom margin.
    if (rows.empty()) return timeline::bottomMargin;
    return rows.back().y + rows.back().h + timeline::bottomMargin;
}

std::int64_t TLGeometry::frameUnder(double xPt) const { return roundHalfAway(frameAt(xPt)); }

std::optional<std::size_t> TLGeometry::rowIndexAt(double yPt) const {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].y <= yPt && yPt < rows[i].y + rows[i].h) return i;
    return std::nullopt;
}

const TLRow* TLGeometry::rowAt(double yPt) const {
    const auto index = rowIndexAt(yPt);
    return index ? &rows[*index] : nullptr;
}

std::optional<double> followedScroll(double scroll, std::int64_t playhead, double visibleWidthPt, double ppf,
                                     float playRate) {
    // Follows only while playing.
    if (playRate == 0) return std::nullopt;
    const double visible = visibleWidthPt / ppf;
    const auto p = static_cast<double>(playhead);
    // Jumps once the playhead passes 92% of the view or falls left of it, placing it 10% in: 1000
    // visible frames, scroll 0, playhead 921 gives scroll 821.
    if (scroll + 0.92 * visible < p || scroll > p) return std::max(p - 0.1 * visible, 0.0);
    return std::nullopt;
}

WheelOutcome wheelOutcome(const TimelineWheel& wheel, double ppf, double scroll) {
    WheelOutcome out;
    // Alt or Ctrl zooms by 10% per event whatever the delta's size; the vertical delta is
    // preferred, and a zero on both axes zooms out.
    if (wheel.modifiers & (Qt::AltModifier | Qt::ControlModifier)) {
        const double dy = wheel.deltaY != 0 ? wheel.deltaY : wheel.deltaX;
        out.taken = true;
        out.ppf = timeline::clampZoom(ppf * (dy > 0 ? 1.1 : 0.9));
        return out;
    }
    double delta = 0;
    // Horizontal scrolls when it dominates and Shift turns vertical into horizontal; a plain
    // vertical wheel is left untaken for the caller.
    if (std::abs(wheel.deltaX) > std::abs(wheel.deltaY)) {
        delta = wheel.deltaX;
    } else if (wheel.modifiers & Qt::ShiftModifier) {
        delta = wheel.deltaY;
    } else {
        return out;
    }
    if (delta == 0) return out;
    // Non-precise deltas count 12 points each: delta 1 at ppf 2 moves 6 frames left, never below
    // 0.
    const double step = wheel.precise ? 1 : 12;
    out.taken = true;
    out.scroll = std::max(scroll - delta * step / ppf, 0.0);
    return out;
}

// magnification is a relative change: 0.1 grows the zoom by 10% before clamping.
double pinchedZoom(double ppf, double magnification) { return timeline::clampZoom(ppf * (1 + magnification)); }

}  // namespace orv
