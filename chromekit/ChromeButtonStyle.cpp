/*
 * Turns each outline kind into a painter path after applying its accumulated inset, and derives a
 * style's padding and outline from its shape. The insetting helper keeps an over-inset shape from
 * turning inside out.
 */
#include "chromekit/ChromeButtonStyle.h"

#include "chromekit/ChromePaint.h"

#include <algorithm>

namespace orv {

namespace {
// Each side moves in by `amount`. If the result is no longer valid, it collapses to a zero-size
// rectangle at the centre. For example, a 10-wide rectangle inset by 5 has width 0 and becomes a
// point.
QRectF insetRect(const QRectF& rect, double amount) {
    const QRectF r = rect.normalized().adjusted(amount, amount, -amount, -amount);
    return r.isValid() ? r : QRectF(rect.normalized().center(), QSizeF(0, 0));
}
}  // namespace

QPainterPath CapsuleShape::path(const QRectF& rect) const { return chromepaint::capsule(insetRect(rect, insetBy)); }

QPainterPath CircleShape::path(const QRectF& rect) const {
    const QRectF r = rect.normalized();
    // The diameter is the shorter side less the inset on both sides, never below zero. A 40 x 30
    // rectangle inset by 2 gives a 26-point circle. At zero diameter the path stays empty.
    const double d = std::max(std::min(r.width(), r.height()) - 2 * insetBy, 0.0);
    QPainterPath p;
    if (d > 0) p.addEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
    return p;
}

QPainterPath RoundedRectShape::path(const QRectF& rect) const {
    return chromepaint::continuousRoundedRect(insetRect(rect, insetBy), std::max(radius - insetBy, 0.0));
}

QMarginsF ChromeButtonStyle::padding() const {
    if (shape == Shape::round) return {};
    const double h = compact ? 11 : 16;
    const double v = compact ? 5 : 8;
    return {h, v, h, v};
}

AnyInsettableShape ChromeButtonStyle::outline() const {
    switch (shape) {
    case Shape::pill: return AnyInsettableShape(CapsuleShape{});
    case Shape::round: return AnyInsettableShape(CircleShape{});
    case Shape::rounded: return AnyInsettableShape(RoundedRectShape{10, 0});
    }
    // This is reached only for a shape value outside the three enumerators, and it falls back to
    // the pill outline.
    return AnyInsettableShape(CapsuleShape{});
}

}  // namespace orv
