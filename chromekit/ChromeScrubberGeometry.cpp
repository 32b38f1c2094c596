/*
 * Maps between the scrubber's width in points and its parts. A fraction f goes to x = inset + f ×
 * trackWidth, and valueAt inverts that. NaN and infinite inputs are read as 0, and positions are
 * clipped to 0...1, which keeps non-finite numbers out of the rectangles.
 */
#include "chromekit/ChromeScrubberGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace orv {

namespace {
double unit(double v) { return std::isnan(v) ? 0.0 : std::max(std::min(v, 1.0), 0.0); }
double finite(double v) { return std::isfinite(v) ? v : 0.0; }
}  // namespace

double ChromeScrubberGeometry::trackWidth() const { return std::max(finite(widgetWidth) - 2 * inset, 0.0); }

double ChromeScrubberGeometry::shown(double position, std::optional<double> dragging) {
    return unit(dragging ? *dragging : position);
}

double ChromeScrubberGeometry::valueAt(double widgetX) const {
    const double w = trackWidth();
    const double x = finite(widgetX) - inset;
    // Below a 1-point track the offset is not divided, which avoids dividing by a near-zero width;
    // unit then clips it to 0...1. On a 200-point track, a point 50 past the inset gives 0.25.
    return unit(w >= 1 ? x / w : x);
}

double ChromeScrubberGeometry::x(double fraction) const { return inset + finite(fraction) * trackWidth(); }

QRectF ChromeScrubberGeometry::trackRect() const {
    return {inset, (height - trackHeight) / 2, trackWidth(), trackHeight};
}

QRectF ChromeScrubberGeometry::playedRect(double p) const {
    return {inset, (height - trackHeight) / 2, unit(p) * trackWidth(), trackHeight};
}

std::optional<QRectF> ChromeScrubberGeometry::regionRect(std::optional<double> markA, std::optional<double> markB,
                                                         double p) const {
    if (!markA) return std::nullopt;
    const double end = markB ? *markB : p;
    // Without mark B the region runs to the position. The width is floored at 2, so equal marks or
    // B before A still show a 2-point sliver at A.
    const double w = std::max(finite((end - *markA) * trackWidth()), 2.0);
    return QRectF(x(*markA), (height - regionHeight) / 2, w, regionHeight);
}

QRectF ChromeScrubberGeometry::tickRect(double mark) const {
    return {x(mark) - tickWidth / 2, (height - tickHeight) / 2, tickWidth, tickHeight};
}

QRectF ChromeScrubberGeometry::capRect(double p) const {
    return {x(unit(p)) - capDiameter / 2, (height - capDiameter) / 2, capDiameter, capDiameter};
}

QRectF ChromeScrubberGeometry::dotRect(double p) const {
    return {x(unit(p)) - dotDiameter / 2, (height - dotDiameter) / 2, dotDiameter, dotDiameter};
}

QString ChromeScrubberGeometry::accessibleValue(double position) {
    // Truncation makes 0.999 read "99 percent". Clamping to the int range first keeps the cast
    // defined for huge values.
    double percent = std::isnan(position) ? 0.0 : std::trunc(position * 100.0);
    percent = std::clamp(percent, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
    return QString::number(static_cast<int>(percent)) + QStringLiteral(" percent");
}

double ChromeScrubberGeometry::increment(double position) {
    // NaN steps from 0. The result is capped at 1, and decrement is floored at 0.
    return std::min((std::isnan(position) ? 0.0 : position) + accessibilityStep, 1.0);
}

double ChromeScrubberGeometry::decrement(double position) {
    return std::max((std::isnan(position) ? 0.0 : position) - accessibilityStep, 0.0);
}

}  // namespace orv
