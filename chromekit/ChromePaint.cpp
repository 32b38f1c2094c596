/*
 * Shared drawing helpers: rounded rectangles whose curvature eases into the edges, device-pixel
 * scale and snapping, offscreen layers held as Sprites, blurred shadows and a sprite cache for the
 * whole process. layer() renders a drawing closure into a premultiplied image sized in whole
 * device pixels. shadow() pads such a layer, takes its alpha, blurs it with three box passes each
 * way and repaints it in one colour. cached() keeps a result under a string key, and drawSprite()
 * puts a sprite back at an offset in points. The cache is one static QCache that every caller
 * shares until clearCache().
 */
#include "chromekit/ChromePaint.h"

#include <QCache>
#include <QPaintDevice>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orv::chromepaint {

namespace {

// With this smoothing each corner takes 1.6 x radius of each edge.
constexpr double kSmoothing = 0.6;  // how far the corner's curvature eases into the edges

// One corner of a continuous rounded rect: K the corner point, u the direction
// of the edge arriving at it, v the direction of the edge leaving it.
void addCorner(QPainterPath& path, QPointF k, QPointF u, QPointF v, double radius, double p, double smoothing,
               bool first) {
    // The share of the 90-degree turn drawn as a true circular arc: 36 degrees at 0.6. The other
    // 54 degrees go to the two cubic transitions.
    const double arcMeasure = 90.0 * (1.0 - smoothing);
    const double arcSection = std::sin(qDegreesToRadians(arcMeasure / 2)) * radius * std::sqrt(2.0);
    const double angleAlpha = (90.0 - arcMeasure) / 2.0;
    const double p3ToP4 = radius * std::tan(qDegreesToRadians(angleAlpha / 2));
    const double angleBeta = 45.0 * smoothing;
    const double c = p3ToP4 * std::cos(qDegreesToRadians(angleBeta));
    const double d = c * std::tan(qDegreesToRadians(angleBeta));
    // b and a split what is left of p, after the arc and c, d, between the cubic's control points.
    // With smoothing 0 and p equal to the radius, c, d, a and b all become 0 and the corner is a
    // plain quarter circle.
    const double b = (p - arcSection - c - d) / 3.0;
    const double a = 2.0 * b;
    // A point `back` before K on the arriving edge and `along` past K on the leaving edge.
    const auto at = [&](double back, double along) { return k - back * u + along * v; };

    const QPointF start = at(p, 0);
    if (first) path.moveTo(start);
    else path.lineTo(start);
    const QPointF arcStart = at(p - a - b - c, d);
    const QPointF arcEnd = at(d, p - a - b - c);
    path.cubicTo(at(p - a, 0), at(p - a - b, 0), arcStart);
    // The arc's centre lies one radius inwards from both edges at K.
    const QPointF centre = at(radius, radius);
    const double startAngle = std::atan2(arcStart.y() - centre.y(), arcStart.x() - centre.x());
    const double endAngle = std::atan2(arcEnd.y() - centre.y(), arcEnd.x() - centre.x());
    double sweep = endAngle - startAngle;
    while (sweep <= -M_PI) sweep += 2 * M_PI;
    while (sweep > M_PI) sweep -= 2 * M_PI;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Screen angles grow clockwise (y down); Qt's arc angles grow counter-clockwise.
    path.arcTo(circle, -qRadiansToDegrees(startAngle), -qRadiansToDegrees(sweep));
    // Mirrors the first cubic, ending p along the leaving edge.
    path.cubicTo(at(0, p - a - b), at(0, p - a), at(0, p));
}

std::array<int, 3> boxRadii(double sigma) {
    // Box widths whose three passes match a Gaussian of sigma (W. Jarosz).
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    // Box widths are kept odd so each box is centred on its pixel. For sigma = 2: ideal is 4.12,
    // lower is 3, upper 5, m is 2, so the radii are {1, 1, 2}.
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double mIdeal = (12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0);
    const int m = static_cast<int>(std::lround(mIdeal));
    std::array<int, 3> radii{};
    // A box of width w has radius (w - 1) / 2.
    for (int i = 0; i < 3; ++i) radii[i] = ((i < m ? lower : upper) - 1) / 2;
    return radii;
}

// One box pass of radius r along each row of a w x h plane (values 0...255;
// outside the plane counts as zero: sprites carry transparent padding).
void boxRows(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int r) {
    // A fixed-point reciprocal of the window width; adding 1 << 15 rounds. With r = 1 it is 21845.
    const std::uint32_t inv = (1u << 16) / static_cast<std::uint32_t>(2 * r + 1);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = src + static_cast<std::size_t>(y) * w;
        std::uint8_t* out = dst + static_cast<std::size_t>(y) * w;
        std::uint32_t sum = 0;
        // The first window covers 0 ... r; the pixels left of 0 count as zero.
        for (int i = 0; i <= r && i < w; ++i) sum += in[i];
        for (int x = 0; x < w; ++x) {
            out[x] = static_cast<std::uint8_t>((sum * inv + (1u << 15)) >> 16);  // an average: at most 255
            if (x + r + 1 < w) sum += in[x + r + 1];
            // Slides the window: the pixel at x + r + 1 enters and the one at x - r leaves. The
            // divisor stays 2r + 1, so edges fade.
            if (x - r >= 0) sum -= in[x - r];
        }
    }
}

