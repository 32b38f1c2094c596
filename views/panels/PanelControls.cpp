/*
 * Paints and drives small point-based controls. Each paintEvent maps the painter into points with
 * paintInPoints, reads theme colours afresh and draws with the tapaint helpers; size hints are
 * worked out in points and scaled by zoomedSize. Mouse positions go through toPoints and are
 * tested against the same rectangles the painting uses (checkBoxRect, upRect/downRect,
 * buttonRect), so the drawing, the hit areas and the focus rings line up. User input never changes
 * a control's shown value. The control emits edited, stepped or chosen and waits for its owner to
 * call setOn, setValue or setCanStep. Setters return early when nothing changes, which saves
 * repaints and relayouts.
 */
#include "views/panels/PanelControls.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeZoom.h"
#include "widgets/TAVOKitHost.h"

namespace orv {

using namespace tapaint;

namespace {

// Set on the whole painter, so the box, the text and the chevrons dim together.
constexpr double disabledOpacity = 0.45;

// A chevron pointing up (or down) in `box`, as thin strokes.
void paintChevron(QPainter& p, const QRectF& box, bool up, const QColor& color) {
    // The chevron is half the box wide and 0.55 of that tall. A 13-pt box gives w 6.5 and h about
    // 3.6. The sign of `tip` puts the middle point above the two ends for up and below them for
    // down.
    const double w = box.width() * 0.5;
    const double h = w * 0.55;
    const QPointF c = box.center();
    QPainterPath path;
    const double tip = up ? -h / 2 : h / 2;
    path.moveTo(c.x() - w / 2, c.y() - tip);
    path.lineTo(c.x(), c.y() + tip);
    path.lineTo(c.x() + w / 2, c.y() - tip);
    p.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// The raised grey body of the small bezel controls (stepper, pop-up button).
void paintBezel(QPainter& p, const QRectF& frame, double radius) {
    // A grey gradient from light to dark plus a light-to-dark inner border gives the raised look.
    p.fillPath(shape(frame, radius), topToBottom(frame, {grey(0.40), grey(0.18)}));
    innerBorder(p, frame, radius, 1, topToBottom(frame, {white(0.45), black(0.45)}));
}

}  // namespace

// ---- check boxes ----

QRectF checkBoxRect(const QRectF& own) {
    // The box sits at the left edge and is centred vertically. In a 20-pt tall control starting at
    // 0, its top is at 10 - 7 = 3.
    return {own.left(), own.center().y() - checkBoxPt / 2, checkBoxPt, checkBoxPt};
}

FocusOutline checkBoxOutline(const QRectF& own) {
    // The ring uses the painted box's rectangle and radius, so the two cannot drift apart.
    return FocusOutline{AnyInsettableShape(RoundedRectShape{checkBoxRadiusPt, 0}), checkBoxRect(own)};
}

// ---- CheckToggle ----

CheckToggle::CheckToggle(const QString& title, TextStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    // Emits the opposite of the shown value without changing on_. If the owner never calls setOn,
    // the box stays as it was and the next click asks for the same value again.
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT edited(!on_); });
    // The ring follows the box; Space and Return toggle, as a click does.
    ChromeFocus::attach(this, FocusKey::press, checkBoxOutline, TAVOKitHost::accent);
}

void CheckToggle::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    update();
}

QSize CheckToggle::sizeHint() const {
    const QSizeF label = textSize(text(), style_);
    // Width is box + gap + title, and height is the taller of box and title. A 40-pt title gives
    // 14 + 5 + 40 = 59 pt.
    return zoomedSize(this, {boxPt + gapPt + label.width(), std::max(boxPt, label.height())});
}

void CheckToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    const TAKitTheme theme = TAVOKitHost::theme();
    // Disabled takes precedence over held; held only lightens to 0.75.
    if (!isEnabled()) p.setOpacity(disabledOpacity);
    else if (isDown()) p.setOpacity(0.75);
    const QRectF box = checkBoxRect(area);
    if (on_) {
        p.fillPath(shape(box, checkBoxRadiusPt),
                   topToBottom(box, {withOpacity(theme.accent, 0.95), withOpacity(theme.accent, 0.7)}));
        innerBorder(p, box, checkBoxRadiusPt, 0.8, white(0.3));
        QPainterPath check;
        // The tick's points are fixed offsets that fit a 14-pt box.
        check.moveTo(box.left() + 3.4, box.top() + 7.4);
        check.lineTo(box.left() + 6.0, box.top() + 10.0);
        check.lineTo(box.left() + 10.8, box.top() + 4.2);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(check);
    } else {
        p.fillPath(shape(box, checkBoxRadiusPt), black(0.3));
        innerBorder(p, box, checkBoxRadiusPt, 1, white(0.35));
    }
    p.setFont(style_.font());
    p.setPen(theme.text);
    p.drawText(QRectF(boxPt + gapPt, 0, area.width() - boxPt - gapPt, area.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

// ---- LabelledStepper ----

LabelledStepper::LabelledStepper(const QString& label, TextStyle style, QWidget* parent)
    : QWidget(parent), label_(label), style_(style) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
    // Tab focus only, so a mouse click steps without taking the focus.
    setFocusPolicy(Qt::TabFocus);
    // Reached by Tab it is ringed round the stepper; Up and Right step up, Down and Left down.
    ChromeFocus::attach(
        this, FocusKey::arrows,
        [this](const QRectF&) { return FocusOutline{AnyInsettableShape(RoundedRectShape{4, 0}), stepperRect()}; },
        TAVOKitHost::accent);
}

void LabelledStepper::setLabel(const QString& label) {
    if (label == label_) return;
    label_ = label;
    setAccessibleName(label);
    // The width hangs on the label text, so the layout must ask for the size again.
    updateGeometry();
    update();
}

void LabelledStepper::setCanStep(bool up, bool down) {
    if (up == up_ && down == down_) return;
    up_ = up;
    down_ = down;
    update();
}

QSize LabelledStepper::sizeHint() const {
    const QSizeF text = textSize(label_, style_);
    // Height is at least the stepper's 22 pt, even for a short font.
    return zoomedSize(this, {text.width() + gapPt + stepperWidthPt, std::max(stepperHeightPt, text.height())});
}

QRectF LabelledStepper::stepperRect() const {
    const QRectF area = rectInPoints(this);
    // The stepper is pinned to the right edge and centred vertically. When the widget is wider
    // than its hint, the extra room falls between label and stepper.
    return {area.right() - stepperWidthPt, (area.height() - stepperHeightPt) / 2, stepperWidthPt, stepperHeightPt};
}

QRectF LabelledStepper::upRect() const {
    const QRectF r = stepperRect();
    // The halves split at the vertical centre. For a 22-pt stepper, the upper half covers 0–11 and
    // the lower half 11–22.
    return {r.left(), r.top(), r.width(), r.height() / 2};
}

QRectF LabelledStepper::downRect() const {
    const QRectF r = stepperRect();
    return {r.left(), r.center().y(), r.width(), r.height() / 2};
}

void LabelledStepper::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    const TAKitTheme theme = TAVOKitHost::theme();
    if (!isEnabled()) p.setOpacity(disabledOpacity);
    p.setFont(style_.font());
    p.setPen(theme.text);
    // The label is confined to the space left of the gap and stepper.
    p.drawText(QRectF(0, 0, area.width() - stepperWidthPt - gapPt, area.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label_);
    const QRectF body = stepperRect();
    paintBezel(p, body, 4);
    // The sign of pressed_ picks which half to darken while held.
    if (pressed_ != 0) p.fillRect(pressed_ > 0 ? upRect() : downRect(), black(0.25));
    p.setPen(QPen(black(0.45), 0.8));
    p.drawLine(QPointF(body.left() + 2, body.center().y()), QPointF(body.right() - 2, body.center().y()));
    // A switched-off half is still drawn, with a faded chevron.
    paintChevron(p, upRect(), true, up_ ? theme.text : withOpacity(theme.dim, 0.5));
    paintChevron(p, downRect(), false, down_ ? theme.text : withOpacity(theme.dim, 0.5));
}

void LabelledStepper::mousePressEvent(QMouseEvent* event) {
    const QPointF at = toPoints(this, event->position());
    // A press outside both halves records 0, so its release emits nothing.
    pressed_ = upRect().contains(at) ? 1 : downRect().contains(at) ? -1 : 0;
    update();
}

void LabelledStepper::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = toPoints(this, event->position());
    // A step fires on release only inside the half that was pressed, and only if that half is
    // enabled. Dragging off the half cancels the step.
    const int held = pressed_;
    pressed_ = 0;
    update();
    if (held > 0 && up_ && upRect().contains(at)) Q_EMIT stepped(1);
    if (held < 0 && down_ && downRect().contains(at)) Q_EMIT stepped(-1);
}

