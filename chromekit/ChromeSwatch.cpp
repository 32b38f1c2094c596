/*
 * ChromeSwatch holds a theme, a selection flag and a size, and repaints when they change; the
 * static paint draws the swatch from ChromeSwatchGeometry. The body is rim, cap, gloss and accent
 * dot plus its drop shadow. It is rendered as a sprite through cp::cached, keyed by theme, size
 * and device scale. Only the selection ring is drawn on top at each paint. The widget centres the
 * swatch in its area, and its hint adds `margin` on each side.
 */
#include "chromekit/ChromeSwatch.h"

#include "chromekit/ChromeAccessible.h"
#include "chromekit/ChromePaint.h"
#include "chromekit/ChromeZoom.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orv {

namespace cp = chromepaint;

ChromeSwatch::ChromeSwatch(const ChromeTheme& theme, bool selected, double size, QWidget* parent)
    : QWidget(parent), theme_(theme), selected_(selected), size_(std::isfinite(size) ? std::clamp(size, 1.0, 1024.0) : 40.0) {
    installChromeAccessibility();
    setAccessibleName(theme_.name());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChromeSwatch::setTheme(const ChromeTheme& theme) {
    // An equal theme changes neither the accessible name nor the picture.
    if (theme == theme_) return;
    theme_ = theme;
    setAccessibleName(theme_.name());
    update();
}

void ChromeSwatch::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

QSize ChromeSwatch::sizeHint() const {
    // For example, size 40.3 gives ceil(40.3) + 16 = 57 points square, before zoom.
    const double side = std::ceil(size_) + 2 * margin;
    return zoomedSize(this, {side, side});
}

void ChromeSwatch::paint(QPainter& p, QPointF topLeft, double s, const ChromeTheme& theme, bool selected) {
    const ChromeSwatchGeometry g{s};
    const double scale = cp::deviceScale(p);
    const QPointF origin = cp::snapToPixels(p, topLeft);
    // The device scale is part of the key, so each pixel density gets its own sprite.
    const cp::Sprite body = cp::cached(cp::key("swatch", theme.cacheKey(), s, scale), [&] {
        const auto drawGroup = [&](QPainter& l) {
            l.setPen(Qt::NoPen);
            l.setBrush(theme.spunMetal());
            l.drawEllipse(g.rim());
            l.setBrush(theme.capGradient());
            l.drawEllipse(g.cap());
            l.setBrush(theme.gloss());
            l.drawEllipse(g.gloss());
            // The dot first casts an accent glow, taken from a black copy of the dot, and is then
            // drawn in the accent itself.
            cp::paintShadow(l, g.dot(), 3, theme.accent().color(), {}, [&](QPainter& d) {
                d.setPen(Qt::NoPen);
                d.setBrush(Qt::black);
                d.drawEllipse(g.dot());
            });
            l.setBrush(theme.accent().color());
            l.drawEllipse(g.dot());
        };
        // The group is rendered into a layer 5 points larger than the rim on every side.
        const cp::Sprite group = cp::layer(g.rim().adjusted(-5, -5, 5, 5), scale, drawGroup);
        // The whole group casts a 45 % black shadow, which is composited 2 points lower, under the
        // group.
        const cp::Sprite shadow = cp::shadow(group.rect, 3, QColor::fromRgbF(0, 0, 0, 0.45F), scale,
                                             [&](QPainter& l) { cp::drawSprite(l, group); });
        // The final sprite's rectangle covers both the shifted shadow and the group.
        return cp::layer(shadow.rect.translated(0, 2).united(group.rect), scale, [&](QPainter& l) {
            cp::drawSprite(l, shadow, QPointF(0, 2));
            cp::drawSprite(l, group);
        });
    });
    cp::drawSprite(p, body, origin);
    // The ring is drawn only for a selected swatch, at the snapped origin, so it lines up with the
    // sprite.
    if (selected) {
        p.save();
        p.translate(origin);
        // The ring casts the swatch's shadow too.
        const QPen ring(theme.accent().color(), ChromeSwatchGeometry::ringWidth);
        cp::paintShadow(p, g.ring().adjusted(-2, -2, 2, 2), 3, QColor::fromRgbF(0, 0, 0, 0.45F), QPointF(0, 2),
                        [&](QPainter& l) {
                            l.setPen(QPen(Qt::black, ChromeSwatchGeometry::ringWidth));
                            l.setBrush(Qt::NoBrush);
                            l.drawEllipse(g.ring());
                        });
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(g.ring());
        p.restore();
    }
}

void ChromeSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    const double side = std::ceil(size_);
    // The swatch is centred; for example, a 57-point area with size 40 gives an offset of 8.5 on
    // each axis.
    paint(p, QPointF((area.width() - side) / 2, (area.height() - side) / 2), size_, theme_, selected_);
}

}  // namespace orv