// The same down the columns, all columns at once (running sums per column).
void boxColumns(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int r, std::vector<std::uint32_t>& sums) {
    const std::uint32_t inv = (1u << 16) / static_cast<std::uint32_t>(2 * r + 1);
    // One running sum per column. The vector is reused across passes.
    sums.assign(static_cast<std::size_t>(w), 0);
    for (int i = 0; i <= r && i < h; ++i) {
        const std::uint8_t* row = src + static_cast<std::size_t>(i) * w;
        for (int x = 0; x < w; ++x) sums[x] += row[x];
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = dst + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            out[x] = static_cast<std::uint8_t>((sums[x] * inv + (1u << 15)) >> 16);
        if (y + r + 1 < h) {
            const std::uint8_t* add = src + static_cast<std::size_t>(y + r + 1) * w;
            for (int x = 0; x < w; ++x) sums[x] += add[x];
        }
        if (y - r >= 0) {
            const std::uint8_t* sub = src + static_cast<std::size_t>(y - r) * w;
            for (int x = 0; x < w; ++x) sums[x] -= sub[x];
        }
    }
}

// Blurs an alpha plane in place: three box passes each way.
void blurPlane(std::vector<std::uint8_t>& plane, int w, int h, double sigma) {
    // Sigmas below 0.3 or not finite leave the plane unchanged.
    if (!std::isfinite(sigma) || sigma < 0.3 || w <= 0 || h <= 0) return;
    const std::array<int, 3> radii = boxRadii(std::min(sigma, 256.0));
    std::vector<std::uint8_t> scratch(plane.size());
    std::vector<std::uint32_t> sums;
    for (int r : radii) {
        if (r <= 0) continue;
        boxRows(plane.data(), scratch.data(), w, h, r);
        // Rows go from the plane into scratch and columns go back, so each pass ends in the plane.
        boxColumns(scratch.data(), plane.data(), w, h, r, sums);
    }
}

std::vector<std::uint8_t> alphaPlane(const QImage& image) {
    const int w = image.width(), h = image.height();
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        // Each row is read as 32-bit pixels; both callers hand in ARGB32 premultiplied images.
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint8_t* out = plane.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) out[x] = static_cast<std::uint8_t>(qAlpha(row[x]));
    }
    return plane;
}

// Writes the plane into the image as `color` at each pixel's alpha (premultiplied).
void tint(QImage& image, const std::vector<std::uint8_t>& plane, const QColor& color) {
    const QRgb c = color.rgba();
    std::array<QRgb, 256> table{};
    for (int a = 0; a < 256; ++a) {
        const int alpha = a * qAlpha(c) / 255;
        // Entry a is the colour at alpha a x colour alpha / 255, premultiplied. At 0.8 alpha
        // (204), a plane value of 255 gives 204 and 128 gives 102.
        table[static_cast<std::size_t>(a)] = qRgba(qRed(c) * alpha / 255, qGreen(c) * alpha / 255, qBlue(c) * alpha / 255, alpha);
    }
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::uint8_t* in = plane.data() + static_cast<std::size_t>(y) * w;
        // Every pixel is replaced, so only the alpha shape of the drawing survives.
        for (int x = 0; x < w; ++x) row[x] = table[in[x]];
    }
}


