#pragma once
// The maths of a colour wheel, without a widget: a wheel of radius R in a
// 2R square (origin top left, y down) whose positions (x right, y up, in the
// unit disc) map onto the circle of radius R - 8 that the puck's centre
// follows. Plain value; any thread.
#include <QPointF>
#include <QString>

#include "model/Settings.h"

namespace orv {

struct WheelGeometry {
    static constexpr double wheelPt = 128;   // the wheel's square
    static constexpr double puckPt = 12;
    static constexpr double inset = 8;       // rim to the puck centre's path
    static constexpr double sliderPt = 128;  // the brightness slider's width

    double radius = wheelPt / 2;

    // The position under a point of the square: (p - R) / (R - 8) with y up,
    // pulled back onto the rim beyond it, each rounded to three decimals.
    QPointF position(QPointF point) const;
    // Where the puck's centre lies in the square for a position.
    QPointF puckCentre(double x, double y) const;
    // Only the circle takes the pointer.
    bool contains(QPointF point) const;

    // v rounded to three decimals, halves away from zero.
    static double thousandths(double v);
    // "x %+.2f  y %+.2f  ☼ %+.2f".
    static QString readout(const ColorWheel& wheel);

    friend bool operator==(const WheelGeometry&, const WheelGeometry&) = default;
};

}  // namespace orv
