/*
 * Draws the tracks area and turns its input into edits. Each paint gathers the model's project,
 * selection, marks and playhead into a CanvasScene for paintCanvas. Pointer input goes to the drag
 * helper as the press point plus the current point: a press starts it, moves update it, a left
 * release ends it with the click count, and hiding or a new press abandons it. Wheel and pinch
 * change the model's pixels per frame or the panel's scroll. Drops are accepted only when they
 * carry content the project can place.
 */
#include "views/timeline/TracksCanvas.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWheelEvent>

#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "views/timeline/ClipContextMenu.h"
#include "views/timeline/TimelineDrops.h"
#include "views/timeline/TimelineMediaCache.h"
#include "views/timeline/TimelinePainter.h"
#include "views/timeline/TimelineState.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"

namespace orv {

TracksCanvas::TracksCanvas(EditorModel& m, TimelineState& st, CanvasMedia& media, QWidget* parent)
    : QWidget(parent), m_(m), st_(st), media_(media), drag_(m), sprites_(std::make_unique<CanvasSprites>()) {
    setAcceptDrops(true);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

TracksCanvas::~TracksCanvas() = default;

TLGeometry TracksCanvas::timelineGeometry() const { return panelGeometry(m_, st_); }

QSize TracksCanvas::sizeHint() const { return zoomedSize(this, {timeline::startWidth, timelineGeometry().contentHeight()}); }

void TracksCanvas::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRectF r = paintInPoints(p, this);
    const double zoom = chromeZoom(this);
    // Media is synced to the model's thumbnail version before paintCanvas reads it.
    media_.sync(m_.thumbsVersion());
    CanvasScene scene;
    scene.project = &m_.project();
    scene.seq = &m_.project().active();
    scene.selection = &static_cast<const ClipIDs&>(m_.selection());
    scene.markIn = m_.markIn();
    scene.markOut = m_.markOut();
    scene.playhead = m_.playhead();
    scene.geo = timelineGeometry();
    scene.size = r.size();
    // The dirty rectangle grows by one pixel on each side, then becomes points. At zoom 2, pixels
    // 10 to 30 become 9 to 31, and then 4.5 to 15.5 points.
    const QRectF exposed = QRectF(event->rect()).adjusted(-1, -1, 1, 1);
    scene.exposed = QRectF(exposed.topLeft() / zoom, exposed.size() / zoom);
    scene.accent = TAVOKitHost::theme().accent;
    // At chrome zoom 1.25 on a 2× display this gives 2.5 device pixels per point.
    scene.pixelScale = zoom * devicePixelRatioF();
    scene.sprites = sprites_.get();
    paintCanvas(p, scene, media_);
    paintedPlayheadX_ = scene.geo.x(static_cast<double>(scene.playhead));
    if (dropHighlight_) {
        p.setRenderHint(QPainter::Antialiasing, true);
        // The drop border is drawn last so it lies over the clips.
        tapaint::innerBorder(p, r, 8, 2, scene.accent);
    }
}

void TracksCanvas::press(QMouseEvent* event, int clickCount) {
    if (event->button() != Qt::LeftButton) return;
    // A new left press while one is still in progress drops the earlier drag before starting over.
    if (pressing_) drag_.abandon();
    pressing_ = true;
    clickCount_ = clickCount;
    pressPoint_ = toPoints(this, event->position());
    drag_.changed(timelineGeometry(), PointerEvent{pressPoint_, pressPoint_, event->modifiers()});
}

void TracksCanvas::mousePressEvent(QMouseEvent* event) { press(event, 1); }

void TracksCanvas::mouseDoubleClickEvent(QMouseEvent* event) { press(event, 2); }

void TracksCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!pressing_) return;
    // Every move is reported against the original press point, so the drag helper sees the whole
    // distance rather than single steps.
    drag_.changed(timelineGeometry(), PointerEvent{pressPoint_, toPoints(this, event->position()), event->modifiers()});
}

