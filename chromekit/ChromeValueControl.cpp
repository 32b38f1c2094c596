/*
 * Holds the value, range, default and label that the kit's knob and fader share, and routes every
 * user edit through set(). Arrow keys, double-click and the accessibility actions all call set(),
 * which asks the range for the number to write. Only when it writes does it repaint, raise an
 * accessibility value event and emit valueEdited; the owner's setValue only repaints.
 */
#include "chromekit/ChromeValueControl.h"

#include "chromekit/ChromeAccessible.h"

#include <QAccessible>
#include <QKeyEvent>

namespace orv {

ChromeValueControl::ChromeValueControl(double value, ChromeRange range, double defaultValue, QString label,
                                       ChromeFormat format, QWidget* parent)
    : QWidget(parent),
      value_(value),
      range_(range),
      defaultValue_(defaultValue),
      label_(std::move(label)),
      format_(std::move(format)) {
    installChromeAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label_);
}

void ChromeValueControl::setValue(double value) {
    // Bitwise equality: NaN replacing NaN is no change.
    if (value == value_ || (value != value && value_ != value_)) return;
    value_ = value;
    valueDidChange();
}

void ChromeValueControl::setRange(ChromeRange range) {
    if (range == range_) return;
    range_ = range;
    valueDidChange();
}

void ChromeValueControl::setLabel(const QString& label) {
    if (label == label_) return;
    label_ = label;
    setAccessibleName(label_);
    valueDidChange();
}

void ChromeValueControl::setFormat(ChromeFormat format) {
    // A std::function cannot be compared, so every call repaints.
    format_ = std::move(format);
    valueDidChange();
}

QString ChromeValueControl::formattedValue() const { return format_ ? format_(value_) : QString::number(value_); }

bool ChromeValueControl::set(double v) {
    // Nothing comes back when no write is due: pressing Up at the top of the range gives the same
    // clamped number, and no signal follows.
    const std::optional<double> written = range_.write(value_, v);
    if (!written) return false;
    value_ = *written;
    valueDidChange();
    // The value is stored first, so the accessibility event and valueEdited both carry the new
    // number.
    QAccessibleValueChangeEvent event(this, value_);
    QAccessible::updateAccessibility(&event);
    Q_EMIT valueEdited(value_);
    return true;
}

void ChromeValueControl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right: set(value_ + keyStep()); break;
    case Qt::Key_Down:
    case Qt::Key_Left: set(value_ - keyStep()); break;
    // Other keys go to QWidget unaccepted, so shortcuts and focus moves still reach the parent.
    default: QWidget::keyPressEvent(event); return;
    }
    // Accepted even when set() did not write, so an arrow key at the end of the range stays with
    // this control.
    event->accept();
}

void ChromeValueControl::mouseDoubleClickEvent(QMouseEvent* event) {
    set(defaultValue_);
    event->accept();
}

}  // namespace orv
