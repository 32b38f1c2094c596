#pragma once
// The common part of the kit's continuous controls (ChromeKnob, ChromeFader).
// The owner keeps the number: it sets it with setValue (no signal) and hears
// every write the control makes through valueEdited. The control writes only
// through set(): clamp into the range, write only when the clamped number
// differs. Double-click restores the default; arrow keys and the
// accessibility increment and decrement step by fixed fractions of the span.
// Main thread only.
#include "chromekit/ChromeRange.h"

#include <QWidget>

#include <functional>

namespace orv {

// Formats a value for the readout, the tool-tip and accessibility.
using ChromeFormat = std::function<QString(double)>;

class ChromeValueControl : public QWidget {
    Q_OBJECT
public:
    // The owner's number, shown as given (texts unclamped, drawing clamped).
    double value() const { return value_; }
    // The owner's write: repaints, emits nothing.
    void setValue(double value);
    ChromeRange range() const { return range_; }
    void setRange(ChromeRange range);
    double defaultValue() const { return defaultValue_; }
    void setDefaultValue(double value) { defaultValue_ = value; }
    QString label() const { return label_; }
    void setLabel(const QString& label);
    void setFormat(ChromeFormat format);
    // format(value()), or the number when there is no formatter.
    QString formattedValue() const;

    // The only way the control writes: clamps v into the range and, when that
    // differs from value(), stores it and emits valueEdited. Returns whether it wrote.
    bool set(double v);
    // set(value() + step) and set(value() - step) for the accessibility actions.
    void accessibilityIncrement() { set(value_ + accessibilityStep()); }
    void accessibilityDecrement() { set(value_ - accessibilityStep()); }
    virtual double keyStep() const = 0;
    virtual double accessibilityStep() const = 0;

Q_SIGNALS:
    void valueEdited(double value);

protected:
    ChromeValueControl(double value, ChromeRange range, double defaultValue, QString label, ChromeFormat format,
                       QWidget* parent);
    // Called after the value, range, label or format changed.
    virtual void valueDidChange() { update(); }
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    double value_;
    ChromeRange range_;
    double defaultValue_;
    QString label_;
    ChromeFormat format_;
};

}  // namespace orv
