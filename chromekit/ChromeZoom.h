#pragma once
// Interface zoom: how a container magnifies everything painted below it.
//
// A zoom factor travels down the widget tree like the chrome theme: a
// container carries one (setChromeZoom) and every widget reads the nearest
// one up its parent chain (chromeZoom, 1 when none). Widgets keep every
// length in points and turn them into pixels where they meet Qt:
//   sizeHint          zoomedSize(this, {wPt, hPt})
//   paintEvent        QPainter p(this); const QRectF r = paintInPoints(p, this);
//                     then draw in points inside r (the painter is scaled)
//   mouse positions   toPoints(this, event->position())
//   stock children    followChromeZoom(child, [child](double z) { child->setFont(chromeFont(12 * z, ...)); })
//   layouts           followLayoutPoints(this, layout, spacingPt, marginsPt)
//   fixed sizes       setFixedPoints(widget, wPt, hPt)
// A change of factor sends chromeZoomChangeEvent() to every widget below the
// container, then asks each for a new layout (updateGeometry) and a repaint;
// layouts below it are invalidated. Pop-ups, menus and tool-tips are windows
// of their own and are not magnified.
// Main thread only.
#include <QEvent>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <functional>

class QLayout;
class QPainter;
class QWidget;

namespace orv {

// Factors are kept within 0.25...8; anything else (NaN included) reads 1.
double sanitizedZoom(double zoom);

// Sets the factor of `container`'s subtree; setting the same factor again
// changes nothing. The container itself is magnified too.
void setChromeZoom(QWidget* container, double zoom);
// The factor of the nearest widget at or above `widget` that carries one, else 1.
double chromeZoom(const QWidget* widget);
// The event type sent to descendants when a factor above them changes.
QEvent::Type chromeZoomChangeEvent();

// Points to whole pixels at the widget's factor (rounded; sizes rounded up).
int zoomedLength(const QWidget* widget, double points);
QSize zoomedSize(const QWidget* widget, QSizeF points);
// Pixels to points.
QPointF toPoints(const QWidget* widget, QPointF pixels);
// The widget's own rectangle (0, 0, width, height) in points.
QRectF rectInPoints(const QWidget* widget);
// A rectangle in points to the widget's pixels, rounded outwards to whole pixels.
QRect toPixels(const QWidget* widget, const QRectF& points);
// Scales `p` by the widget's factor and returns the widget's rectangle in points.
QRectF paintInPoints(QPainter& p, const QWidget* widget);

// Runs `apply(factor)` now, and again whenever the factor that reaches
// `widget` may have changed: a zoom change above it, a new parent, and its
// first polish (so a subtree built detached and inserted later catches up).
// When a new parent changes the factor, the widget's descendants are told too.
// The follower lives as long as the widget.
void followChromeZoom(QWidget* widget, std::function<void(double zoom)> apply);
// A layout's spacing and margins in points, following `owner`'s factor
// (owner: the widget the layout belongs to).
void followLayoutPoints(QWidget* owner, QLayout* layout, double spacingPt, QMarginsF marginsPt);
// Fixes the widget's width and height in points, following its factor; a
// negative length leaves that side free (e.g. setFixedPoints(w, -1, 22)).
void setFixedPoints(QWidget* widget, double widthPt, double heightPt);

}  // namespace orv
