/*
 * Builds a canvas that the content fills and two scroll bars laid over it. relayout reads the
 * stored factor, gives it to the canvas, sizes the canvas from TAZoom::hostLayout and sets the
 * bars' ranges, steps, geometry and visibility. Every bar value change calls placeCanvas, which
 * shifts the canvas by minus the offset. A change of the zoom key or a resize relays out and then
 * returns to the origin, while the first show only returns to the origin. Wheel turns go to the
 * bar of the dominant axis unless that bar has nothing to scroll.
 */
#include "widgets/TAZoomHost.h"

#include "chromekit/ChromeZoom.h"
#include "widgets/TAScrollArea.h"
#include "widgets/TAVOSettings.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace orv {

TAZoomHost::TAZoomHost(QSizeF minSize, QWidget* content, QWidget* parent)
    : QWidget(parent), minSize_(minSize), content_(content) {
    // The canvas layout has no margins or spacing, so a non-null content fills the canvas exactly;
    // with null content the canvas stays empty.
    canvas_ = new QWidget(this);
    auto* fill = new QVBoxLayout(canvas_);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSpacing(0);
    if (content_) fill->addWidget(content_);

    horizontal_ = new TAScrollBar(Qt::Horizontal, this);
    vertical_ = new TAScrollBar(Qt::Vertical, this);
    // Both bars start hidden with an empty range until relayout sets real ones; any value change,
    // by drag, wheel or scrollTo, moves the canvas.
    for (QScrollBar* bar : {horizontal_, vertical_}) {
        bar->hide();
        bar->setRange(0, 0);
        connect(bar, &QScrollBar::valueChanged, this, &TAZoomHost::placeCanvas);
    }
    // relayout runs before goHome so the ranges already match the new canvas when the offset is
    // reset.
    connect(&TAVOSettings::shared(), &TAVOSettings::changed, this, [this](const QString& key) {
        if (key != TAVOSettings::zoomKey) return;
        relayout();
        goHome();
    });
    relayout();
}

QPoint TAZoomHost::scrollOffset() const { return {horizontal_->value(), vertical_->value()}; }

// setValue clamps to each bar's range, so an offset past the scrollable extent stops at the edge.
void TAZoomHost::scrollTo(QPoint offset) {
    horizontal_->setValue(offset.x());
    vertical_->setValue(offset.y());
}

// Negative parts become 0, and an unchanged value skips the relayout.
void TAZoomHost::setReservedPx(QSize reserved) {
    reserved = reserved.expandedTo({0, 0});
    if (reserved == reserved_) return;
    reserved_ = reserved;
    relayout();
}

void TAZoomHost::relayout() {
    factor_ = TAZoom::effective(TAVOSettings::shared().storedZoom());
    setChromeZoom(canvas_, factor_);
    // Reserved pixels are turned into points by the factor and taken off the minimum layout, never
    // below zero: minSize 1400 x 880 with 0 x 30 reserved at factor 1.5 gives 1400 x 860.
    const QSizeF least = (minSize_ - QSizeF(reserved_) / factor_).expandedTo({0, 0});
    layout_ = TAZoom::hostLayout(QSizeF(size()), factor_, least);
    const QSize canvasSize(static_cast<int>(std::lround(layout_.scaled.width())),
                           static_cast<int>(std::lround(layout_.scaled.height())));
    canvas_->resize(canvasSize);
    // Content whose own minimum is larger keeps it (Qt will not shrink the
    // canvas below its layout's minimum): scroll over what is really there.
    const QSize canvasNow = canvas_->size();

    // The horizontal bar's preferred height serves as the thickness of both bars.
    const int thickness = horizontal_->sizeHint().height();
    // A range is 0 on an axis where the canvas fits, and the page step is the visible extent, at
    // least 1.
    horizontal_->setRange(0, std::max(0, canvasNow.width() - width()));
    vertical_->setRange(0, std::max(0, canvasNow.height() - height()));
    horizontal_->setPageStep(std::max(1, width()));
    vertical_->setPageStep(std::max(1, height()));
    horizontal_->setSingleStep(20);
    vertical_->setSingleStep(20);
    // Laid over the content's edges, as overlay scroll bars are: they take no room from the layout.
    const int cornerH = layout_.vertical ? thickness : 0;
    const int cornerV = layout_.horizontal ? thickness : 0;
    horizontal_->setGeometry(0, height() - thickness, width() - cornerH, thickness);
    vertical_->setGeometry(width() - thickness, 0, thickness, height() - cornerV);
    horizontal_->setVisible(layout_.horizontal);
    vertical_->setVisible(layout_.vertical);
    // The canvas was created first, so the bars are raised to stay above it.
    horizontal_->raise();
    vertical_->raise();
    placeCanvas();
}

// A value of 0 on both bars puts the canvas's top-left corner at the host's.
void TAZoomHost::placeCanvas() { canvas_->move(-horizontal_->value(), -vertical_->value()); }

void TAZoomHost::goHome() {
    TAZoom::scrollHome(this, [this] { scrollTo({0, 0}); });
}

void TAZoomHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
    goHome();
}

void TAZoomHost::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later shows keep whatever scroll position the view had.
    if (shownOnce_) return;
    shownOnce_ = true;
    goHome();
}

void TAZoomHost::wheelEvent(QWheelEvent* event) {
    // Wheel turns the content did not take scroll the canvas: sideways when
    // the turn is mostly sideways, else up and down.
    const QPoint angle = event->angleDelta();
    // Ties, including a purely vertical turn, go to the vertical bar.
    QScrollBar* bar = std::abs(angle.x()) > std::abs(angle.y()) ? horizontal_ : vertical_;
    // A bar with maximum 0 has nothing to scroll, so the event is ignored and passes on to the
    // parent.
    if (bar->maximum() == 0) {
        event->ignore();
        return;
    }
    QCoreApplication::sendEvent(bar, event);
}

}  // namespace orv
