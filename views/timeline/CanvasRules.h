#pragma once
// The clip canvas's rules without widgets: what lies under a point (rows,
// clip bodies and the 7-point edge zones), the snap tolerance of drags, and
// which drag a press starts for each tool and zone, with its undo name.
// Lengths in points, positions in frames. Pure functions; any thread.
#include <QPointF>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/EditorTypes.h"
#include "model/Project.h"
#include "views/timeline/TimelineGeometry.h"

namespace orv {

namespace canvas {
inline constexpr double edgeZone = 7;       // points either side of a clip edge
inline constexpr double moveThreshold = 2;  // horizontal points before a press counts as a drag
}  // namespace canvas

// What lies under a point of the canvas: a row, and in it perhaps a clip's
// body or one of its edges. `clip` points into the sequence given to the test.
struct CanvasHit {
    std::size_t rowIndex = 0;
    TLRow row;
    const Clip* clip = nullptr;
    std::optional<TrimEdge> edge;
};

// Edges first (clips from the left, so at a cut the left clip's tail wins),
// then bodies; none outside every row.
std::optional<CanvasHit> hitTest(const TLGeometry& geo, const OrvSequence& seq, QPointF point);

// Drags snap within Int(9 / ppf) + 1 frames (about 9 points, never under one frame).
std::int64_t dragSnapTolerance(double ppf);

// What a press does: a drag named after its kind, a scrub of the playhead, or nothing.
enum class DragKind { trim, ripple, move, roll, slip, slide, scrub, none };

struct DragMode {
    DragKind kind = DragKind::none;
    TrimEdge edge = TrimEdge::head;  // trim and ripple only
    friend bool operator==(const DragMode&, const DragMode&) = default;
};

// "Trim", "Ripple Trim", "Roll Edit", "Slip", "Slide", "Move Clips"; none for scrub and none.
std::optional<std::string> undoName(DragMode mode);

// The press on a clip of an unlocked track, by tool and zone (no edge: body).
// `rollOntoLeft`: the Roll tool on a head edge rolls the cut with the clip
// ending there (the caller finds it; without one the press moves the clip).
struct PressAction {
    bool blade = false;         // the Blade tool cuts at once
    bool rollOntoLeft = false;
    DragMode mode;
    friend bool operator==(const PressAction&, const PressAction&) = default;
};
PressAction pressAction(Tool tool, std::optional<TrimEdge> zone);

// The clip of the same track whose end equals `clip`'s start (the first in
// track order), or null.
const Clip* clipEndingAt(const Track& track, std::int64_t frame);

}  // namespace orv
