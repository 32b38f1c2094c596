/*
 * Two thin widgets over the editor model and the shared timeline state, drawing in points so
 * chrome zoom doesn't change the geometry. RulerView paints background, ticks, In/Out band,
 * markers and playhead in that order, so later layers sit over earlier ones, and turns left
 * presses and drags into playhead moves through scrubFrame. TimelineScrollBar derives its thumb
 * from the panel's visible width and scroll, keeps the thumb it last painted, and turns drags back
 * into a scroll for TimelineState. Apart from that thumb and the two press flags, neither widget
 * keeps state of its own.
 */
#include "views/timeline/RulerView.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/timeline/TimelineActions.h"
#include "views/timeline/TimelineState.h"
#include "views/timeline/TimelineTools.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"

namespace orv {

using tapaint::black;
using tapaint::withOpacity;

RulerView::RulerView(EditorModel& m, TimelineState& st, QWidget* parent) : QWidget(parent), m_(m), st_(st) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Size hints are given in points, so a chrome zoom change must re-run layout.
    followChromeZoom(this, [this](double) { updateGeometry(); });
}

QSize RulerView::sizeHint() const { return zoomedSize(this, {400, ruler::height}); }
QSize RulerView::minimumSizeHint() const { return zoomedSize(this, {50, ruler::height}); }

void RulerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r = paintInPoints(p, this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const TAKitTheme theme = TAVOKitHost::theme();
    const OrvSequence& seq = m_.project().active();
    const double ppf = m_.pixelsPerFrame();
    const double scroll = st_.scroll();
    const double W = r.width();
    const double H = r.height();

    p.fillPath(tapaint::shape(r, 6), black(0.35));

    const QFont font = tapaint::TextStyle{9, QFont::Normal, tapaint::TextStyle::Design::monospaced}.font();
    const QFontMetricsF metrics(font);
    // Centres the digits vertically on y 8 rather than placing them by their top.
    const double baseline = 8 + (metrics.ascent() - metrics.descent()) / 2;
    p.setFont(font);
    const QColor major = withOpacity(theme.dim, 0.8);
    const QColor minor = withOpacity(theme.dim, 0.4);
    // Ticks are laid out over W in points, the space paintInPoints set up.
    for (const ruler::Tick& tick : ruler::ticks(ppf, scroll, seq.rate, W)) {
        p.fillRect(QRectF(tick.x, H - 9, 1, 9), major);
        p.setPen(theme.dim);
        p.drawText(QPointF(tick.x + 3, baseline), QString::fromStdString(seq.rate.timecode(tick.frame)));
        for (double x : tick.minorX) p.fillRect(QRectF(x, H - 4, 1, 4), minor);
    }
    // Painted after the ticks at 25% opacity, so the ticks stay visible under the band.
    if (const auto band = ruler::inOutBand(m_.markIn(), m_.markOut(), seq.duration(), ppf, scroll))
        p.fillRect(QRectF(band->x, 0, band->width, H), withOpacity(theme.accent, 0.25));
    // No pen, so flags and the playhead head are filled without an outline.
    p.setPen(Qt::NoPen);
    for (const Marker& marker : seq.markers) {
        // The modulo keeps the stored colour within the six palette entries markerColor is asked
        // for.
        p.setBrush(OV::markerColor(static_cast<int>(marker.color % 6)));
        p.drawPolygon(ruler::markerFlag(ppf * (static_cast<double>(marker.frame) - scroll)));
    }
    const double x = ppf * (static_cast<double>(m_.playhead()) - scroll);
    // The playhead takes the second marker palette colour for both head and line.
    const QColor red = OV::markerColors()[1];
    p.setBrush(red);
    p.drawPolygon(ruler::playheadHead(x));
    p.fillRect(ruler::playheadLine(x, H), red);
}

