/*
 * Implements the fader on top of ChromeValueControl. A ChromeFaderGeometry is rebuilt from the
 * widget's current size in points for every paint, hit test and step. Pointer positions are mapped
 * through it to values passed to set(). Painting draws a cached picture of the static bed (marks
 * and slot), then the live fill with its glow, then a cached cap picture placed at the value. A
 * value change refreshes the tool-tip, repaints the widget and moves the focus ring, which follows
 * the cap.
 */
#include "chromekit/ChromeFader.h"

#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromePaint.h"
#include "chromekit/ChromeZoom.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orv {

namespace cp = chromepaint;

ChromeFader::ChromeFader(double value, ChromeRange range, double defaultValue, bool vertical, bool bipolar,
                         const QString& label, double capLength, ChromeFormat format, QWidget* parent)
    : ChromeValueControl(value, range, defaultValue, label, std::move(format), parent),
      vertical_(vertical),
      bipolar_(bipolar),
      capLength_(std::isfinite(capLength) ? std::clamp(capLength, 0.0, 4096.0) : 22.0) {
    // Fixed across the slot, expanding along it.
    setSizePolicy(vertical_ ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                  vertical_ ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    setToolTip(ChromeFaderGeometry::toolTip(this->label(), formattedValue()));
    // The ring follows the cap, which the arrow keys move.
    ChromeFocus::attach(this, FocusKey::arrows, [this](const QRectF&) {
        // The geometry is rebuilt when the callback runs, so the ring matches the current size and
        // value.
        return FocusOutline{AnyInsettableShape(RoundedRectShape{5, 0}), geometry().capRect(this->value())};
    });
}

ChromeFaderGeometry ChromeFader::geometry() const {
    ChromeFaderGeometry g;
    g.range = range();
    g.vertical = vertical_;
    g.bipolar = bipolar_;
    g.capLength = capLength_;
    g.size = rectInPoints(this).size();
    return g;
}

QSize ChromeFader::sizeHint() const {
    // The cap length is rounded up, and 178 points are added along the slot. A 22-point cap gives
    // a 200 x 34 horizontal hint before zooming.
    const double along = std::ceil(capLength_) + 178;
    return zoomedSize(this, vertical_ ? QSizeF(34, along) : QSizeF(along, 34));
}

QSize ChromeFader::minimumSizeHint() const {
    const double along = std::ceil(capLength_) + 20;
    return zoomedSize(this, vertical_ ? QSizeF(14, along) : QSizeF(along, 14));
}

void ChromeFader::valueDidChange() {
    setToolTip(ChromeFaderGeometry::toolTip(label(), formattedValue()));
    update();
    // Tells the focus code the ring has moved with the cap.
    ChromeFocus::outlineChanged(this);
}

void ChromeFader::paint(QPainter& p, const QRectF& rect, const ChromeFaderGeometry& g, double value,
                        const ChromeTheme& theme) {
    if (rect.isEmpty()) return;
    // Snapping the origin keeps the cached pictures on whole device pixels.
    const QPointF origin = cp::snapToPixels(p, rect.topLeft());
    const double scale = cp::deviceScale(p);
    const QColor accent = theme.accent().color();
    // The key holds everything that shapes the bed: theme, size, orientation, bipolar flag, cap
    // length, range ends and device scale. Changing any of them produces a new picture.
    const QString size = cp::keyPart(QRectF(QPointF(), g.size));

    // Marks and slot do not move: one picture per theme, size and shape.
    cp::drawSprite(p, cp::cached(cp::key("fader-bed", theme.cacheKey(), size, g.vertical, g.bipolar, g.capLength,
                                         g.range.lower, g.range.upper, scale),
                                 [&] {
                                     return cp::layer(QRectF(QPointF(), g.size), scale, [&](QPainter& l) {
                                         for (int i = 0; i < ChromeFaderGeometry::markCount; ++i)
                                             l.fillRect(g.markRect(i), theme.dimText().color(g.markOpacity(i)));
                                         const QPainterPath slot = cp::capsule(g.slotRect());
                                         l.fillPath(slot, QColor::fromRgbF(0, 0, 0, 0.75F));
                                         l.strokePath(slot, QPen(theme.chromeLight().color(0.25), 0.5));
                                     });
                                 }),
                   origin);

    p.save();
    p.translate(origin);
    const QRectF fill = g.fillRect(value);
    // A value at the zero point gives a zero-length fill, so nothing is drawn.
    if (fill.width() > 0 && fill.height() > 0) {
        const QPainterPath shape = cp::capsule(fill);
        cp::paintShadow(p, fill, 4, theme.accent().color(0.9), {}, [&](QPainter& l) { l.fillPath(shape, Qt::black); });
        // The ramp runs from the fill's bottom or left end (deeper accent) to its top or right end
        // (lighter accent).
        QLinearGradient ramp = g.vertical ? QLinearGradient(0, fill.bottom(), 0, fill.top())
                                          : QLinearGradient(fill.left(), 0, fill.right(), 0);
        ramp.setColorAt(0, theme.accent().color(0.85));
        ramp.setColorAt(1, theme.accent().lighter(0.4).color());
        p.fillPath(shape, ramp);
    }

    // The cap: one picture per theme and cap size, drawn at the value.
    const QRectF cap = g.capRect(value);
    const QRectF capLocal(QPointF(), cap.size());
    // The line is moved into cap-local coordinates, and the key uses only local rectangles. So one
    // cached cap serves every value and is only repositioned.
    const QRectF line = g.capLineRect(value).translated(-cap.topLeft());
    const QPointF capAt = cp::snapToPixels(p, cap.topLeft());
    cp::drawSprite(p, cp::cached(cp::key("fader-cap", theme.cacheKey(), capLocal, line, scale), [&] {
                       const QPainterPath body = cp::continuousRoundedRect(capLocal, 5);
                       const cp::Sprite shadow = cp::shadow(capLocal, 3, QColor::fromRgbF(0, 0, 0, 0.6F), scale,
                                                            [&](QPainter& l) { l.fillPath(body, Qt::black); });
                       const cp::Sprite lineGlow = cp::shadow(line, 2, accent, scale, [&](QPainter& l) { l.fillRect(line, Qt::black); });
                       // The picture's bounds cover the shadow, drawn 2 points lower, and the
                       // line's glow, which can reach past the cap's sides.
                       return cp::layer(shadow.rect.translated(0, 2).united(lineGlow.rect), scale, [&](QPainter& l) {
                           cp::drawSprite(l, shadow, QPointF(0, 2));
                           l.fillPath(body, theme.bezelGradient());
                           l.setOpacity(0.6);
                           l.fillPath(body, theme.gloss());
                           l.setOpacity(1);
                           cp::drawSprite(l, lineGlow);
                           l.fillRect(line, accent);
                       });
                   }),
                   capAt);
    p.restore();
}

void ChromeFader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The theme is read from the parent chain on every paint, so a fader moved into another
    // container repaints in that container's theme.
    paint(p, paintInPoints(p, this), geometry(), value(), chromeTheme(this));
}

void ChromeFader::mousePressEvent(QMouseEvent* event) {
    // Presses with other buttons are ignored, so they propagate to the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    set(geometry().valueAt(toPoints(this, event->position())));
    event->accept();
}

void ChromeFader::mouseMoveEvent(QMouseEvent* event) {
    // Dragging updates only while the left button is held.
    if (event->buttons().testFlag(Qt::LeftButton)) set(geometry().valueAt(toPoints(this, event->position())));
}

void ChromeFader::mouseDoubleClickEvent(QMouseEvent* event) {
    // The double-click's second press reaches the pointer first, as every press does.
    set(geometry().valueAt(toPoints(this, event->position())));
    ChromeValueControl::mouseDoubleClickEvent(event);
}

}  // namespace orv
