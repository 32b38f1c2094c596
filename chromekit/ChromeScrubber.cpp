/*
 * A horizontal position bar that reports pointer changes but does not store them. A press and each
 * move hold the value in dragging_ for painting and emit scrubbed(v, false), and the release
 * clears dragging_ and emits scrubbed(v, true). position_ changes only through setPosition, so the
 * owner must feed results back. Layout maths comes from ChromeScrubberGeometry built on the width
 * in points. The static paint draws the track, A–B region, played glow, ticks and cap in that
 * order, so later parts overlap earlier ones, and the cap picture is cached per theme and device
 * scale.
 */
#include "chromekit/ChromeScrubber.h"

#include "chromekit/ChromeAccessible.h"
#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromePaint.h"
#include "chromekit/ChromeZoom.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace orv {

namespace cp = chromepaint;

ChromeScrubber::ChromeScrubber(double position, std::optional<double> markA, std::optional<double> markB, QWidget* parent)
    : QWidget(parent), position_(position), markA_(markA), markB_(markB) {
    installChromeAccessibility();
    setAccessibleName(QStringLiteral("Position"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Pins the height to the geometry's 22 points, scaled by the zoom.
    setFixedPoints(this, -1, ChromeScrubberGeometry::height);
}

ChromeScrubberGeometry ChromeScrubber::geometry() const { return {rectInPoints(this).width()}; }

void ChromeScrubber::setPosition(double position) {
    // NaN never compares equal, so setting NaN repaints on every call.
    if (position == position_) return;
    position_ = position;
    update();
}

void ChromeScrubber::setMarks(std::optional<double> markA, std::optional<double> markB) {
    if (markA == markA_ && markB == markB_) return;
    markA_ = markA;
    markB_ = markB;
    update();
}

QSize ChromeScrubber::sizeHint() const { return zoomedSize(this, {240, ChromeScrubberGeometry::height}); }

QSize ChromeScrubber::minimumSizeHint() const {
    return zoomedSize(this, {2 * ChromeScrubberGeometry::inset + 20, ChromeScrubberGeometry::height});
}

// Accessibility steps only emit a stepped value as finished. position_ moves only when the owner
// calls setPosition.
void ChromeScrubber::accessibilityIncrement() {
    Q_EMIT scrubbed(ChromeScrubberGeometry::increment(position_), true);
}

void ChromeScrubber::accessibilityDecrement() {
    Q_EMIT scrubbed(ChromeScrubberGeometry::decrement(position_), true);
}

void ChromeScrubber::paint(QPainter& p, const QRectF& rect, double shown, std::optional<double> markA,
                           std::optional<double> markB, const ChromeTheme& theme) {
    ChromeScrubberGeometry g{rect.width()};
    const double scale = cp::deviceScale(p);
    const RGB accent = theme.accent();
    p.save();
    // Centres the 22-point geometry vertically in rect and snaps its origin to a device pixel. All
    // geometry rects below are relative to this translated origin.
    p.translate(cp::snapToPixels(p, {rect.left(), rect.top() + (rect.height() - ChromeScrubberGeometry::height) / 2}));
    p.setPen(Qt::NoPen);

    const QPainterPath track = cp::capsule(g.trackRect());
    p.fillPath(track, QColor::fromRgbF(0, 0, 0, 0.7F));
    p.strokePath(track, QPen(theme.chromeLight().color(0.3), 0.5));

    // The region is painted before the played bar, so the played fill covers the part of the
    // region it overlaps.
    if (const std::optional<QRectF> region = g.regionRect(markA, markB, shown)) p.fillRect(*region, accent.color(0.25));

    const QRectF played = g.playedRect(shown);
    // At position 0 the played width is 0 and neither the glow nor the fill is drawn.
    if (played.width() > 0) {
        const QPainterPath shape = cp::capsule(played);
        cp::paintShadow(p, played, 4, accent.color(0.8), {}, [&](QPainter& l) { l.fillPath(shape, Qt::black); });
        QLinearGradient ramp(played.left(), 0, played.right(), 0);
        ramp.setColorAt(0, accent.darker(0.2).color());
        ramp.setColorAt(1, accent.lighter(0.3).color());
        p.fillPath(shape, ramp);
    }

    for (const std::optional<double>& mark : {markA, markB})
        if (mark) p.fillRect(g.tickRect(*mark), accent.lighter(0.5).color());

    // The playhead cap: one picture per theme, drawn at the shown position.
    const QRectF cap = g.capRect(shown);
    const QRectF capLocal(QPointF(), cap.size());
    // The cap's size does not depend on position, so one picture per theme and scale serves every
    // position. It is built at a local origin and placed at capRect below.
    const cp::Sprite capSprite = cp::cached(cp::key("scrubber-cap", theme.cacheKey(), scale), [&] {
        // A 6-point accent dot centred in the cap.
        const QRectF dot(capLocal.center() - QPointF(3, 3), QSizeF(6, 6));
        const cp::Sprite shadow = cp::shadow(capLocal, 2, QColor::fromRgbF(0, 0, 0, 0.6F), scale, [&](QPainter& l) {
            l.setPen(Qt::NoPen);
            l.setBrush(Qt::black);
            l.drawEllipse(capLocal);
        });
        const cp::Sprite dotGlow = cp::shadow(dot, 3, accent.color(), scale, [&](QPainter& l) {
            l.setPen(Qt::NoPen);
            l.setBrush(Qt::black);
            l.drawEllipse(dot);
        });
        // The shadow is drawn 1 point lower, so the layer's rect is moved down by 1 to cover it.
        return cp::layer(shadow.rect.translated(0, 1), scale, [&](QPainter& l) {
            cp::drawSprite(l, shadow, QPointF(0, 1));
            l.setPen(Qt::NoPen);
            l.setBrush(theme.bezelGradient());
            l.drawEllipse(capLocal);
            // The dot's glow goes under the dot itself, which is filled last.
            cp::drawSprite(l, dotGlow);
            l.setBrush(accent.color());
            l.drawEllipse(dot);
        });
    });
    cp::drawSprite(p, capSprite, cp::snapToPixels(p, cap.topLeft()));
    p.restore();
}

void ChromeScrubber::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // While a drag is under way the bar shows dragging_ instead of position_.
    paint(p, paintInPoints(p, this), ChromeScrubberGeometry::shown(position_, dragging_), markA_, markB_, chromeTheme(this));
}

void ChromeScrubber::drag(double x) {
    // valueAt already clamps to 0...1, so drags past either end report 0 or 1.
    const double v = geometry().valueAt(x);
    dragging_ = v;
    update();
    Q_EMIT scrubbed(v, false);
}

void ChromeScrubber::mousePressEvent(QMouseEvent* event) {
    // Other buttons are ignored so they propagate to the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = true;
    drag(toPoints(this, event->position()).x());
}

void ChromeScrubber::mouseMoveEvent(QMouseEvent* event) {
    // Moves without a left-button press are not scrubs.
    if (pressed_) drag(toPoints(this, event->position()).x());
}

void ChromeScrubber::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button mid-drag neither ends the drag nor emits.
    if (!pressed_ || event->button() != Qt::LeftButton) return;
    pressed_ = false;
    // The final value comes from the release point itself, not from the last move.
    const double v = geometry().valueAt(toPoints(this, event->position()).x());
    dragging_.reset();
    update();
    Q_EMIT scrubbed(v, true);
}

}  // namespace orv