void RulerView::scrub(QPointF pixels) {
    // Event positions arrive in widget pixels; the frame math needs points.
    const QPointF at = toPoints(this, pixels);
    // Any clamping of the frame is left to setPlayhead.
    m_.setPlayhead(ruler::scrubFrame(m_.project().active(), at.x(), m_.pixelsPerFrame(), st_.scroll(), m_.snapping()));
}

void RulerView::mousePressEvent(QMouseEvent* event) {
    // Only the left button scrubs; the press moves the playhead at once, so a click without a drag
    // also jumps.
    if (event->button() != Qt::LeftButton) return;
    scrubbing_ = true;
    scrub(event->position());
}

void RulerView::mouseMoveEvent(QMouseEvent* event) {
    // Moves without a held left press are ignored.
    if (scrubbing_) scrub(event->position());
}

void RulerView::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button leaves a running scrub alone.
    if (event->button() == Qt::LeftButton) scrubbing_ = false;
}

std::unique_ptr<QMenu> RulerView::makeContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    // The actions capture the model rather than the widget.
    EditorModel* model = &m_;
    menu->addAction(timelinetools::addMarkerAtPlayheadTitle(), [model] { timelineactions::addMarker(*model); });
    // How near a marker must be to the playhead is decided by removeMarker.
    menu->addAction(QStringLiteral("Remove Marker at Playhead"),
                    [model] { timelineactions::removeMarkerNear(*model, model->playhead()); });
    return menu;
}

// exec blocks until the menu closes; the temporary unique_ptr then deletes it.
void RulerView::contextMenuEvent(QContextMenuEvent* event) { makeContextMenu()->exec(event->globalPos()); }

TimelineScrollBar::TimelineScrollBar(EditorModel& m, TimelineState& st, QWidget* parent)
    : QWidget(parent), m_(m), st_(st) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followChromeZoom(this, [this](double) { updateGeometry(); });
}

QSize TimelineScrollBar::sizeHint() const { return zoomedSize(this, {400, scrollbar::height}); }
QSize TimelineScrollBar::minimumSizeHint() const { return zoomedSize(this, {50, scrollbar::height}); }

scrollbar::Thumb TimelineScrollBar::currentThumb() const {
    // Widget pixels divided by chrome zoom give the bar's width in points.
    const double W = width() / chromeZoom(this);
    // st_.width is passed as the canvas's visible width in points, not this bar's width.
    return scrollbar::thumb(W, m_.project().active().duration(), st_.width, m_.pixelsPerFrame(), st_.scroll());
}

void TimelineScrollBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r = paintInPoints(p, this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const scrollbar::Thumb thumb = currentThumb();
    // Kept so a drag maps against the thumb the user sees, not one recomputed after the scroll
    // changes.
    drawn_ = thumb;
    p.fillPath(tapaint::shape(r, std::nullopt), black(0.4));
    const QRectF t(thumb.offset, 0, thumb.width, r.height());
    p.fillPath(tapaint::shape(t, std::nullopt), tapaint::topToBottom(t, {tapaint::grey(0.75), tapaint::grey(0.40)}));
}

void TimelineScrollBar::dragTo(QPointF pixels) {
    // Before the first paint there is no drawn thumb, so a fresh one is computed.
    const scrollbar::Thumb thumb = drawn_.value_or(currentThumb());
    // scrollForDrag already clamps to 0 ... total - visible, so setScroll gets an in-range value
    // from here.
    st_.setScroll(scrollbar::scrollForDrag(toPoints(this, pixels).x(), width() / chromeZoom(this), thumb));
}

void TimelineScrollBar::mousePressEvent(QMouseEvent* event) {
    // A press jumps the thumb's centre to the pointer, then drags continue from there.
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    dragTo(event->position());
}

void TimelineScrollBar::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) dragTo(event->position());
}

void TimelineScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button leaves a running drag alone.
    if (event->button() == Qt::LeftButton) dragging_ = false;
}

}  // namespace orv