QCache<QString, Sprite>& cache() {
    // QCache owns the stored sprites and evicts the least recently used ones when an insert would
    // pass 48 MiB.
    static QCache<QString, Sprite> sprites(48 * 1024);  // cost in KiB
    return sprites;
}

}  // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    const QRectF r = rect.normalized();
    // Negated tests also turn NaN sizes into an empty path.
    if (!(r.width() > 0) || !(r.height() > 0)) return path;
    const double maxP = std::min(r.width(), r.height()) / 2.0;
    // A NaN, infinite or non-positive radius draws a plain rectangle.
    double radiusUsed = std::isfinite(radius) ? std::max(radius, 0.0) : 0.0;
    if (radiusUsed <= 0) {
        path.addRect(r);
        return path;
    }
    double smoothing = kSmoothing;
    double p = (1.0 + smoothing) * radiusUsed;
    // A radius of half the short side or more becomes exactly round ends. Otherwise, if the
    // corner's length along the edge does not fit, smoothing shrinks. For a 20 x 10 rectangle with
    // radius 4: maxP is 5 and p = 6.4 becomes 5, so smoothing is 0.25.
    if (radiusUsed >= maxP) {
        radiusUsed = maxP;
        smoothing = 0;
        p = maxP;
    } else if (p > maxP) {
        p = maxP;
        smoothing = std::max(0.0, p / radiusUsed - 1.0);
    }
    // Corners run clockwise on screen from the top right; u and v follow that direction.
    addCorner(path, r.topRight(), {1, 0}, {0, 1}, radiusUsed, p, smoothing, true);
    addCorner(path, r.bottomRight(), {0, 1}, {-1, 0}, radiusUsed, p, smoothing, false);
    addCorner(path, r.bottomLeft(), {-1, 0}, {0, -1}, radiusUsed, p, smoothing, false);
    addCorner(path, r.topLeft(), {0, -1}, {1, 0}, radiusUsed, p, smoothing, false);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    const QRectF r = rect.normalized();
    // A radius of half the short side always takes the round-ends branch.
    return continuousRoundedRect(r, std::min(r.width(), r.height()) / 2.0);
}

