#pragma once
// Painting helpers shared by every chrome control: continuous-corner shapes,
// blurred shadows and glows of our own, and a cache of painted layers.
// Sizes are in points (logical pixels); a blur radius r is a Gaussian of
// sigma r / 2, drawn at the painter's device scale.
// Main thread only (the layer cache is not locked).
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>

class QPainter;

namespace orv::chromepaint {

// A rounded rectangle with continuous (smoothly curved) corners. The corner
// bends over about 1.6 x radius of each edge; when the rect is too small for
// that the corner relaxes to a circular arc, down to a capsule end.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);
// A capsule: semicircular ends on the shorter side.
QPainterPath capsule(const QRectF& rect);
// The outline of `path` stroked `width` wide lying wholly inside the shape
// whose outline is `inner` (the caller passes the shape inset by width / 2).
void strokeInside(QPainter& p, const QPainterPath& insetOutline, double width, const QBrush& brush);

// A painted picture and the logical rectangle it covers.
struct Sprite {
    QImage image;  // ARGB32 premultiplied, at `scale` device pixels per point
    QRectF rect;   // where it belongs, in the painter's logical coordinates
    bool isNull() const { return image.isNull(); }
};

// Device pixels per point of a painter (device pixel ratio times world scale).
double deviceScale(const QPainter& p);
// `point` (the painter's logical coordinates) moved to the nearest device
// pixel corner, so a sprite drawn there maps its pixels one to one. Unchanged
// under a rotating or shearing transform.
QPointF snapToPixels(const QPainter& p, QPointF point);

// Paints `draw` into a transparent layer covering `bounds` (logical units).
Sprite layer(const QRectF& bounds, double scale, const std::function<void(QPainter&)>& draw);
// The shadow of whatever `draw` paints (its alpha only): blurred with blur
// radius `radius`, tinted with `color` (whose alpha scales the shadow),
// its rect covering `bounds` grown by the blur's reach. No offset applied.
Sprite shadow(const QRectF& bounds, double radius, const QColor& color, double scale,
              const std::function<void(QPainter&)>& draw);
void drawSprite(QPainter& p, const Sprite& sprite, QPointF offset = {});
// shadow(...) drawn at once, moved by `offset`.
void paintShadow(QPainter& p, const QRectF& bounds, double radius, const QColor& color, QPointF offset,
                 const std::function<void(QPainter&)>& draw);

// Blurs the alpha channel of an ARGB32-premultiplied image in place
// (three box passes approximating a Gaussian of `sigma` pixels) and leaves
// colour zero: the result is a pure alpha mask in the image's alpha bytes.
void blurAlpha(QImage& image, double sigma);
// Lowers every channel by `amount` (0...1) of full scale, keeping alpha:
// the brightness change of a pressed control.
void lowerBrightness(QImage& image, double amount);

// A cache key from parts joined with '|' (numbers in full precision).
inline QString keyPart(const QString& s) { return s; }
inline QString keyPart(const char* s) { return QString::fromUtf8(s); }
// Numbers are keyed in 1/4096: finer than any pixel for sizes, and fine
// enough that device scales a hundredth apart (zoom 1.15 and 1.16) never share a picture.
inline QString keyPart(double v) {
    return std::isfinite(v) ? QString::number(static_cast<qint64>(std::llround(std::clamp(v, -1e12, 1e12) * 4096)))
                            : QStringLiteral("nan");
}
inline QString keyPart(int v) { return QString::number(v); }
inline QString keyPart(unsigned v) { return QString::number(v); }
inline QString keyPart(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
inline QString keyPart(const QRectF& r) { return keyPart(r.width()) + QLatin1Char('x') + keyPart(r.height()); }
template <typename... Parts>
QString key(const Parts&... parts) {
    QString out;
    ((out += keyPart(parts), out += QLatin1Char('|')), ...);
    return out;
}

// The process-wide cache of painted layers (at most 48 MB); `make` runs on a
// miss. Keys must name everything the picture depends on, scale included.
Sprite cached(const QString& key, const std::function<Sprite()>& make);
// Empties the cache (tests and benchmarks measure cold paints with it).
void clearCache();

}  // namespace orv::chromepaint
