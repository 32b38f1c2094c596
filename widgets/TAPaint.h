#pragma once
// Drawing conventions of the application's widgets, shared by all of them:
// text styles in points, top-to-bottom gradients with evenly spaced stops,
// inner borders (the whole stroke inside the shape's edge) and the kit's
// continuous-corner shapes. Lengths in points. Main thread only.
#include "chromekit/ChromePaint.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>

class QPainter;

namespace orv::tapaint {

// A font as the widgets name it: size in points, weight, design, letter spacing.
struct TextStyle {
    enum class Design { standard, rounded, monospaced };
    double sizePt = 13;
    QFont::Weight weight = QFont::Normal;
    Design design = Design::standard;
    double trackingPt = 0;  // extra space after each character

    // The font for a painter scaled to points.
    QFont font() const;
    // The font in pixels at `zoom`, for stock widgets that are not scaled.
    QFont fontAt(double zoom) const;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Width and line height of one line of `text` in `style`, in points.
QSizeF textSize(const QString& text, const TextStyle& style);

inline QColor white(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }
inline QColor black(double opacity) { return QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity)); }
inline QColor grey(double level) {
    const auto v = static_cast<float>(level);
    return QColor::fromRgbF(v, v, v);
}
inline QColor withOpacity(QColor c, double opacity) {
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

// From the top centre to the bottom centre of `rect`, stops evenly spaced.
QLinearGradient topToBottom(const QRectF& rect, std::initializer_list<QColor> stops);

// A tool-tip that shows `text` as plain text: Qt would read a text that looks
// like markup as rich text, so such a text is escaped; others stay as they are.
QString plainToolTip(const QString& text);

// A rounded rectangle with continuous corners, or a capsule when radius is none.
QPainterPath shape(const QRectF& rect, std::optional<double> radius);
// The shape inset by width / 2 (a rounded rectangle keeps its centre of
// curvature) stroked `width` wide with `brush`: wholly inside the edge.
void innerBorder(QPainter& p, const QRectF& rect, std::optional<double> radius, double width, const QBrush& brush);

// Runs `draw`; while `enabled` is false, into a layer over `bounds` that is
// then laid down at the kit's disabled opacity (0.45) as one picture, the
// way the chrome kit dims its own disabled buttons.
void paintDimmedUnlessEnabled(QPainter& p, const QRectF& bounds, bool enabled,
                              const std::function<void(QPainter&)>& draw);
// The opacity of a disabled button's shadow, the same dimming.
double enabledOpacity(bool enabled);

// The blurred shadow of `outline` (a path in the painter's coordinates),
// in `color`, blur radius `blur`, moved by `offset`; kept in the kit's layer
// cache under `key` (which must name the outline's shape and size).
void dropShadow(QPainter& p, const QString& key, const QPainterPath& outline, const QColor& color, double blur,
                QPointF offset);

}  // namespace orv::tapaint
