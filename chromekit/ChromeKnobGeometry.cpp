/*
 * Implements the knob maths declared in the header. The pointer angle and the value arc both come
 * from range.fraction(value), so the pointer always sits at the arc's moving end. Each part
 * rectangle first passes its side through side(), so NaN, infinite or huge sizes still give finite
 * rectangles. layout() stacks the knob, caption and readout from the top and centres each across
 * one width.
 */
#include "chromekit/ChromeKnobGeometry.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {
// NaN or infinity becomes 0; anything else is held to 0 ... 4096.
double side(double s) { return std::isfinite(s) ? std::clamp(s, 0.0, 4096.0) : 0.0; }
// A w x h rectangle centred in the square of side s and moved down by dy (negative raises it). For
// s = 40 and w = h = 33.6 it starts at (3.2, 3.2).
QRectF centred(double s, double w, double h, double dy = 0) { return {(s - w) / 2, (s - h) / 2 + dy, w, h}; }
}  // namespace

// A fraction of 0.5 gives 0 degrees, straight up at twelve o'clock.
double ChromeKnobGeometry::pointerDegrees(double value) const { return range.fraction(value) * sweepDegrees - 135.0; }

ChromeKnobGeometry::Trim ChromeKnobGeometry::arcTrim(double value) const {
    const double f = range.fraction(value);
    // 0.75 is 270 / 360. A fraction of 0.4 gives {0, 0.3}.
    if (!bipolar) return {0, f * 0.75};
    const double z = std::clamp(range.zeroFraction(), 0.0, 1.0);
    // The lower of value and zero point starts the arc. With z = 0.5 and f = 0.2 the result is
    // {0.15, 0.375}, so the arc runs back from the zero point to the pointer.
    return {std::min(f, z) * 0.75, std::max(z, f) * 0.75};
}

double ChromeKnobGeometry::dragValue(double start, double dx, double dy, bool fine) const {
    const double k = fine ? fineFactor : 1.0;
    // y grows downwards, so an upward drag has a negative dy and also turns up. 80 points right on
    // a span of 10 gives start + 5, or start + 1 when fine. Callers clamp the result.
    return start + k * ((dx - dy) / dragPointsPerSpan) * range.span();
}

QString ChromeKnobGeometry::toolTip(const QString& label) {
    return label + QStringLiteral(": drag up or right to turn up (Shift = fine). Double-click to reset.");
}

QRectF ChromeKnobGeometry::capRect(double s) { s = side(s); return centred(s, 0.84 * s, 0.84 * s); }
QRectF ChromeKnobGeometry::innerCapRect(double s) { s = side(s); return centred(s, 0.66 * s, 0.66 * s); }
QRectF ChromeKnobGeometry::glossRect(double s) { s = side(s); return centred(s, 0.52 * s, 0.34 * s, -0.12 * s); }
QRectF ChromeKnobGeometry::pointerRect(double s) {
    s = side(s);
    // The width never drops below 2.5 points, so a small knob keeps a visible pointer.
    return centred(s, std::max(0.05 * s, 2.5), 0.17 * s, -0.22 * s);
}
// The ring reaches 3 points beyond the square on each side; the 6-point margin leaves room for it.
QRectF ChromeKnobGeometry::focusRingRect(double s) { s = side(s); return centred(s, s + 6, s + 6); }

ChromeKnobGeometry::Layout ChromeKnobGeometry::layout(double s, QSizeF captionText, QSizeF readoutText, double width) {
    s = side(s);
    Layout out;
    const QSizeF readout(readoutText.width() + 12, readoutText.height() + 2);
    // For s = 40, a caption 30 wide and readout text 24 wide (capsule 36), the natural width is
    // 52.
    const double natural = std::max({s + 2 * margin, captionText.width(), readout.width()});
    // A requested width can only widen the widget, never narrow it below the natural width.
    const double w = std::max(natural, std::isfinite(width) ? width : 0.0);
    out.knob = QRectF((w - s) / 2, margin, s, s);
    out.caption = QRectF((w - captionText.width()) / 2, out.knob.bottom() + spacing, captionText.width(), captionText.height());
    out.readout = QRectF((w - readout.width()) / 2, out.caption.bottom() + spacing, readout.width(), readout.height());
    // The height ends 2 points below the readout capsule.
    out.size = QSizeF(w, out.readout.bottom() + 2);
    return out;
}

}  // namespace orv
