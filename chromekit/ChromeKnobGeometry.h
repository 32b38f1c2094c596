#pragma once
// The chrome knob's maths, without a widget: a 270 degree scale, the value
// arc, the pointer angle, drag, key and accessibility steps, and the layout
// of knob, caption and readout. Angles are degrees clockwise from twelve
// o'clock; trims are fractions of the full circle starting at the scale's
// minimum (the lower left). Sizes in points. Plain value; any thread.
#include "chromekit/ChromeRange.h"

#include <QRectF>
#include <QString>

namespace orv {

struct ChromeKnobGeometry {
    static constexpr double sweepDegrees = 270;
    static constexpr double dragPointsPerSpan = 160;  // right or up turns up
    static constexpr double fineFactor = 0.2;         // while Shift is held
    static constexpr double keySteps = 50;            // arrow keys: span / 50
    static constexpr double accessibilitySteps = 20;  // increment: span / 20
    static constexpr double margin = 6;               // around the square, for strokes, glow and focus ring
    static constexpr double spacing = 3;              // between knob, caption and readout

    ChromeRange range;
    bool bipolar = false;

    // Pointer angle: fraction x 270 - 135 (-135 at the minimum, +135 at the maximum).
    double pointerDegrees(double value) const;
    struct Trim {
        double from = 0;
        double to = 0;
        bool empty() const { return !(to > from); }
        friend bool operator==(const Trim&, const Trim&) = default;
    };
    // The scale track: 0 ... 0.75 of the circle.
    static Trim trackTrim() { return {0, 0.75}; }
    // The value arc: from the minimum (or, bipolar, from the value 0) to the
    // pointer. A zero point outside the range is held at the nearer end.
    Trim arcTrim(double value) const;
    // Value for a drag of (dx, dy) points since it began at `start` (y grows
    // downwards): start + k x ((dx - dy) / 160) x span, k = 0.2 when fine. Unclamped.
    double dragValue(double start, double dx, double dy, bool fine) const;
    double keyStep() const { return range.span() / keySteps; }
    double accessibilityStep() const { return range.span() / accessibilitySteps; }

    // Tool-tip: label followed by the fixed hint.
    static QString toolTip(const QString& label);

    // Parts of the knob square of side s, relative to its top-left corner.
    static QRectF capRect(double s);         // 0.84 s, centred
    static QRectF innerCapRect(double s);    // 0.66 s, centred
    static QRectF glossRect(double s);       // 0.52 s x 0.34 s, raised by 0.12 s
    // The pointer before turning: max(0.05 s, 2.5) wide, 0.17 s high, raised by 0.22 s.
    static QRectF pointerRect(double s);
    static QRectF focusRingRect(double s);   // diameter s + 6, centred

    // Where the knob square, caption and readout lie in a widget that holds
    // them: the stack is centred horizontally; the readout's capsule is the
    // text padded 6 points left and right and 1 point above and below.
    struct Layout {
        QRectF knob;
        QRectF caption;
        QRectF readout;
        QSizeF size;
    };
    static Layout layout(double s, QSizeF captionText, QSizeF readoutText, double width = 0);
};

}  // namespace orv
