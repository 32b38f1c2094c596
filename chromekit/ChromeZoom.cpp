/*
 * Stores a magnification factor as a dynamic property on a container widget, and resolves the
 * factor for any widget by walking up its parent chain to the nearest widget that carries one.
 * setChromeZoom writes the property, then sends a registered custom event, a geometry update and a
 * repaint to the container and every descendant. ZoomFollower objects, installed by
 * followChromeZoom, catch that event and re-run the caller's apply function with the resolved
 * factor. They also react to polish and to reparenting. The conversion helpers resolve the factor
 * afresh on each call, so their rounding follows whatever the parent chain gives at that moment.
 */
#include "chromekit/ChromeZoom.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Whether a widget carries a factor is decided by whether this property is valid, not by its
// value.
constexpr const char* kZoomProperty = "orv.chromeZoom";

// findChildren is recursive by default, so every widget below the root hears the event. Layouts
// are invalidated only after all widgets have been told, so they recompute from the new size
// hints.
void notifyDescendants(QWidget* root) {
    const QEvent::Type type = chromeZoomChangeEvent();
    for (QWidget* w : root->findChildren<QWidget*>()) {
        QEvent event(type);
        QCoreApplication::sendEvent(w, &event);
        w->updateGeometry();
        w->update();
    }
    for (QLayout* layout : root->findChildren<QLayout*>()) layout->invalidate();
}

// Re-applies one widget's point sizes when the factor reaching it may have changed.
class ZoomFollower : public QObject {
public:
    // The widget is the QObject parent, so the follower is destroyed with it. run(false) applies
    // the current factor at once. That first call always goes through, because applied_ starts at
    // 0 and a factor set by setChromeZoom is at least 0.25.
    ZoomFollower(QWidget* widget, std::function<void(double)> apply)
        : QObject(widget), widget_(widget), apply_(std::move(apply)) {
        widget->installEventFilter(this);
        run(false);
    }

protected:
    // Returns false so the widget itself still receives every event, Polish and ParentChange
    // included.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_) {
            const QEvent::Type type = event->type();
            if (type == chromeZoomChangeEvent() || type == QEvent::Polish) run(false);
            else if (type == QEvent::ParentChange) run(true);
        }
        return false;
    }

private:
    // A new parent may bring a new factor to the whole subtree, whose own
    // widgets only hear of it from here.
    void run(bool tellDescendants) {
        const double zoom = chromeZoom(widget_);
        // When the factor is unchanged, nothing is re-applied, so repeated polish events cost
        // nothing.
        if (zoom == applied_) return;
        // applied_ is 0 only before the first run, so the constructor's own call never notifies
        // descendants.
        const bool wasApplied = applied_ > 0;
        applied_ = zoom;
        apply_(zoom);
        if (tellDescendants && wasApplied) notifyDescendants(widget_);
    }

    QWidget* widget_;
    std::function<void(double)> apply_;
    double applied_ = 0;  // no factor applied yet
};

}  // namespace

// For example, 0.1 gives 1.0 and 8.0 stays 8.0. NaN and infinity fail isfinite and give 1.0.
double sanitizedZoom(double zoom) { return std::isfinite(zoom) && zoom >= 0.25 && zoom <= 8.0 ? zoom : 1.0; }

void setChromeZoom(QWidget* container, double zoom) {
    if (!container) return;
    const double z = sanitizedZoom(zoom);
    const QVariant current = container->property(kZoomProperty);
    // Only a property already present and equal stops here. A container that merely inherits the
    // same factor still gets its own property, plus the whole notification.
    if (current.isValid() && current.toDouble() == z) return;
    container->setProperty(kZoomProperty, z);
    QEvent event(chromeZoomChangeEvent());
    // The container receives the event too, because notifyDescendants reaches only its children.
    QCoreApplication::sendEvent(container, &event);
    notifyDescendants(container);
    if (QLayout* own = container->layout()) own->invalidate();
    container->updateGeometry();
    container->update();
}

double chromeZoom(const QWidget* widget) {
    // For example, with button → panel → window, where only the window carries 2.0, the result is
    // 2.0. A nearer carrier wins over the window.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kZoomProperty);
        if (value.isValid()) return value.toDouble();
    }
    return 1.0;
}

