#include "chromekit/ChromeFocus.h"

#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeTheme.h"
#include "chromekit/ChromeZoom.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QEvent>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace orv {

namespace {

// Focus that a keyboard user moved there.
bool fromKeyboard(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

// The window lost or regained the keys as a whole (another window, a menu):
// the focus comes back where it was and so does its ring.
bool keepsOrigin(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

bool isReturn(const QKeyEvent* key) {
    const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && held == Qt::NoModifier;
}

std::optional<FocusKey> keyKind(int key) {
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: return FocusKey::press;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: return FocusKey::arrows;
    case Qt::Key_Home:
    case Qt::Key_End: return FocusKey::homeEnd;
    default: return std::nullopt;
    }
}

// Beyond the outline: the ring's gap, width and outer edge, and a pixel for its soft edge.
constexpr double reachPt = ChromeFocus::ringGapPt + ChromeFocus::ringWidthPt + ChromeFocus::ringEdgePt + 1;

// The control's rectangle with room for its ring, in its own pixels.
QRect ringRect(const QWidget* control) {
    const int reach = static_cast<int>(std::ceil(reachPt * chromeZoom(control)));
    return control->rect().adjusted(-reach, -reach, reach, reach);
}

bool isViewport(const QWidget* w) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    return area && area->viewport() == w;
}

// The ancestor that holds the ring: the nearest one with room for the whole
// ring (a row of buttons is often no taller than they are) above every dimmed
// group (a graphics effect would dim the ring with it), but never beyond a
// scrolled view, whose edge clips what it shows, nor the window. A splitter
// takes every child for a pane of its own, so it never holds one.
QWidget* ringHost(const QWidget* control) {
    const QRect ring = ringRect(control);
    QWidget* host = control->parentWidget();
    for (const QWidget* w = control; w && !w->isWindow() && !isViewport(w); w = w->parentWidget())
        if (w->graphicsEffect()) host = w->parentWidget();
    while (host) {
        const bool splitter = qobject_cast<QSplitter*>(host) != nullptr;
        if (!splitter && host->rect().contains(QRect(control->mapTo(host, ring.topLeft()), ring.size()))) return host;
        if (host->isWindow() || isViewport(host)) return splitter ? nullptr : host;
        host = host->parentWidget();
    }
    return nullptr;
}

// The least move of `bar` that brings the span [from, to] (pixels along the
// viewport, whose length is `room`) into view; a span longer than the room
// shows its start.
void bringSpanIn(QScrollBar* bar, int from, int to, int room) {
    if (!bar) return;
    int delta = 0;
    if (from < 0) delta = from;
    else if (to > room) delta = std::min(to - room, from);
    if (delta != 0) bar->setValue(bar->value() + delta);
}

// Each scrolled view around `control`, the nearest first, scrolls the least
// that shows `ring` (in the control's pixels) whole. The bars count pixels,
// as every scrolled view of this kit does.
void scrollIntoView(QWidget* control, const QRect& ring) {
    for (QWidget* w = control->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (!isViewport(w)) continue;
        auto* area = static_cast<QAbstractScrollArea*>(w->parentWidget());
        const QRect at(control->mapTo(w, ring.topLeft()), ring.size());
        bringSpanIn(area->horizontalScrollBar(), at.left(), at.right() + 1, w->width());
        bringSpanIn(area->verticalScrollBar(), at.top(), at.bottom() + 1, w->height());
    }
}

class FocusTracker;

// Paints one control's ring, a child of the ancestor that holds it (ringHost), stacked on top.
class RingOverlay : public QWidget {
public:
    explicit RingOverlay(FocusTracker* tracker) : tracker_(tracker) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("orv-focus-ring"));
    }
    // Places the ring over `control` inside `host` (ringHost), stacked on top.
    void follow(QWidget* control, QWidget* host);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FocusTracker* tracker_;
};

class FocusTracker : public QObject {
public:
    FocusTracker(QWidget* control, QWidget* source, FocusKeys keys, ChromeFocus::Outline outline,
                 ChromeFocus::Accent accent);
    ~FocusTracker() override;

