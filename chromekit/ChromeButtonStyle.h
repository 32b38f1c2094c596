#pragma once
// The chrome button look without a widget: the three outlines as insettable
// shapes, and the style's metrics (font size, padding). Plain values; any thread.
#include <QMarginsF>
#include <QPainterPath>
#include <QRectF>

#include <functional>
#include <memory>

namespace orv {

// A shape that can be inset: its outline in a rectangle, and the same shape
// inset by an amount (an inset rounded rectangle keeps the same centre of
// curvature: its radius shrinks by the amount). Insetting twice equals
// insetting once by the sum.
class AnyInsettableShape {
public:
    template <typename Shape>
    explicit AnyInsettableShape(Shape shape)
        : pathFn_([shape](const QRectF& rect) { return shape.path(rect); }),
          insetFn_([shape](double amount) { return AnyInsettableShape(shape.inset(amount)); }) {}

    QPainterPath path(const QRectF& rect) const { return pathFn_(rect); }
    AnyInsettableShape inset(double amount) const { return insetFn_(amount); }

private:
    std::function<QPainterPath(const QRectF&)> pathFn_;
    std::function<AnyInsettableShape(double)> insetFn_;
};

// Semicircular ends on the shorter side, continuous corners.
struct CapsuleShape {
    double insetBy = 0;
    QPainterPath path(const QRectF& rect) const;
    CapsuleShape inset(double amount) const { return {insetBy + amount}; }
};

// The circle inscribed in the rectangle (diameter: its shorter side), centred.
struct CircleShape {
    double insetBy = 0;
    QPainterPath path(const QRectF& rect) const;
    CircleShape inset(double amount) const { return {insetBy + amount}; }
};

// A rounded rectangle with continuous corners.
struct RoundedRectShape {
    double radius = 10;
    double insetBy = 0;
    QPainterPath path(const QRectF& rect) const;
    RoundedRectShape inset(double amount) const { return {radius, insetBy + amount}; }
};

struct ChromeButtonStyle {
    enum class Shape { pill, round, rounded };

    Shape shape = Shape::pill;
    bool prominent = false;  // a cap in the theme's base colour instead of the panel colours
    bool compact = false;    // smaller font and padding

    ChromeButtonStyle(Shape outline, bool isProminent, bool isCompact)
        : shape(outline), prominent(isProminent), compact(isCompact) {}

    // Rounded bold label: 11 pt compact, else 12.5 pt.
    double fontSize() const { return compact ? 11.0 : 12.5; }
    // None for round; else 11 x 5 pt compact, 16 x 8 pt normal.
    QMarginsF padding() const;
    // Capsule, circle, or rounded rectangle of radius 10.
    AnyInsettableShape outline() const;

    static constexpr double rimWidth = 1.2;
    static constexpr double pressedScale = 0.95;
    static constexpr double pressedBrightness = 0.08;
    static constexpr double disabledOpacity = 0.45;

    friend bool operator==(const ChromeButtonStyle&, const ChromeButtonStyle&) = default;
};

}  // namespace orv
