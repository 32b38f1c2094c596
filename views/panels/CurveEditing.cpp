/*
 * Maps between curve coordinates (0 to 1, y up) and an area in points, samples a tone curve into a
 * polyline, removes points, and turns a pointer drag into a new point list. CurveDrag::move is
 * called on the press, with start equal to now, and again on every move. Its first call fixes the
 * point index that the rest of the drag edits, until end().
 */
#include "views/panels/CurveEditing.h"

#include <algorithm>
#include <cmath>

#include "engine/ColorGrade.h"

namespace orv {

namespace CurveEditing {

std::optional<std::vector<CurvePoint>> removePoint(const std::vector<CurvePoint>& points, int index) {
    // Two points is the floor, so removing from a list of two or fewer writes nothing.
    if (points.size() <= 2 || index < 0 || index >= static_cast<int>(points.size())) return std::nullopt;
    std::vector<CurvePoint> rest = points;
    rest.erase(rest.begin() + index);
    return rest;
}

ToneCurve neutral() { return ToneCurve{}; }

std::vector<QPointF> line(const ToneCurve& curve, QSizeF area) {
    std::vector<QPointF> points;
    points.reserve(samples + 1);
    for (int i = 0; i <= samples; ++i) {
        const double t = static_cast<double>(i) / samples;
        // With samples 100, t steps by 0.01 from 0 to 1. The curve's value is flipped so that 1
        // lands at the top of the area.
        points.emplace_back(area.width() * t, area.height() * (1 - value(curve, t)));
    }
    return points;
}

QPointF place(const CurvePoint& point, QSizeF area) {
    return {point.x * area.width(), (1 - point.y) * area.height()};
}

}  // namespace CurveEditing

std::optional<std::vector<CurvePoint>> CurveDrag::move(std::vector<CurvePoint> points, QPointF start, QPointF now,
                                                       QSizeF area) {
    using namespace CurveEditing;
    const double w = area.width();
    const double h = area.height();
    // A zero, negative or NaN area gives no point list, so nothing is written.
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    // Only the lower bounds are clamped here; the upper bounds, and the neighbour limits, are
    // applied once the point is known.
    double x = std::max(now.x() / w, 0.0);
    double y = std::max(1 - now.y() / h, 0.0);

    if (!dragIndex_) {
        const double sx = start.x() / w;
        const double sy = 1 - start.y() / h;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The first point in list order whose box holds the press wins.
            if (std::abs(points[i].x - sx) < hitX && std::abs(points[i].y - sy) < hitY) {
                dragIndex_ = static_cast<int>(i);
                break;
            }
        }
        if (!dragIndex_) {
            // With no hit, a point is added at the press position. After sorting by x, the loop
            // below finds its index again by exact x.
            points.push_back({sx, sy});
            std::stable_sort(points.begin(), points.end(),
                             [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
            for (std::size_t i = 0; i < points.size(); ++i) {
                if (points[i].x == sx) {
                    dragIndex_ = static_cast<int>(i);
                    break;
                }
            }
        }
    }

    if (!dragIndex_ || *dragIndex_ >= static_cast<int>(points.size())) return std::nullopt;
    const auto i = static_cast<std::size_t>(*dragIndex_);
    const std::size_t n = points.size();
    // The first and last points keep their x and move only up and down.
    if (i == 0 || i == n - 1) {
        x = points[i].x;
    } else {
        const double lo = points[i - 1].x + minimumGap;
        const double hi = points[i + 1].x - minimumGap;
        // An inner point is held within [previous + 0.01, next - 0.01]; for example, neighbours at
        // 0.2 and 0.5 keep x between 0.21 and 0.49.
        x = std::min(std::max(lo, std::min(x, 1.0)), hi);
    }
    y = std::min(y, 1.0);
    points[i] = {x, y};
    return points;
}

}  // namespace orv