    bool shows() const {
        return keyboard_ && control_ && source_ && source_->hasFocus() && control_->isEnabled() &&
               control_->isVisible() && control_->isActiveWindow();
    }
    FocusKeys keys() const { return keys_; }
    QWidget* control() const { return control_; }
    FocusOutline outline(const QRectF& controlPt) const { return outline_(controlPt); }
    QColor accent() const { return accent_ ? accent_() : chromeTheme(control_).accent().color(); }
    // The ring's rectangle with its reach, in the control's pixels.
    QRect ringBounds() const;
    QColor edge() const { return ChromeFocus::ringEdge(ChromeFocus::ringSurfaces(chromeTheme(control_))).color(); }
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> control_;
    QPointer<QWidget> source_;
    const QWidget* controlKey_;  // the registry's keys, kept while the widgets are torn down
    const QWidget* sourceKey_;
    FocusKeys keys_;
    ChromeFocus::Outline outline_;
    ChromeFocus::Accent accent_;
    bool keyboard_ = false;
    QPointer<RingOverlay> overlay_;
    // The widgets between the control and the ring's host, whose moves move the ring.
    QList<QPointer<QWidget>> ancestors_;
    void watchAncestors(QWidget* host);
};

// Trackers by the widgets they watch: the control and its focus source.
QHash<const QWidget*, FocusTracker*>& trackers() {
    static QHash<const QWidget*, FocusTracker*> map;
    return map;
}

// The homes of the focus, in the order they were named.
QList<QPointer<QWidget>>& homes() {
    static QList<QPointer<QWidget>> list;
    return list;
}

void forget(const QWidget* widget, const FocusTracker* tracker) {
    const auto it = trackers().constFind(widget);
    if (it != trackers().cend() && it.value() == tracker) trackers().remove(widget);
}

FocusTracker::FocusTracker(QWidget* control, QWidget* source, FocusKeys keys, ChromeFocus::Outline outline,
                           ChromeFocus::Accent accent)
    : QObject(control),
      control_(control),
      source_(source),
      controlKey_(control),
      sourceKey_(source),
      keys_(keys),
      outline_(std::move(outline)),
      accent_(std::move(accent)) {
    trackers().insert(control, this);
    trackers().insert(source, this);
    control->installEventFilter(this);
    if (source != control) {
        source->installEventFilter(this);
        connect(source, &QObject::destroyed, this, [this, source] { forget(source, this); });
    }
}

FocusTracker::~FocusTracker() {
    forget(controlKey_, this);
    forget(sourceKey_, this);
    delete overlay_;
}

void FocusTracker::refresh() {
    if (!control_) return;
    if (!shows()) {
        if (overlay_) overlay_->hide();
        watchAncestors(nullptr);
        return;
    }
    QWidget* host = ringHost(control_);
    watchAncestors(host);
    if (!host) {
        if (overlay_) overlay_->hide();
        return;
    }
    if (!overlay_) overlay_ = new RingOverlay(this);
    overlay_->follow(control_, host);
}

QRect FocusTracker::ringBounds() const {
    if (!outline_) return ringRect(control_);
    const double z = chromeZoom(control_);
    const QRectF ring = outline_(QRectF(0, 0, control_->width() / z, control_->height() / z))
                            .rect.adjusted(-reachPt, -reachPt, reachPt, reachPt);
    return QRectF(ring.topLeft() * z, ring.size() * z).toAlignedRect();
}

void FocusTracker::watchAncestors(QWidget* host) {
    for (const QPointer<QWidget>& w : std::as_const(ancestors_))
        if (w) w->removeEventFilter(this);
    ancestors_.clear();
    if (!host) return;
    for (QWidget* w = control_->parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        ancestors_.append(w);
        if (w == host) break;
    }
}

bool FocusTracker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == source_) {
        switch (event->type()) {
        case QEvent::FocusIn: {
            // A dialog shown sends its focus widget a FocusIn of its own, with
            // a Tab reason, before the window has the keys: not the user's Tab.
            if (!source_->hasFocus()) break;
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (fromKeyboard(reason)) keyboard_ = true;
            else if (!keepsOrigin(reason)) keyboard_ = false;
            // Reached by the keyboard inside a scrolled view, the control scrolls into sight with its ring.
            if (fromKeyboard(reason) && control_) scrollIntoView(control_, ringBounds());
            refresh();
            break;
        }
        case QEvent::FocusOut:
            if (!keepsOrigin(static_cast<QFocusEvent*>(event)->reason())) keyboard_ = false;
            refresh();
            break;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::EnabledChange: refresh(); break;
        case QEvent::ShortcutOverride:
            // A button with its ring keeps Return and Enter from the window's
            // shortcuts (a dialog's default button); without it they stay the window's.
            if ((keys_ & FocusKey::press) && shows() && qobject_cast<QAbstractButton*>(source_) &&
                isReturn(static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            if ((keys_ & FocusKey::press) && shows() && isReturn(static_cast<QKeyEvent*>(event))) {
                if (auto* button = qobject_cast<QAbstractButton*>(source_)) {
                    button->click();
                    return true;
                }
            }
            break;
        default: break;
        }
    }
    const bool ancestor = std::any_of(ancestors_.cbegin(), ancestors_.cend(),
                                      [watched](const QPointer<QWidget>& w) { return w == watched; });
    if (ancestor && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) refresh();
    if (watched == control_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
        case QEvent::EnabledChange: refresh(); break;
        default:
            if (event->type() == chromeZoomChangeEvent() || event->type() == chromeThemeChangeEvent()) refresh();
            break;
        }
    }
    return false;
}

