/*
 * Keeps the two levels and the segment count, and repaints only when one of them changes. The
 * static paint() lays out both ladders with ChromeMeterGeometry and draws in two layers. The first
 * layer is one cached picture of every segment dark. The second is a cached sprite for each lit
 * segment, holding the segment with its glow. Both layers are placed at an origin snapped to
 * device pixels. paintEvent feeds paint() the widget's stored levels, a rectangle from
 * paintInPoints and the theme from chromeTheme().
 */
#include "chromekit/ChromeLevelMeter.h"

#include "chromekit/ChromeAccessible.h"
#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromePaint.h"
#include "chromekit/ChromeZoom.h"

#include <QPainter>

#include <cmath>
#include <cstring>

namespace orv {

namespace cp = chromepaint;

ChromeLevelMeter::ChromeLevelMeter(float left, float right, int segments, QWidget* parent)
    : QWidget(parent), left_(left), right_(right), segments_(segments) {
    installChromeAccessibility();
    setAccessibleName(QStringLiteral("Output level"));
    // Fixed width from the hint; the meter stretches vertically.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void ChromeLevelMeter::setLevels(float left, float right) {
    // Bitwise comparison: a NaN level repeated is no change.
    if (std::memcmp(&left, &left_, sizeof left) == 0 && std::memcmp(&right, &right_, sizeof right) == 0) return;
    left_ = left;
    right_ = right;
    update();
}

void ChromeLevelMeter::setSegments(int segments) {
    if (segments == segments_) return;
    segments_ = segments;
    update();
}

// 19 + 2 x 2 = 23 points wide and 160 tall, then scaled by the zoom factor.
QSize ChromeLevelMeter::sizeHint() const { return zoomedSize(this, {ChromeMeterGeometry::width + 2 * glowMargin, 160}); }

QSize ChromeLevelMeter::minimumSizeHint() const {
    // Only the height shrinks: 24 points.
    return zoomedSize(this, {ChromeMeterGeometry::width + 2 * glowMargin, 24});
}

namespace {

// A segment's rectangle with its top and bottom on device pixels, so the
// dark bed and the lit pictures over it line up exactly.
QRectF snapped(const QRectF& r, double scale) {
    // At scale 2, a top of 10.3 becomes round(20.6) / 2 = 10.5.
    const double top = std::round(r.top() * scale) / scale;
    const double bottom = std::round(r.bottom() * scale) / scale;
    const double left = std::round(r.left() * scale) / scale;
    // The width is kept as it is; rounding can cross top and bottom, so the height is held at zero
    // or more.
    return {left, top, r.width(), std::max(bottom - top, 0.0)};
}

}  // namespace

void ChromeLevelMeter::paint(QPainter& p, const QRectF& rect, float left, float right, int segments,
                             const ChromeTheme& theme) {
    if (rect.isEmpty()) return;
    // Snapping the origin lets the cached images, built at local coordinates, land on the device
    // pixel grid.
    const QPointF origin = cp::snapToPixels(p, rect.topLeft());
    ChromeMeterGeometry g;
    g.size = rect.size();
    g.segments = segments;
    // Negative counts become 0 and counts above 1000 become 1000.
    const int n = ChromeMeterGeometry::segmentCount(segments);
    const double scale = cp::deviceScale(p);
    const QRectF local(QPointF(), rect.size());
    const double radius = ChromeMeterGeometry::cornerRadius;

    // Every segment dark: one picture per size and count.
    cp::drawSprite(p, cp::cached(cp::key("meter-dark", local, n, scale), [&] {
                       // The key holds size, count and scale, so a resize or a zoom change builds
                       // a new picture, while repeated paints reuse the old one.
                       return cp::layer(local, scale, [&](QPainter& l) {
                           const QColor dark = QColor::fromRgbF(0, 0, 0, 0.5F);
                           for (int channel = 0; channel < 2; ++channel)
                               for (int i = 0; i < n; ++i)
                                   l.fillPath(cp::continuousRoundedRect(snapped(g.segmentRect(channel, i), scale), radius), dark);
                       });
                   }),
                   origin);
    // With no segments the dark picture is empty and nothing is lit.
    if (n == 0) return;

    // Lit segments: the segment and its glow, one picture per colour and segment height.
    const bool light = theme.isLight();
    // Indexed by SegmentColor's order: accent, yellow, red.
    const QColor colors[3] = {theme.accent().color(), standardYellow(light), standardRed(light)};
    const float levels[2] = {left, right};
    for (int channel = 0; channel < 2; ++channel) {
        // Segments light contiguously from the bottom, so a count is enough.
        const int lit = ChromeMeterGeometry::litCount(n, levels[channel]);
        for (int i = 0; i < lit; ++i) {
            const QRectF at = snapped(g.segmentRect(channel, i), scale);
            const QColor color = colors[static_cast<int>(ChromeMeterGeometry::color(i, n))];
            const QRectF segment(QPointF(), at.size());
            // The key has no position, so every lit segment of the same snapped height and colour
            // shares one sprite. Snapping can make heights differ by a pixel, which gives a second
            // entry.
            const cp::Sprite sprite = cp::cached(cp::key("meter-lit", segment, color.rgba(), scale), [&] {
                const QPainterPath shape = cp::continuousRoundedRect(segment, radius);
                QColor glow = color;
                glow.setAlphaF(0.8F);
                // The glow is the segment's silhouette blurred with a radius of 2 points, in the
                // segment colour at 0.8 alpha.
                const cp::Sprite halo = cp::shadow(segment, 2, glow, scale, [&](QPainter& l) { l.fillPath(shape, Qt::black); });
                // The layer covers halo.rect, which extends past the segment on every side, so the
                // sprite's rect starts above and left of 0. Adding at.topLeft() when drawing puts
                // the segment itself on its slot.
                return cp::layer(halo.rect, scale, [&](QPainter& l) {
                    cp::drawSprite(l, halo);
                    l.fillPath(shape, color);
                });
            });
            cp::drawSprite(p, sprite, origin + at.topLeft());
        }
    }
}

void ChromeLevelMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, paintInPoints(p, this), left_, right_, segments_, chromeTheme(this));
}

}  // namespace orv