void TracksCanvas::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing any other button leaves a left drag running.
    if (!pressing_ || event->button() != Qt::LeftButton) return;
    pressing_ = false;
    drag_.ended(timelineGeometry(), PointerEvent{pressPoint_, toPoints(this, event->position()), event->modifiers()},
                clickCount_);
}

void TracksCanvas::hideEvent(QHideEvent* event) {
    // A press whose release will not come here must not leave the project in its preview.
    pressing_ = false;
    drag_.abandon();
    QWidget::hideEvent(event);
}

void TracksCanvas::wheelEvent(QWheelEvent* event) {
    TimelineWheel wheel;
    wheel.modifiers = event->modifiers();
    if (!event->pixelDelta().isNull()) {
        const double zoom = chromeZoom(this);
        wheel.precise = true;
        wheel.deltaX = event->pixelDelta().x() / zoom;
        wheel.deltaY = event->pixelDelta().y() / zoom;
    } else {
        // Without pixel deltas, Qt reports eighths of a degree, 120 per notch, so one notch gives
        // a delta of 1.0. Pixel deltas are instead converted to points and marked precise.
        wheel.deltaX = event->angleDelta().x() / 120.0;
        wheel.deltaY = event->angleDelta().y() / 120.0;
    }
    const WheelOutcome outcome = wheelOutcome(wheel, m_.pixelsPerFrame(), st_.scroll());
    if (!outcome.taken) {
        // An unused wheel event is ignored, so Qt passes it on to the parent widgets.
        event->ignore();
        return;
    }
    if (outcome.ppf) m_.setPixelsPerFrame(*outcome.ppf);
    if (outcome.scroll) st_.setScroll(*outcome.scroll);
    event->accept();
}

bool TracksCanvas::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // pinchedZoom combines the gesture's scale change with the current pixels per frame;
            // other native gestures go to the base class.
            m_.setPixelsPerFrame(pinchedZoom(m_.pixelsPerFrame(), gesture->value()));
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TracksCanvas::enterEvent(QEnterEvent* event) {
    st_.hovering = true;
    QWidget::enterEvent(event);
}

void TracksCanvas::leaveEvent(QEvent* event) {
    st_.hovering = false;
    QWidget::leaveEvent(event);
}

std::unique_ptr<QMenu> TracksCanvas::makeContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    // The menu is built whatever lies under the pointer; clipmenu::populate fills it from the
    // model.
    clipmenu::populate(*menu, m_);
    return menu;
}

void TracksCanvas::contextMenuEvent(QContextMenuEvent* event) {
    const auto menu = makeContextMenu();
    menu->exec(event->globalPos());
}

void TracksCanvas::setDropHighlight(bool on) {
    // The widget repaints only when the flag changes, so repeated drag events cause no extra
    // redraws.
    if (dropHighlight_ == on) return;
    dropHighlight_ = on;
    update();
}

void TracksCanvas::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData() || dropContent(*event->mimeData(), m_.project()).empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropHighlight(true);
}

void TracksCanvas::dragMoveEvent(QDragMoveEvent* event) {
    // The highlight also records that dragEnterEvent accepted this drag, so moves are refused for
    // content refused on entry.
    if (dropHighlight_) event->acceptProposedAction();
    else event->ignore();
}

void TracksCanvas::dragLeaveEvent(QDragLeaveEvent* event) {
    setDropHighlight(false);
    QWidget::dragLeaveEvent(event);
}

void TracksCanvas::dropEvent(QDropEvent* event) {
    // The highlight is cleared first, so it disappears even when the drop is refused.
    setDropHighlight(false);
    const DropContent content = event->mimeData() ? dropContent(*event->mimeData(), m_.project()) : DropContent{};
    if (content.empty()) {
        event->ignore();
        return;
    }
    const TLGeometry geo = timelineGeometry();
    const DropPlacement at = dropPlacement(geo, toPoints(this, event->position()),
                                           [&](std::int64_t f) { return drag_.snapFrame(f, {}, geo.ppf); });
    event->acceptProposedAction();
    placeDrop(m_, content, at);
}

}  // namespace orv
