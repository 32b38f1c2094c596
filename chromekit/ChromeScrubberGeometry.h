#pragma once
// The chrome scrubber's maths, without a widget: shown position, pointer
// mapping, marks, accessibility value and steps, and every painted rectangle.
// The widget keeps `inset` points free at each end so the playhead cap and
// its shadow are never cut off; the track spans the width W between them and
// positions are fractions of W measured from the track's leading edge.
// Plain value; any thread.
#include <QRectF>
#include <QString>

#include <optional>

namespace orv {

struct ChromeScrubberGeometry {
    static constexpr double height = 22;
    static constexpr double inset = 11;  // cap radius 9 plus the cap shadow's reach
    static constexpr double trackHeight = 8;
    static constexpr double regionHeight = 14;
    static constexpr double tickWidth = 2;
    static constexpr double tickHeight = 18;
    static constexpr double capDiameter = 18;
    static constexpr double dotDiameter = 6;
    static constexpr double accessibilityStep = 0.05;

    double widgetWidth = 0;

    // W: the track's width.
    double trackWidth() const;
    // The drag value when a drag is under way, else the position; clamped to
    // 0...1 (NaN shows as 0).
    static double shown(double position, std::optional<double> dragging);
    // The position for a pointer at widget x: (x - inset) / W, or the raw
    // track x when W < 1; clamped to 0...1.
    double valueAt(double widgetX) const;

    QRectF trackRect() const;
    QRectF playedRect(double shownPosition) const;
    // From markA to markB (or to the shown position), at least 2 points wide;
    // nothing without markA. Marks are not clamped.
    std::optional<QRectF> regionRect(std::optional<double> markA, std::optional<double> markB,
                                     double shownPosition) const;
    QRectF tickRect(double mark) const;
    QRectF capRect(double shownPosition) const;
    QRectF dotRect(double shownPosition) const;

    // "N percent", N = position x 100 truncated toward zero (NaN reads 0;
    // values beyond the int range are held at its ends).
    static QString accessibleValue(double position);
    // min(position + 0.05, 1) and max(position - 0.05, 0); NaN counts as 0.
    static double increment(double position);
    static double decrement(double position);

private:
    double x(double fraction) const;
};

}  // namespace orv
