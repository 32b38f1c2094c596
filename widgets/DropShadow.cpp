#include "widgets/DropShadow.h"

#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeZoom.h"

#include <QEvent>
#include <QPainter>
#include <QSplitter>

#include <cmath>

namespace orv {

// Places a sibling widget under its owner, sized to the owner's geometry grown by the reach, and
// paints it through the caller's painter in points. An event filter on the owner reruns follow()
// on moves, resizes, visibility, parent, stacking, zoom and theme changes; the owner's destruction
// deletes the shadow.
DropShadow* DropShadow::attach(QWidget* owner, QMarginsF reachPt, Painter paint) {
    // A null owner gets no shadow.
    if (!owner) return nullptr;
    return new DropShadow(owner, reachPt, std::move(paint));
}

DropShadow::DropShadow(QWidget* owner, QMarginsF reachPt, Painter paint)
    : QWidget(nullptr), owner_(owner), reach_(reachPt), paint_(std::move(paint)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("orv-drop-shadow"));
    // The filter must be installed before follow() so that later owner changes reach the shadow.
    owner->installEventFilter(this);
    connect(owner, &QObject::destroyed, this, [this] { delete this; });
    follow();
}

QMargins DropShadow::reachPx() const {
    const double z = chromeZoom(owner_);
    // Rounding up keeps the pixel reach from falling short of the points. For example, 13 pt at
    // zoom 1.5 is 19.5 px, which becomes 20.
    const auto px = [z](double pt) { return static_cast<int>(std::ceil(pt * z)); };
    return {px(reach_.left()), px(reach_.top()), px(reach_.right()), px(reach_.bottom())};
}

void DropShadow::follow() {
    if (!owner_) return;
    QWidget* parent = owner_->parentWidget();
    // A splitter takes every child widget for a pane of its own: there the
    // shadow stays out (and unseen) rather than become a pane.
    if (qobject_cast<QSplitter*>(parent)) parent = nullptr;
    if (parentWidget() != parent) {
        // Without a parent the shadow would become a window of its own: it waits hidden.
        setParent(parent);
    }
    if (!parent) {
        hide();
        return;
    }
    // The owner's geometry is already in the shared parent's coordinates, so adding the margins
    // positions the shadow directly.
    setGeometry(owner_->geometry().marginsAdded(reachPx()));
    setVisible(!owner_->isHidden());
    // The shadow is restacked on every follow() because other siblings may have been raised
    // between it and the owner.
    stackUnder(owner_);
    update();
}

bool DropShadow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            if (event->type() == chromeZoomChangeEvent() || event->type() == chromeThemeChangeEvent()) follow();
            break;
        }
    }
    // Returning false lets the owner still receive every event it is sent.
    return false;
}

void DropShadow::paintEvent(QPaintEvent*) {
    if (!owner_ || !paint_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double z = chromeZoom(owner_);
    p.scale(z, z);
    const QMargins reach = reachPx();
    // Dividing by z turns the pixel reach back into points under the scaled painter. For example,
    // 20 px at zoom 1.5 is 13.33 pt.
    const QRectF ownerRect(reach.left() / z, reach.top() / z, owner_->width() / z, owner_->height() / z);
    paint_(p, ownerRect);
}

}  // namespace orv
