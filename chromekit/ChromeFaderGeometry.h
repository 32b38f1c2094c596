#pragma once
// The chrome fader's maths, without a widget: travel, positions, the
// absolute pointer mapping, steps and every painted rectangle, for a fader
// of a given size (w x h points, y growing downwards). Positions run along
// the axis from the bottom edge (vertical) or the left edge (horizontal).
// Plain value; any thread.
#include "chromekit/ChromeRange.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace orv {

struct ChromeFaderGeometry {
    static constexpr int markCount = 11;
    static constexpr double keySteps = 48;            // arrow keys: span / 48
    static constexpr double accessibilitySteps = 24;  // increment: span / 24
    static constexpr double slotThickness = 6;
    static constexpr double fillThickness = 4;
    static constexpr double maxCapWidth = 34;

    ChromeRange range;
    bool vertical = true;
    bool bipolar = false;
    double capLength = 22;
    QSizeF size;

    double along() const;   // L: h when vertical, else w
    double across() const;  // C: w when vertical, else h
    // t = L - capLength: how far the cap's near edge can move (negative when
    // the cap is longer than the fader).
    double travel() const;
    // Near edge of the cap for a value: t x fraction (t held at 0 or more).
    double position(double value) const;
    // Where the fill starts: t x (0 - lower) / span when bipolar, else 0.
    double zeroPosition() const;
    // The value for a press or drag at `point`: the cap's centre follows the
    // pointer, held within the travel; lower when t <= 0.
    double valueAt(QPointF point) const;
    double keyStep() const { return range.span() / keySteps; }
    double accessibilityStep() const { return range.span() / accessibilitySteps; }

    // Mark i (0...10): 1 point along the axis, 0.9 C across for 0, 5 and 10,
    // else 0.6 C; opacity 0.9 for the middle mark of a bipolar fader, else 0.35.
    QRectF markRect(int i) const;
    double markOpacity(int i) const;
    QRectF slotRect() const;
    // From the zero point's cap centre to the value's cap centre (may be empty).
    QRectF fillRect(double value) const;
    QRectF capRect(double value) const;
    QRectF capLineRect(double value) const;

    // label, ": ", formatted value, ". Drag to change, double-click to reset."
    static QString toolTip(const QString& label, const QString& formattedValue);

private:
    // A rectangle from a1 down to a0 along the axis, `thickness` across, centred.
    QRectF band(double a0, double a1, double thickness) const;
    double length() const;
};

}  // namespace orv
