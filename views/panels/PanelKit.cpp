/*
 * Builds the shared panel pieces: a painted checkbox whose size and drawing are worked in points
 * and scaled by the widget's chrome zoom, a hook that keeps a container's chrome theme in step
 * with the stored application theme, point-spaced box layouts, and a knob wired to a double
 * binding. The checkbox reads the theme at every paint, so a theme change shows at its next
 * repaint. The layout helpers pass their spacing and margins to followLayoutPoints, and pointsBox
 * is built on pointsLayout.
 */
#include "views/panels/PanelKit.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeKnob.h"
#include "chromekit/ChromeZoom.h"
#include "widgets/TAVOSettings.h"
#include "widgets/TAVOKitHost.h"

namespace orv {

using namespace tapaint;

namespace PanelColors {
QColor red() { return QColor(255, 69, 58); }
QColor orange() { return QColor(255, 159, 10); }
QColor yellow() { return QColor(255, 214, 10); }
}  // namespace PanelColors

PanelCheckBox::PanelCheckBox(const QString& title, TextStyle style, const QString& help, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setText(title);
    // Checkable, so QAbstractButton flips the state on a click and emits clicked(checked); the
    // Fixed policy keeps the widget at its size hint.
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // An empty help string leaves the widget with no tooltip.
    if (!help.isEmpty()) setToolTip(plainToolTip(help));
    setAccessibleName(title);
    // The ring follows the box; Space and Return toggle, as a click does.
    ChromeFocus::attach(this, FocusKey::press, checkBoxOutline, TAVOKitHost::accent);
}

QSize PanelCheckBox::sizeHint() const {
    // Box, gap and label sit side by side, and the height is the taller of the box and the label.
    // For example, a 60 × 15 pt label gives (boxPt + 5 + 60, max(boxPt, 15)) before zooming.
    const QSizeF label = textSize(text(), style_);
    return zoomedSize(this, {boxPt + gapPt + label.width(), std::max(boxPt, label.height())});
}

void PanelCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = paintInPoints(p, this);
    const TAKitTheme theme = TAVOKitHost::theme();
    // While the button is held down, the whole drawing is dimmed, box and label alike.
    if (isDown()) p.setOpacity(0.75);

    const QRectF box = checkBoxRect(r);
    if (isChecked()) {
        p.fillPath(shape(box, checkBoxRadiusPt), theme.accent);
        innerBorder(p, box, checkBoxRadiusPt, 1, white(0.25));
        QPainterPath tick;
        // The tick's points are offsets from the box's edges, so the mark follows the box rect.
        tick.moveTo(box.left() + 3.5, box.center().y() + 0.2);
        tick.lineTo(box.left() + 6, box.bottom() - 3.8);
        tick.lineTo(box.right() - 3.2, box.top() + 3.6);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    } else {
        p.fillPath(shape(box, checkBoxRadiusPt), black(0.3));
        innerBorder(p, box, checkBoxRadiusPt, 1, white(0.3));
    }

    p.setFont(style_.font());
    p.setPen(theme.text);
    // The label starts one gap right of the box and takes the rest of the width, centred
    // vertically like the box.
    const QRectF label(box.right() + gapPt, r.top(), r.width() - boxPt - gapPt, r.height());
    p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void followApplicationChromeTheme(QWidget* container) {
    // Applied once here, because the signal below fires only on later changes.
    setChromeTheme(container, OV::chrome());
    // The container is the connection context, so the lambda goes when the container is destroyed;
    // keys other than the theme key are ignored.
    QObject::connect(&TAVOSettings::shared(), &TAVOSettings::changed, container, [container](const QString& key) {
        if (key == TAVOSettings::themeKey) setChromeTheme(container, OV::chrome());
    });
}

QBoxLayout* pointsLayout(QWidget* owner, Qt::Orientation direction, double spacingPt, QMarginsF marginsPt) {
    QBoxLayout* layout = direction == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(owner))
                                                      : static_cast<QBoxLayout*>(new QVBoxLayout(owner));
    followLayoutPoints(owner, layout, spacingPt, marginsPt);
    return layout;
}

}  // namespace orv

namespace orv {

QWidget* pointsBox(QWidget* parent, Qt::Orientation direction, double spacingPt, QBoxLayout** layout) {
    auto* box = new QWidget(parent);
    *layout = pointsLayout(box, direction, spacingPt);
    return box;
}

ChromeKnob* boundKnob(const Binding<double>& value, ChromeRange range, double defaultValue, double sizePt,
                      const QString& label, bool bipolar, ChromeFormat format, QWidget* parent) {
    // The knob starts from the binding's current value; this function never pushes later changes
    // of the binding back into the knob.
    auto* knob = new ChromeKnob(value.get(), range, defaultValue, sizePt, label, bipolar, std::move(format), parent);
    // The lambda holds its own copy of the binding, and the knob is the context, so writes stop
    // when the knob is destroyed.
    QObject::connect(knob, &ChromeKnob::valueEdited, knob, [value](double v) { value.set(v); });
    return knob;
}

}  // namespace orv
