/*
 * Converts between points in the wheel's square and wheel positions, and formats a wheel value as
 * text. Every result depends only on the radius and the fixed inset.
 */
#include "views/panels/ColorWheelGeometry.h"

#include <cmath>

namespace orv {

double WheelGeometry::thousandths(double v) { return std::round(v * 1000) / 1000; }

QPointF WheelGeometry::position(QPointF point) const {
    const double usable = radius - inset;
    // A radius of 8 or less, or NaN, leaves no circle to map onto, so the centre (0, 0) is
    // returned.
    if (!(usable > 0)) return {};
    double x = (point.x() - radius) / usable;
    double y = -(point.y() - radius) / usable;
    const double length = std::hypot(x, y);
    // Example with R 64 and usable 56: the point (134, 64) gives x = 70/56 = 1.25, which is pulled
    // back to (1, 0).
    if (length > 1) {
        x /= length;
        y /= length;
    }
    return {thousandths(x), thousandths(y)};
}

QPointF WheelGeometry::puckCentre(double x, double y) const {
    const double usable = radius - inset;
    return {radius + x * usable, radius - y * usable};
}

bool WheelGeometry::contains(QPointF point) const {
    return std::hypot(point.x() - radius, point.y() - radius) <= radius;
}

QString WheelGeometry::readout(const ColorWheel& wheel) {
    return QString::asprintf("x %+.2f  y %+.2f  \u263C %+.2f", wheel.x, wheel.y, wheel.luma);
}

}  // namespace orv