QEvent::Type chromeZoomChangeEvent() {
    // A function-local static, so the type is registered once and every caller compares against
    // the same id.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

int zoomedLength(const QWidget* widget, double points) {
    const double px = points * chromeZoom(widget);
    // 3 pt at 1.25 is 3.75 and gives 4. lround sends halves away from zero, so 2.5 gives 3 and
    // -2.5 gives -3. The clamp keeps the result within int range, and NaN or infinity gives 0.
    return std::isfinite(px) ? static_cast<int>(std::lround(std::clamp(px, -1e6, 1e6))) : 0;
}

QSize zoomedSize(const QWidget* widget, QSizeF points) {
    const double z = chromeZoom(widget);
    // A hair below a whole pixel stays that pixel: 124.0000001 is 124, not 125.
    const auto up = [](double px) {
        // 83 pt at 1.5 is 124.5, which gives ceil(124.499999) = 125. Negative lengths clamp to 0.
        return std::isfinite(px) ? static_cast<int>(std::ceil(std::clamp(px, 0.0, 1e6) - 1e-6)) : 0;
    };
    return {up(points.width() * z), up(points.height() * z)};
}

QPointF toPoints(const QWidget* widget, QPointF pixels) { return pixels / chromeZoom(widget); }

QRectF rectInPoints(const QWidget* widget) {
    const double z = chromeZoom(widget);
    // A widget 300 px wide at a factor of 1.5 is 200 pt wide.
    return {0, 0, widget->width() / z, widget->height() / z};
}

QRect toPixels(const QWidget* widget, const QRectF& points) {
    const double z = chromeZoom(widget);
    const auto px = [](double v) { return std::isfinite(v) ? std::clamp(v, -1e6, 1e6) : 0.0; };
    // A hair past a whole pixel stays on it, as in zoomedSize.
    const int left = static_cast<int>(std::floor(px(points.left() * z) + 1e-6));
    const int top = static_cast<int>(std::floor(px(points.top() * z) + 1e-6));
    const int right = static_cast<int>(std::ceil(px(points.right() * z) - 1e-6));
    const int bottom = static_cast<int>(std::ceil(px(points.bottom() * z) - 1e-6));
    // With left 10.2 and right 20.1 at a factor of 2, left is floor(20.4) = 20 and right is
    // ceil(40.2) = 41, so the width is 21. An inverted rectangle gives size 0.
    return {QPoint(left, top), QSize(std::max(right - left, 0), std::max(bottom - top, 0))};
}

QRectF paintInPoints(QPainter& p, const QWidget* widget) {
    const double z = chromeZoom(widget);
    // The scale multiplies whatever transform the painter already has.
    p.scale(z, z);
    return {0, 0, widget->width() / z, widget->height() / z};
}

void followChromeZoom(QWidget* widget, std::function<void(double zoom)> apply) {
    if (!widget || !apply) return;
    // Owned by the widget through the QObject parent.
    new ZoomFollower(widget, std::move(apply));
}

void followLayoutPoints(QWidget* owner, QLayout* layout, double spacingPt, QMarginsF marginsPt) {
    if (!owner || !layout) return;
    // The QPointer turns null if the layout is deleted before its owner, so the lambda then stops
    // touching it.
    QPointer<QLayout> guarded(layout);
    followChromeZoom(owner, [guarded, spacingPt, marginsPt](double z) {
        if (!guarded) return;
        // 6 pt at 1.25 is 7.5, which gives 8.
        const auto px = [z](double pt) { return static_cast<int>(std::lround(pt * z)); };
        guarded->setSpacing(px(spacingPt));
        guarded->setContentsMargins(px(marginsPt.left()), px(marginsPt.top()), px(marginsPt.right()),
                                    px(marginsPt.bottom()));
    });
}

void setFixedPoints(QWidget* widget, double widthPt, double heightPt) {
    if (!widget) return;
    // The follower runs when the factor reaching the widget changes; zoomedSize reads that factor.
    followChromeZoom(widget, [widget, widthPt, heightPt](double) {
        // A negative length counts as 0 only here; below, that side is left unfixed.
        // setFixedPoints(w, -1, 22) at 1.5 fixes the height at 33 and leaves the width free.
        const QSize px = zoomedSize(widget, {std::max(widthPt, 0.0), std::max(heightPt, 0.0)});
        if (widthPt >= 0) widget->setFixedWidth(px.width());
        if (heightPt >= 0) widget->setFixedHeight(px.height());
    });
}

}  // namespace orv
