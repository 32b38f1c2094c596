/*
 * Draws a scrub bar and turns left-button presses and drags on it into frame numbers. setState
 * replaces the whole ScrubState and repaints only when it differs. paintEvent draws the track, the
 * In/Out band, the marker ticks and the knob, with positions from ScrubGeometry over the bar's
 * width in points. A press inside the bar starts a drag; each press and move emits scrubbed with
 * the frame under the pointer, until the left button is released.
 */
#include "views/viewers/ScrubBar.h"

#include <QMouseEvent>
#include <QPainter>

#include "chromekit/ChromeZoom.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"

namespace orv {

using namespace tapaint;

ScrubBar::ScrubBar(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Hover is switched off, so entering or leaving does not repaint the bar.
    setAttribute(Qt::WA_Hover, false);
}

void ScrubBar::setState(ScrubState state) {
    if (state == state_) return;
    state_ = std::move(state);
    update();
}

QRectF ScrubBar::barRect() const {
    const double z = chromeZoom(this);
    const double widthPt = width() / z;
    // The widget width is converted to points and inset by sideRoom on each side, and never goes
    // below 0. For example, 400 px at zoom 2 gives 200 pt minus twice sideRoom.
    return QRectF(sideRoom, topRoom, std::max(widthPt - 2 * sideRoom, 0.0), ScrubGeometry::barHeight);
}

ScrubGeometry ScrubBar::geometry() const { return ScrubGeometry{barRect().width(), state_.length}; }

QSize ScrubBar::sizeHint() const { return zoomedSize(this, {200, ScrubGeometry::barHeight + 2 * topRoom}); }

QSize ScrubBar::minimumSizeHint() const {
    return zoomedSize(this, {2 * sideRoom, ScrubGeometry::barHeight + 2 * topRoom});
}

void ScrubBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintInPoints(p, this);
    const TAKitTheme theme = TAVOKitHost::theme();
    const QRectF bar = barRect();
    const ScrubGeometry g = geometry();
    p.translate(bar.topLeft());
    // 1. Track.
    p.fillPath(shape(QRectF(0, 0, bar.width(), bar.height()), std::nullopt), black(0.6));
    // 2. In/Out band.
    if (const auto band = g.band(state_.markIn, state_.markOut))
        p.fillPath(shape(*band, std::nullopt), withOpacity(theme.accent, 0.35));
    // 3. Marker ticks.
    const QColor yellow = OV::markerColor(0);
    for (const std::int64_t frame : state_.markers) p.fillRect(g.marker(frame), yellow);
    // 4. Knob, with its glow; drawn at a fixed local origin so the glow is made once.
    const QRectF knob = g.knob(state_.position);
    p.translate(knob.topLeft());
    const QRectF local(QPointF(0, 0), knob.size());
    const QPainterPath outline = shape(local, std::nullopt);
    dropShadow(p, QStringLiteral("scrub-knob"), outline, theme.accent, 3, QPointF(0, 0));
    p.fillPath(outline, topToBottom(local, {Qt::white, grey(0.7)}));
}

void ScrubBar::report(QPointF pixels) {
    const QPointF points = toPoints(this, pixels);
    // x is measured from the bar's left edge in points before being turned into a frame.
    Q_EMIT scrubbed(geometry().frameAt(points.x() - barRect().left()));
}

void ScrubBar::mousePressEvent(QMouseEvent* event) {
    // Other buttons, and presses outside the bar, are ignored so the event goes on to the parent.
    if (event->button() != Qt::LeftButton || !barRect().contains(toPoints(this, event->position()))) {
        event->ignore();
        return;
    }
    dragging_ = true;
    report(event->position());
}

void ScrubBar::mouseMoveEvent(QMouseEvent* event) {
    // Moves are reported only during a drag; no hover moves arrive, since mouse tracking is not
    // turned on here.
    if (dragging_) report(event->position());
}

void ScrubBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging_ = false;
}

}  // namespace orv
