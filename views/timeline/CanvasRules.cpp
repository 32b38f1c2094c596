/*
 * Answers the canvas's questions without widgets. hitTest maps a point to a row and to a clip's
 * edge or body, dragSnapTolerance turns zoom into frames, pressAction turns a tool and a zone into
 * a drag mode, undoName names the resulting step, and clipEndingAt finds the clip on the left of a
 * cut.
 */
#include "views/timeline/CanvasRules.h"

#include <cmath>

#include "model/Numeric.h"

namespace orv {

std::optional<CanvasHit> hitTest(const TLGeometry& geo, const OrvSequence& seq, QPointF point) {
    const auto rowIndex = geo.rowIndexAt(point.y());
    if (!rowIndex) return std::nullopt;
    CanvasHit hit;
    hit.rowIndex = *rowIndex;
    hit.row = geo.rows[*rowIndex];
    const Track* track = seq.track(hit.row.ref);
    // A row whose track the sequence does not have still counts as a hit, with no clip.
    if (!track) return hit;
    const double f = geo.frameAt(point.x());
    for (const Clip& c : track->clips) {
        const auto start = static_cast<double>(c.start);
        const auto end = static_cast<double>(c.end());
        const double xs = geo.x(start);
        const double xe = geo.x(end);
        // f < end keeps a head zone that reaches past a short clip's end from catching the point,
        // and f > start does the same for tails; the head is tested first within each clip.
        if (std::abs(point.x() - xs) <= canvas::edgeZone && f < end) {
            hit.clip = &c;
            hit.edge = TrimEdge::head;
            return hit;
        }
        if (std::abs(point.x() - xe) <= canvas::edgeZone && f > start) {
            hit.clip = &c;
            hit.edge = TrimEdge::tail;
            return hit;
        }
    }
    for (const Clip& c : track->clips)
        if (static_cast<double>(c.start) <= f && f < static_cast<double>(c.end())) {
            hit.clip = &c;
            return hit;
        }
    return hit;
}

// Example: ppf 2 gives 4 + 1 = 5 frames; ppf 20 gives 0 + 1 = 1 frame.
std::int64_t dragSnapTolerance(double ppf) { return truncToInt64(9 / ppf) + 1; }

std::optional<std::string> undoName(DragMode mode) {
    switch (mode.kind) {
    case DragKind::trim: return "Trim";
    case DragKind::ripple: return "Ripple Trim";
    case DragKind::roll: return "Roll Edit";
    case DragKind::slip: return "Slip";
    case DragKind::slide: return "Slide";
    case DragKind::move: return "Move Clips";
    case DragKind::scrub:
    case DragKind::none: return std::nullopt;
    }
    return std::nullopt;
}

// With no edge, select, trim, ripple and roll move the clip, while slip and slide act on the whole
// clip whatever the zone.
PressAction pressAction(Tool tool, std::optional<TrimEdge> zone) {
    PressAction a;
    switch (tool) {
    case Tool::select:
    case Tool::trim:
        a.mode = zone ? DragMode{DragKind::trim, *zone} : DragMode{DragKind::move};
        break;
    case Tool::ripple:
        a.mode = zone ? DragMode{DragKind::ripple, *zone} : DragMode{DragKind::move};
        break;
    case Tool::roll:
        // A roll on a tail moves the pressed clip's own end.
        if (zone == TrimEdge::head) {
            a.rollOntoLeft = true;
            a.mode = DragMode{DragKind::roll};
        } else {
            a.mode = zone ? DragMode{DragKind::roll} : DragMode{DragKind::move};
        }
        break;
    case Tool::slip: a.mode = DragMode{DragKind::slip}; break;
    case Tool::slide: a.mode = DragMode{DragKind::slide}; break;
    case Tool::blade: a.blade = true; break;
    }
    return a;
}

// A linear scan that returns the first match in the track's order.
const Clip* clipEndingAt(const Track& track, std::int64_t frame) {
    for (const Clip& c : track.clips)
        if (c.end() == frame) return &c;
    return nullptr;
}

}  // namespace orv