void LabelledStepper::keyPressEvent(QKeyEvent* event) {
    const int direction = event->key() == Qt::Key_Up || event->key() == Qt::Key_Right    ? 1
                          : event->key() == Qt::Key_Down || event->key() == Qt::Key_Left ? -1
                                                                                         : 0;
    // Any modifier except the keypad's, such as Shift+Up, passes the key on unhandled. Keypad
    // arrows still step.
    if (direction == 0 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A switched-off direction consumes its key without emitting anything.
    if (direction > 0 ? up_ : down_) Q_EMIT stepped(direction);
}

// ---- PopUpPicker ----

namespace {
// The bezel look has a fixed 300-pt row and a 22-pt button, with an 8-pt gap after the title.
constexpr double bezelRowWidthPt = 300;
constexpr double bezelHeightPt = 22;
constexpr double bezelGapPt = 8;
}  // namespace

PopUpPicker::PopUpPicker(const QString& title, TextStyle style, Choices choices, Look look, QWidget* parent)
    : QAbstractButton(parent), style_(style), choices_(std::move(choices)), look_(look) {
    setText(title);
    setAccessibleName(title);
    // Only the capsule may stretch horizontally.
    setSizePolicy(look == Look::capsule ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (look == Look::bezel) setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, &PopUpPicker::openMenu);
    // The ring follows the button; Space and Return open the menu, as a click does.
    ChromeFocus::attach(
        this, FocusKey::press,
        [this](const QRectF& own) { return FocusOutline{AnyInsettableShape(RoundedRectShape{6, 0}), buttonRect(own)}; },
        TAVOKitHost::accent);
}

void PopUpPicker::setValue(const QString& value) {
    if (value == value_) return;
    value_ = value;
    // The capsule's painted title may be elided, so the tooltip carries it in full.
    if (look_ == Look::capsule) setToolTip(plainToolTip(shownTitle()));
    update();
}

QString PopUpPicker::shownTitle() const {
    // A linear scan. A value matching no entry, such as "custom", is shown as its own text.
    for (const auto& [value, title] : choices_)
        if (value == value_) return title;
    return value_;
}

// value_ is left untouched; the owner must call setValue to show the choice.
void PopUpPicker::choose(const QString& value) { Q_EMIT chosen(value); }

void PopUpPicker::openMenu() {
    auto* menu = new QMenu(this);
    // The menu is deleted once it closes, so each click builds a fresh one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* current = nullptr;
    for (const auto& [value, title] : choices_) {
        QAction* action = menu->addAction(title);
        action->setCheckable(true);
        // If several entries share the current value, all are checked and the last of them becomes
        // active.
        action->setChecked(value == value_);
        if (value == value_) current = action;
        // The value is captured by copy, so the slot outlives the loop's structured binding.
        connect(action, &QAction::triggered, this, [this, v = value] { choose(v); });
    }
    // The chosen entry is the active one: the arrows start from it.
    if (current) menu->setActiveAction(current);
    // The capsule's menu opens under the widget's bottom-left corner. The bezel's opens under its
    // button, whose point rectangle is converted to pixels, because the title sits to the button's
    // left.
    const QPoint under = look_ == Look::capsule ? QPoint(0, height())
                                                : toPixels(this, buttonRect(rectInPoints(this))).bottomLeft();
    menu->popup(mapToGlobal(under));
}

double PopUpPicker::labelWidth() const {
    if (text().isEmpty()) return 0;
    // Without a title the button starts at the left edge. Otherwise the title width is added plus
    // a gap of 6 pt (capsule) or 8 pt (bezel).
    return textSize(text(), style_).width() + (look_ == Look::capsule ? gapPt : bezelGapPt);
}

QRectF PopUpPicker::buttonRect(const QRectF& area) const {
    const double left = area.left() + labelWidth();
    // The button takes the rest of the row. Its width is clamped at 0 when the title is wider than
    // the widget.
    if (look_ == Look::capsule) return {left, area.top(), std::max(0.0, area.right() - left), area.height()};
    return {left, area.top() + (area.height() - bezelHeightPt) / 2, std::max(0.0, area.right() - left), bezelHeightPt};
}

QSize PopUpPicker::sizeHint() const {
    if (look_ == Look::bezel)
        return zoomedSize(this, {bezelRowWidthPt, std::max(bezelHeightPt, textSize(text(), style_).height())});
    const QSizeF shown = textSize(shownTitle(), style_);
    // The capsule is the shown title + 34 pt for padding and chevrons, but at least 90 pt. A 40-pt
    // title gives 90 and a 70-pt title gives 104.
    const double capsule = std::max(capsuleMinPt, shown.width() + 34);
    return zoomedSize(this, {labelWidth() + capsule, shown.height() + 8});
}

QSize PopUpPicker::minimumSizeHint() const {
    if (look_ == Look::bezel) return sizeHint();
    // Layouts may shrink the capsule down to 60 pt; the title is then elided.
    return zoomedSize(this, {labelWidth() + 60, textSize(shownTitle(), style_).height() + 8});
}

bool PopUpPicker::hitButton(const QPoint& pos) const {
    // The bezel's row is wider than its title and button: only the button opens the menu.
    if (look_ == Look::capsule) return rect().contains(pos);
    // The pixel position is converted to points before it is compared with buttonRect.
    return buttonRect(rectInPoints(this)).contains(toPoints(this, QPointF(pos)));
}

void PopUpPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    p.setFont(style_.font());
    if (!text().isEmpty()) {
        p.setPen(TAVOKitHost::theme().text);
        // The title is drawn left-aligned across the whole area; the button is painted to its
        // right.
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
    const QRectF button = buttonRect(area);
    if (look_ == Look::capsule) paintCapsule(p, button);
    else paintBezelButton(p, button);
}

void PopUpPicker::paintCapsule(QPainter& p, const QRectF& capsule) const {
    const TAKitTheme theme = TAVOKitHost::theme();
    // The gradient brightens while the button is held.
    p.fillPath(shape(capsule, 6.0), topToBottom(capsule, {white(isDown() ? 0.2 : 0.14), white(isDown() ? 0.12 : 0.06)}));
    innerBorder(p, capsule, 6.0, 0.8, white(0.22));
    // A 9-pt left and 22-pt right inset keeps the title clear of the chevrons, which are centred
    // 11 pt from the right edge.
    const QRectF label = capsule.adjusted(9, 0, -22, 0);
    p.setPen(theme.text);
    p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(p.font()).elidedText(shownTitle(), Qt::ElideRight, label.width()));
    // Up and down chevrons: the sign of a button that opens a menu of choices.
    const QPointF c(capsule.right() - 11, capsule.center().y());
    QPainterPath chevrons;
    // Two chevrons, each 3 pt tall, meet 1.5 pt either side of the centre line.
    chevrons.moveTo(c + QPointF(-3, -1.5));
    chevrons.lineTo(c + QPointF(0, -4.5));
    chevrons.lineTo(c + QPointF(3, -1.5));
    chevrons.moveTo(c + QPointF(-3, 1.5));
    chevrons.lineTo(c + QPointF(0, 4.5));
    chevrons.lineTo(c + QPointF(3, 1.5));
    p.setPen(QPen(theme.dim, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(chevrons);
}

void PopUpPicker::paintBezelButton(QPainter& p, const QRectF& button) const {
    const TAKitTheme theme = TAVOKitHost::theme();
    paintBezel(p, button, 6);
    // The arrows sit in a 14-pt column 4 pt in from the right edge.
    const QRectF arrows(button.right() - 18, button.top(), 14, button.height());
    p.setPen(theme.text);
    p.drawText(button.adjusted(9, 0, -22, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(style_.font()).elidedText(shownTitle(), Qt::ElideRight, button.width() - 31));
    // Two 7-pt tall boxes meet at the column's centre.
    paintChevron(p, QRectF(arrows.left(), arrows.center().y() - 7, arrows.width(), 7), true, theme.text);
    paintChevron(p, QRectF(arrows.left(), arrows.center().y(), arrows.width(), 7), false, theme.text);
}

// ---- LinkButton ----

LinkButton::LinkButton(const QString& title, TextStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    ChromeFocus::attach(
        this, FocusKey::press,
        ChromeFocus::roundedOutline(3),
        TAVOKitHost::accent);
}

// No padding: the widget is the size of its text.
QSize LinkButton::sizeHint() const { return zoomedSize(this, textSize(text(), style_)); }

void LinkButton::setColor(std::function<QColor()> color) {
    // An empty function brings back the accent colour.
    color_ = std::move(color);
    update();
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    // Held dims the text; disabled is not drawn differently.
    if (isDown()) p.setOpacity(0.6);
    p.setFont(style_.font());
    p.setPen(color_ ? color_() : TAVOKitHost::theme().accent);
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

// ---- ColoredText ----

ColoredText::ColoredText(const QString& text, TextStyle style, std::function<QColor()> color, bool wrap,
                         QWidget* parent)
    : QWidget(parent), text_(text), style_(style), color_(std::move(color)), wrap_(wrap) {
    // Clicks pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    // Wrapping text gets its height from heightForWidth; a single line has a fixed height.
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void ColoredText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize ColoredText::sizeHint() const { return zoomedSize(this, textSize(text_, style_)); }

QSize ColoredText::minimumSizeHint() const {
    // Wrapped text keeps at least 40 pt of width. A single line may shrink to nothing and is then
    // elided.
    return zoomedSize(this, {wrap_ ? 40.0 : 0.0, textSize(text_, style_).height()});
}

int ColoredText::heightForWidth(int width) const {
    // The pixel width is turned into points, the text is measured wrapped in a practically
    // unbounded height, and the result is zoomed back. At zoom 2, 200 px becomes 100 pt. The
    // height is never less than one line.
    const double widthPt = width / chromeZoom(this);
    const QRectF r = QFontMetricsF(style_.font()).boundingRect(QRectF(0, 0, widthPt, 1e6),
                                                               Qt::TextWordWrap | Qt::AlignLeft, text_);
    return zoomedSize(this, {widthPt, std::max(r.height(), textSize(text_, style_).height())}).height();
}

void ColoredText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    p.setFont(style_.font());
    // With no colour function, the text is white.
    p.setPen(color_ ? color_() : QColor(Qt::white));
    if (wrap_) {
        // Wrapped text is top-aligned and never elided.
        p.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text_);
        return;
    }
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(style_.font()).elidedText(text_, Qt::ElideRight, area.width()));
}

// ---- ProgressLine ----

ProgressLine::ProgressLine(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProgressLine::setValue(double value) {
    // NaN becomes 0 and other values are clamped, so 1.3 gives 1 and -0.2 gives 0. The comparison
    // uses the held value, which skips the repaint when clamping changes nothing.
    const double held = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    if (held == value_) return;
    value_ = held;
    update();
}

QSize ProgressLine::sizeHint() const { return zoomedSize(this, {100, barHeightPt}); }
// The minimum width is twice the bar height, 10 pt.
QSize ProgressLine::minimumSizeHint() const { return zoomedSize(this, {barHeightPt * 2, barHeightPt}); }

void ProgressLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    // The 5-pt bar is centred vertically in the widget.
    const QRectF track(area.left(), area.center().y() - barHeightPt / 2, area.width(), barHeightPt);
    p.fillPath(shape(track, std::nullopt), black(0.35));
    innerBorder(p, track, std::nullopt, 0.6, white(0.1));
    // At 0, only the empty track shows.
    if (value_ <= 0) return;
    // The fill is at least as wide as the bar is tall, so a tiny value still shows a nub. Width
    // 200 at 0.01 gives 2 pt, raised to 5 pt.
    const QRectF fill(track.left(), track.top(), std::max(track.height(), track.width() * value_), track.height());
    p.fillPath(shape(fill, std::nullopt), TAVOKitHost::theme().accent);
}

}  // namespace orv
