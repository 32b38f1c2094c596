#pragma once
// The curve editor's gestures and drawing maths, without a widget, in an
// area of W x H points where a point (x, y) of the curve sits at
// (x W, (1 - y) H). CurveDrag remembers the one point a press moves.
// Plain values; any thread.
#include <QPointF>
#include <QSizeF>

#include <optional>
#include <vector>

#include "model/Settings.h"

namespace orv {

namespace CurveEditing {

inline constexpr double hitX = 0.05;  // the press picks a point within this box
inline constexpr double hitY = 0.07;
inline constexpr double minimumGap = 0.01;  // an inner point stays this far from its neighbours
inline constexpr int samples = 100;         // the line is drawn through samples + 1 points
inline constexpr double handlePt = 9;

// The point list after "Remove Point" on `index`: none (nothing to write)
// with two points or fewer, or an index that names no point.
std::optional<std::vector<CurvePoint>> removePoint(const std::vector<CurvePoint>& points, int index);
// The neutral curve (0, 0), (1, 1).
ToneCurve neutral();
// The curve's line: samples + 1 points across the area.
std::vector<QPointF> line(const ToneCurve& curve, QSizeF area);
// A point's place in the area.
QPointF place(const CurvePoint& point, QSizeF area);

}  // namespace CurveEditing

// One press of the pointer on the editor: every movement (the press itself
// counts as the first) moves the same point, picked or added at the first.
class CurveDrag {
public:
    // The list to write after the pointer moved to `now` (the press was at
    // `start`), or none when no point is being dragged.
    std::optional<std::vector<CurvePoint>> move(std::vector<CurvePoint> points, QPointF start, QPointF now, QSizeF area);
    // The release.
    void end() { dragIndex_.reset(); }
    std::optional<int> dragIndex() const { return dragIndex_; }

private:
    std::optional<int> dragIndex_;
};

}  // namespace orv