void strokeInside(QPainter& p, const QPainterPath& insetOutline, double width, const QBrush& brush) {
    p.save();
    p.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so the stroke stays inside a shape only if the outline
    // passed in is inset by half the width.
    p.setPen(QPen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(insetOutline);
    p.restore();
}

double deviceScale(const QPainter& p) {
    double dpr = 1.0;
    if (const QPaintDevice* device = p.device()) dpr = device->devicePixelRatioF();
    const QTransform& t = p.worldTransform();
    // The square root of the determinant is the world transform's uniform scale. A 1.5 scale on a
    // ratio of 2 gives 3.
    const double world = std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
    const double scale = dpr * (std::isfinite(world) && world > 0 ? world : 1.0);
    return std::clamp(scale, 0.25, 8.0);
}

QPointF snapToPixels(const QPainter& p, QPointF point) {
    const QTransform& t = p.deviceTransform();
    // Rotated or sheared transforms, and zero scales, leave the point unsnapped.
    if (t.type() > QTransform::TxScale || !(t.m11() != 0) || !(t.m22() != 0)) return point;
    const QPointF device = t.map(point);
    if (!std::isfinite(device.x()) || !std::isfinite(device.y())) return point;
    // At scale 2 with no offset, 10.3 maps to 20.6, rounds to 21 and comes back as 10.5.
    return {(std::round(device.x()) - t.dx()) / t.m11(), (std::round(device.y()) - t.dy()) / t.m22()};
}

Sprite layer(const QRectF& bounds, double scale, const std::function<void(QPainter&)>& draw) {
    Sprite sprite;
    // Empty, NaN or infinite bounds give a null sprite.
    if (!(bounds.width() > 0) || !(bounds.height() > 0) || !std::isfinite(bounds.width() * bounds.height())) return sprite;
    // Whole device pixels: the layer is drawn back at exactly this size.
    const QRect device(static_cast<int>(std::floor(bounds.left() * scale)), static_cast<int>(std::floor(bounds.top() * scale)),
                       0, 0);
    const int w = std::clamp(static_cast<int>(std::ceil(bounds.right() * scale)) - device.left(), 1, 8192);
    // Bounds of (0.3, 0) to (10.3, 5) at scale 2 span device 0 ... 21 by 0 ... 10, so the image is
    // 21 x 10 and its rect covers 0 ... 10.5 by 0 ... 5 points.
    const int h = std::clamp(static_cast<int>(std::ceil(bounds.bottom() * scale)) - device.top(), 1, 8192);
    sprite.image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    sprite.image.fill(Qt::transparent);
    sprite.rect = QRectF(device.left() / scale, device.top() / scale, w / scale, h / scale);
    QPainter painter(&sprite.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    // The closure draws in the coordinates of `bounds`.
    painter.translate(-sprite.rect.topLeft());
    draw(painter);
    return sprite;
}

void blurAlpha(QImage& image, double sigma) {
    if (image.isNull()) return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::vector<std::uint8_t> plane = alphaPlane(image);
    blurPlane(plane, image.width(), image.height(), sigma);
    // Colours are lost: the image becomes black at the blurred alpha. Here sigma is in image
    // pixels.
    tint(image, plane, QColor(0, 0, 0));
}

void lowerBrightness(QImage& image, double amount) {
    if (image.isNull() || !(amount > 0)) return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Amounts above 1 act as 1. At step 0.25, a pixel of alpha 200 loses 50 on each channel.
    const double step = std::min(amount, 1.0);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(row[x]);
            // Premultiplied: lowering the colour by `step` lowers its bytes by step x alpha.
            const int d = static_cast<int>(std::lround(step * a));
            row[x] = qRgba(std::max(qRed(row[x]) - d, 0), std::max(qGreen(row[x]) - d, 0), std::max(qBlue(row[x]) - d, 0), a);
        }
    }
}

Sprite shadow(const QRectF& bounds, double radius, const QColor& color, double scale,
              const std::function<void(QPainter&)>& draw) {
    const double r = std::isfinite(radius) ? std::clamp(radius, 0.0, 200.0) : 0.0;
    // sigma = radius / 2, so three sigmas is 1.5 x radius. Radius 2 at scale 2 pads by 3.5 points.
    const double reach = 1.5 * r + 1.0 / scale;  // three sigmas, plus a pixel
    Sprite sprite = layer(bounds.adjusted(-reach, -reach, reach, reach), scale, draw);
    if (sprite.isNull()) return sprite;
    std::vector<std::uint8_t> plane = alphaPlane(sprite.image);
    // sigma is converted to pixels, so the blur looks the same at every scale.
    blurPlane(plane, sprite.image.width(), sprite.image.height(), r / 2.0 * scale);
    tint(sprite.image, plane, color);
    return sprite;
}

void drawSprite(QPainter& p, const Sprite& sprite, QPointF offset) {
    if (sprite.isNull()) return;
    // The target rect is in points; under a world transform at the layer's scale, each image pixel
    // covers one device pixel.
    p.drawImage(sprite.rect.translated(offset), sprite.image);
}

void paintShadow(QPainter& p, const QRectF& bounds, double radius, const QColor& color, QPointF offset,
                 const std::function<void(QPainter&)>& draw) {
    // Built fresh on every call; nothing is cached here.
    drawSprite(p, shadow(bounds, radius, color, deviceScale(p), draw), offset);
}

Sprite cached(const QString& key, const std::function<Sprite()>& make) {
    if (const Sprite* hit = cache().object(key)) return *hit;
    Sprite made = make();
    // Cost is counted in KiB, at least 1 per entry.
    const qsizetype kib = std::max<qsizetype>(1, made.image.sizeInBytes() / 1024);
    auto* stored = new Sprite(made);
    // When the insert fails, QCache has already deleted `stored`, so the local copy is returned.
    if (!cache().insert(key, stored, kib)) return made;  // larger than the whole cache: not kept
    return made;
}

// Every cached sprite is dropped; the next paints rebuild what they need.
void clearCache() { cache().clear(); }

}  // namespace orv::chromepaint
