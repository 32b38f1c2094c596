/*
 * Puts content in a frameless, transparent scroll area whose bars are custom-painted capsules. The
 * functions in scrollthumb size and place the thumb and turn a pointer position back into a value.
 * TAScrollBar feeds them its track length in points and its range measured from minimum, both for
 * painting and for dragging. A left press starts a drag that keeps the thumb's centre under the
 * pointer until release. The area's size hints add the bar's thickness across its single scrolling
 * direction.
 */
#include "widgets/TAScrollArea.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeZoom.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAPaint.h"

namespace orv {

namespace scrollthumb {

Thumb thumb(double trackLength, int value, int maximum, int pageStep) {
    Thumb t;
    const double range = std::max(maximum, 0);
    const double page = std::max(pageStep, 1);
    // The thumb takes the same share of the track as the page takes of page plus range. Example:
    // track 100, page 50 and range 150 give 100 × 50 / 200 = 25, raised to the 30-point minimum.
    t.length = std::min(std::max(trackLength * page / (page + range), minLength), trackLength);
    const double share = range > 0 ? std::clamp(value / range, 0.0, 1.0) : 0;
    // A value of 75 out of 150 then places the thumb (100 − 30) × 0.5 = 35 points from the start.
    t.offset = (trackLength - t.length) * share;
    return t;
}

int valueAt(double at, double trackLength, const Thumb& thumb, int maximum) {
    const double travel = trackLength - thumb.length;
    // A thumb that fills the track, or an empty range, leaves nothing to travel, so the value
    // stays at 0.
    if (travel < 1 || maximum <= 0) return 0;
    // The pointer holds the thumb's centre, so half a thumb is taken off before dividing by the
    // travel.
    const double share = std::clamp((at - thumb.length / 2) / travel, 0.0, 1.0);
    return static_cast<int>(std::lround(share * maximum));
}

}  // namespace scrollthumb

// ---- TAScrollBar ----

TAScrollBar::TAScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    followChromeZoom(this, [this](double) { updateGeometry(); });
}

QSize TAScrollBar::sizeHint() const {
    return zoomedSize(this, orientation() == Qt::Vertical ? QSizeF(thicknessPt, 40) : QSizeF(40, thicknessPt));
}

QSize TAScrollBar::minimumSizeHint() const {
    return zoomedSize(this, orientation() == Qt::Vertical ? QSizeF(thicknessPt, 20) : QSizeF(20, thicknessPt));
}

QRectF TAScrollBar::trackRect() const {
    const double z = chromeZoom(this);
    // The track is inset 2 points at both ends and 3 from the content side, so a 10-point bar
    // leaves a 6-point capsule. The widget's pixel size is divided by the zoom to get points.
    if (orientation() == Qt::Vertical) return QRectF(3, 2, thicknessPt - 4, std::max(height() / z - 4, 0.0));
    return QRectF(2, 3, std::max(width() / z - 4, 0.0), thicknessPt - 4);
}

double TAScrollBar::along(QPointF points) const {
    const QRectF track = trackRect();
    return orientation() == Qt::Vertical ? points.y() - track.y() : points.x() - track.x();
}

scrollthumb::Thumb TAScrollBar::currentThumb() const {
    const QRectF track = trackRect();
    // Values are shifted by minimum, so the thumb functions always see a range that starts at 0.
    return scrollthumb::thumb(orientation() == Qt::Vertical ? track.height() : track.width(), value() - minimum(),
                              maximum() - minimum(), pageStep());
}

void TAScrollBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintInPoints(p, this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF track = trackRect();
    const scrollthumb::Thumb thumb = currentThumb();
    p.fillPath(tapaint::shape(track, std::nullopt), tapaint::black(0.4));
    const bool vertical = orientation() == Qt::Vertical;
    const QRectF t = vertical ? QRectF(track.x(), track.y() + thumb.offset, track.width(), thumb.length)
                              : QRectF(track.x() + thumb.offset, track.y(), thumb.length, track.height());
    // Lit from the top, as the timeline's bar; a vertical one has it turned on its side, lit on the left.
    QLinearGradient shade = vertical ? QLinearGradient(t.left(), t.center().y(), t.right(), t.center().y())
                                     : QLinearGradient(t.center().x(), t.top(), t.center().x(), t.bottom());
    shade.setColorAt(0, tapaint::grey(0.75));
    shade.setColorAt(1, tapaint::grey(0.40));
    p.fillPath(tapaint::shape(t, std::nullopt), shade);
}

void TAScrollBar::dragTo(QPointF pixels) {
    const QRectF track = trackRect();
    const double length = orientation() == Qt::Vertical ? track.height() : track.width();
    // The pointer arrives in pixels and is turned into points before it is measured along the
    // track; minimum is added back afterwards.
    setValue(minimum() + scrollthumb::valueAt(along(toPoints(this, pixels)), length, currentThumb(), maximum() - minimum()));
}

void TAScrollBar::mousePressEvent(QMouseEvent* event) {
    // Other buttons neither start a drag nor reach the base class's handling.
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    // A press moves the thumb's centre straight to the pointer instead of paging.
    dragTo(event->position());
}

void TAScrollBar::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) dragTo(event->position());
}

void TAScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging_ = false;
}

// ---- TAScrollArea ----

TAScrollArea::TAScrollArea(Qt::Orientation scrolling, QWidget* content, QWidget* parent)
    : QScrollArea(parent), scrolling_(scrolling) {
    setFrameShape(QFrame::NoFrame);
    // The content is resized to the viewport, never below its own minimum, so it fills the room
    // across the scrolling direction.
    setWidgetResizable(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QPalette clear = palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    setVerticalScrollBar(new TAScrollBar(Qt::Vertical));
    setHorizontalScrollBar(new TAScrollBar(Qt::Horizontal));
    // Only the bar along the scrolling direction can ever appear.
    const bool across = scrolling == Qt::Horizontal;
    setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (content) setContent(content);
    // Made apart and put into a zoomed panel, the area tells everything it holds
    // (the bars are not its children but its containers') of the new factor.
    followChromeZoom(this, [](double) {});
    // Focused from the keyboard, the arrows, Home and End scroll; the ring lies
    // just inside the area, whose edges often meet its panel's.
    ChromeFocus::attach(
        this, FocusKey::arrows | FocusKey::homeEnd, [](const QRectF& own) { return ChromeFocus::insideOutline(own, 8); },
        TAVOKitHost::accent);
}

void TAScrollArea::setContent(QWidget* content) {
    setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on; the glass shows through
}

QSize TAScrollArea::sizeHint() const {
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    const QSize bars = minimumSizeHint();
    // Across the scrolling direction the hint is the minimum, which includes the bar; along it,
    // the hint is the content's preferred length.
    return scrolling_ == Qt::Horizontal ? QSize(content.width(), bars.height()) : QSize(bars.width(), content.height());
}

QSize TAScrollArea::minimumSizeHint() const {
    const QSize content =
        widget() ? widget()->minimumSizeHint().expandedTo(widget()->sizeHint()).expandedTo(widget()->minimumSize())
                 : QSize();
    if (scrolling_ == Qt::Horizontal) return {0, content.height() + horizontalScrollBar()->sizeHint().height()};
    return {content.width() + verticalScrollBar()->sizeHint().width(), 0};
}

}  // namespace orv