void RingOverlay::follow(QWidget* control, QWidget* host) {
    if (parentWidget() != host) setParent(host);
    const QRect ring = ringRect(control);
    setGeometry(QRect(control->mapTo(host, ring.topLeft()), ring.size()));
    raise();
    show();
    update();
}

void RingOverlay::paintEvent(QPaintEvent*) {
    QWidget* control = tracker_->control();
    if (!control) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double z = chromeZoom(control);
    p.scale(z, z);
    const QPointF at = QPointF(control->mapTo(parentWidget(), QPoint(0, 0)) - geometry().topLeft()) / z;
    FocusOutline outline = tracker_->outline(QRectF(0, 0, control->width() / z, control->height() / z));
    outline.rect.translate(at);
    ChromeFocus::paintRing(p, outline, tracker_->accent(), tracker_->edge());
}

}  // namespace

namespace ChromeFocus {

RGB ringEdge(const std::vector<RGB>& surfaces) {
    const auto worst = [&surfaces](const RGB& tone) {
        double lowest = 21;  // the highest contrast there is
        for (const RGB& s : surfaces) lowest = std::min(lowest, RGB::contrast(tone, s));
        return lowest;
    };
    constexpr RGB light = RGB::white();
    constexpr RGB dark{0.06, 0.06, 0.08};
    return worst(light) >= worst(dark) ? light : dark;
}

std::vector<RGB> ringSurfaces(const ChromeTheme& theme) {
    return {theme.base(), theme.windowTop(), theme.windowBottom(), theme.panelTop(), theme.panelBottom()};
}

QPainterPath ringPath(const FocusOutline& outline) {
    return outline.shape.inset(-(ringGapPt + ringWidthPt / 2)).path(outline.rect);
}

Outline roundedOutline(double radiusPt) {
    return [radiusPt](const QRectF& own) { return FocusOutline{AnyInsettableShape(RoundedRectShape{radiusPt, 0}), own}; };
}

FocusOutline insideOutline(const QRectF& own, double radiusPt) {
    constexpr double inside = ringGapPt + ringWidthPt;
    return FocusOutline{AnyInsettableShape(RoundedRectShape{radiusPt, 0}), own.adjusted(inside, inside, -inside, -inside)};
}

void paintRing(QPainter& p, const FocusOutline& outline, const QColor& accent, const QColor& edge) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const QPainterPath path = ringPath(outline);
    p.setPen(QPen(edge, ringWidthPt + 2 * ringEdgePt));
    p.drawPath(path);
    p.setPen(QPen(accent, ringWidthPt));
    p.drawPath(path);
    p.restore();
}

void attach(QWidget* control, FocusKeys keys, Outline outline, Accent accent, QWidget* focusSource) {
    if (!control || trackers().contains(control)) return;
    new FocusTracker(control, focusSource ? focusSource : control, keys, std::move(outline), std::move(accent));
}

void outlineChanged(QWidget* control) {
    if (FocusTracker* tracker = trackers().value(control)) tracker->refresh();
}

bool showsRing(const QWidget* control) {
    const FocusTracker* tracker = trackers().value(control);
    return tracker && tracker->shows();
}

bool takesKey(const QWidget* focused, int key, Qt::KeyboardModifiers modifiers) {
    if (!focused || (modifiers & (Qt::ControlModifier | Qt::MetaModifier))) return false;
    const FocusTracker* tracker = trackers().value(focused);
    if (!tracker || !tracker->shows()) return false;
    const std::optional<FocusKey> kind = keyKind(key);
    return kind && (tracker->keys() & *kind);
}

void setHome(QWidget* home) {
    if (!home) return;
    homes().removeAll(nullptr);
    if (!homes().contains(home)) homes().append(home);
}

QWidget* home(const QWidget* window) {
    if (!window) return nullptr;
    for (const QPointer<QWidget>& w : std::as_const(homes()))
        if (w && w->window() == window && w->isVisible() && w->isEnabled()) return w;
    return nullptr;
}

void returnHome(QWidget* window) {
    if (!window) return;
    if (QWidget* to = home(window)) {
        // Home already, reached by Tab: it keeps the focus but lets go of its ring.
        if (to->hasFocus()) to->clearFocus();
        to->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget* focused = window->focusWidget()) focused->clearFocus();
}

}  // namespace ChromeFocus
}  // namespace orv
