/*
 * Computes a fader's layout in points. Positions are measured along the slot from its low end,
 * which is the bottom when vertical and the left when horizontal. band() turns a span of positions
 * into a centred rectangle. Travel is the length along the slot less the cap length. A value's
 * position is its range fraction of the travel, and the cap, its line, the fill and the marks all
 * use that position.
 */
#include "chromekit/ChromeFaderGeometry.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {
// NaN or infinite sizes and coordinates count as 0.
double finite(double v) { return std::isfinite(v) ? v : 0.0; }
}  // namespace

double ChromeFaderGeometry::along() const { return std::max(0.0, finite(vertical ? size.height() : size.width())); }
double ChromeFaderGeometry::across() const { return std::max(0.0, finite(vertical ? size.width() : size.height())); }
double ChromeFaderGeometry::length() const { return std::max(0.0, finite(capLength)); }
double ChromeFaderGeometry::travel() const { return along() - length(); }

// When the cap is longer than the fader, travel is negative and is treated as zero, so every value
// sits at the start.
double ChromeFaderGeometry::position(double value) const { return std::max(travel(), 0.0) * range.fraction(value); }

double ChromeFaderGeometry::zeroPosition() const {
    return bipolar ? std::max(travel(), 0.0) * range.zeroFraction() : 0.0;
}

double ChromeFaderGeometry::valueAt(QPointF point) const {
    const double t = travel();
    // The vertical y is flipped so that upward increases the value. Half the cap is then
    // subtracted so the cap's centre lands under the pointer. Example: 200 wide with a 22 cap
    // gives travel 178; x = 100 gives a = 89, fraction 0.5, which is mid-range.
    double a = vertical ? along() - finite(point.y()) : finite(point.x());
    a -= length() / 2;
    a = std::min(a, t);
    a = std::max(a, 0.0);
    // Dividing by at least 1 avoids dividing by zero when travel is zero or negative. In that case
    // `a` is 0 and the result is the range's lower end.
    const double fraction = a / std::max(t, 1.0);
    return range.lower + range.span() * fraction;
}

QRectF ChromeFaderGeometry::band(double a0, double a1, double thickness) const {
    const double c = across();
    // Vertical bands are measured up from the bottom, so the top edge is along minus the far
    // position.
    if (vertical) return {(c - thickness) / 2, along() - a1, thickness, a1 - a0};
    return {a0, (c - thickness) / 2, a1 - a0, thickness};
}

QRectF ChromeFaderGeometry::markRect(int i) const {
    const int k = std::clamp(i, 0, markCount - 1);
    // Marks sit at tenths of the travel, offset by half the cap so they line up with the cap's
    // centre. Marks 0, 5 and 10 are longer: 0.9 instead of 0.6 of the width across.
    const double nearEdge = length() / 2 + (k / 10.0) * std::max(travel(), 0.0);
    const bool major = k == 0 || k == 5 || k == 10;
    return band(nearEdge, nearEdge + 1, (major ? 0.9 : 0.6) * across());
}

// On a bipolar fader the middle mark is drawn brighter than the others.
double ChromeFaderGeometry::markOpacity(int i) const { return bipolar && i == 5 ? 0.9 : 0.35; }

QRectF ChromeFaderGeometry::slotRect() const {
    const double half = length() / 2;
    // The max keeps the slot from inverting when the fader is shorter than its cap.
    return band(half, std::max(half, along() - half), slotThickness);
}

QRectF ChromeFaderGeometry::fillRect(double value) const {
    const double pos = position(value);
    const double z = zeroPosition();
    const double lo = std::min(z, pos);
    const double hi = std::max(z, pos);
    const double nearEdge = lo + length() / 2;
    // The fill covers the span between the zero point and the value, in either order. The half-cap
    // shift makes it run between cap centres.
    return band(nearEdge, nearEdge + std::max(hi - lo, 0.0), fillThickness);
}

QRectF ChromeFaderGeometry::capRect(double value) const {
    const double pos = position(value);
    return band(pos, pos + length(), std::min(across(), maxCapWidth));
}

QRectF ChromeFaderGeometry::capLineRect(double value) const {
    const double centre = position(value) + length() / 2;
    return band(centre - 1, centre + 1, 0.6 * across());
}

QString ChromeFaderGeometry::toolTip(const QString& label, const QString& formattedValue) {
    return label + QStringLiteral(": ") + formattedValue + QStringLiteral(". Drag to change, double-click to reset.");
}

}  // namespace orv
