/*
 * Gives the kit's controls accessibility interfaces through one factory that Qt consults for each
 * object. The knob and fader report their label, formatted value, bounds and step, and take
 * increase and decrease actions. The scrubber reports a position from 0 to 1. Icon buttons and
 * segments press on request and report pressed, on/off or selected state. The meter, spectrum,
 * swatch and LCD report only their accessible name and hide their parts.
 * installChromeAccessibility registers the factory once, and the button constructors call it; any
 * other object gets null here and is left to Qt's other factories.
 */
#include "chromekit/ChromeAccessible.h"

#include "chromekit/ChromeButton.h"
#include "chromekit/ChromeFader.h"
#include "chromekit/ChromeKnob.h"
#include "chromekit/ChromeLevelMeter.h"
#include "chromekit/ChromePanel.h"
#include "chromekit/ChromeScrubber.h"
#include "chromekit/ChromeSegmented.h"
#include "chromekit/ChromeSpectrumView.h"
#include "chromekit/ChromeSwatch.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace orv {

namespace {

// One adjustable element: a value, its bounds and step, and the increment and
// decrement actions.
class AdjustableAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    using QAccessibleWidget::QAccessibleWidget;
    // Each subclass forwards these to its control's own accessibility step, and doAction calls
    // them for the increase and decrease actions.
    virtual void increment() = 0;
    virtual void decrement() = 0;

    // The value interface is handed out from this same object through a static_cast, so the
    // pointer is adjusted for the second base; every other interface type goes to the widget base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // The two adjust actions are listed ahead of whatever the base widget offers.
    QStringList actionNames() const override {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    // Unknown names pass to the base, so its own actions keep working.
    void doAction(const QString& name) override {
        if (name == increaseAction()) increment();
        else if (name == decreaseAction()) decrement();
        else QAccessibleWidget::doAction(name);
    }
};

// Knob and fader.
class ValueControlAccessible : public AdjustableAccessible {
public:
    ValueControlAccessible(ChromeValueControl* control, QAccessible::Role role) : AdjustableAccessible(control, role) {}
    // The static_cast holds only because the factory builds this class just for knobs and faders.
    ChromeValueControl* control() const { return static_cast<ChromeValueControl*>(widget()); }

    // The value is the control's formatted text, not the raw double, so a screen reader hears what
    // the control displays.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return control()->label();
        if (t == QAccessible::Value) return control()->formattedValue();
        if (t == QAccessible::Help) return control()->toolTip();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return control()->value(); }
    void setCurrentValue(const QVariant& value) override { control()->set(value.toDouble()); }
    QVariant maximumValue() const override { return control()->range().upper; }
    QVariant minimumValue() const override { return control()->range().lower; }
    QVariant minimumStepSize() const override { return control()->accessibilityStep(); }
    void increment() override { control()->accessibilityIncrement(); }
    void decrement() override { control()->accessibilityDecrement(); }
};

class ScrubberAccessible : public AdjustableAccessible {
public:
    explicit ScrubberAccessible(ChromeScrubber* scrubber) : AdjustableAccessible(scrubber, QAccessible::Slider) {}
    ChromeScrubber* scrubber() const { return static_cast<ChromeScrubber*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return QStringLiteral("Position");
        if (t == QAccessible::Value) return scrubber()->accessibleValue();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return scrubber()->position(); }
    void setCurrentValue(const QVariant&) override {}  // only the increment and decrement adjust
    // The position is a fraction, so the bounds are fixed at 0 and 1.
    QVariant maximumValue() const override { return 1.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return ChromeScrubberGeometry::accessibilityStep; }
    void increment() override { scrubber()->accessibilityIncrement(); }
    void decrement() override { scrubber()->accessibilityDecrement(); }
};

// A button: pressing clicks it.
class PressableAccessible : public QAccessibleWidget {
public:
    explicit PressableAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override {
        // click() goes through the full press and release, so the clicked signal fires just as it
        // does for a mouse press.
        if (name == pressAction()) static_cast<QAbstractButton*>(widget())->click();
        else QAccessibleWidget::doAction(name);
    }
};

class IconButtonAccessible : public PressableAccessible {
public:
    explicit IconButtonAccessible(ChromeIconButton* button) : PressableAccessible(button) {}
    ChromeIconButton* button() const { return static_cast<ChromeIconButton*>(widget()); }

    QString text(QAccessible::Text t) const override {
        // The help text serves as the name, matching the accessible name that the button's
        // constructor and setHelp set.
        if (t == QAccessible::Name) return button()->help();
        if (t == QAccessible::Value) return button()->accessibleValue();
        return QAccessibleWidget::text(t);
    }
    // Pressed follows isDown. Checkable and checked are set only when isOn holds a value, so a
    // button without on/off state reads as a plain button.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = button()->isDown();
        if (button()->isOn()) {
            s.checkable = true;
            s.checked = *button()->isOn();
        }
        return s;
    }
};

class SegmentAccessible : public PressableAccessible {
public:
    explicit SegmentAccessible(ChromeSegment* segment) : PressableAccessible(segment) {}
    ChromeSegment* segment() const { return static_cast<ChromeSegment*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return segment()->text();
        return QAccessibleWidget::text(t);
    }
    // Both selected and checked come from isSelected, so tools that read either flag agree.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = segment()->isSelected();
        s.checked = segment()->isSelected();
        return s;
    }
};

// A labelled element that reports no value.
class LabelledAccessible : public QAccessibleWidget {
public:
    LabelledAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}
    QString text(QAccessible::Text t) const override {
        // The name comes from the widget's accessibleName, which each of these widgets sets for
        // itself; the empty Value keeps them from announcing any number.
        if (t == QAccessible::Name) return widget()->accessibleName();
        if (t == QAccessible::Value) return {};
        return QAccessibleWidget::text(t);
    }
    // The parts of the element are hidden from accessibility.
    int childCount() const override { return 0; }
    // With a child count of 0, no index is valid, so every child request yields null.
    QAccessibleInterface* child(int) const override { return nullptr; }
};

// The first qobject_cast that succeeds picks the interface. Because qobject_cast also matches
// subclasses, an object whose type derives from one tested earlier gets the earlier interface.
QAccessibleInterface* factory(const QString&, QObject* object) {
    if (auto* knob = qobject_cast<ChromeKnob*>(object)) return new ValueControlAccessible(knob, QAccessible::Dial);
    if (auto* fader = qobject_cast<ChromeFader*>(object)) return new ValueControlAccessible(fader, QAccessible::Slider);
    if (auto* scrubber = qobject_cast<ChromeScrubber*>(object)) return new ScrubberAccessible(scrubber);
    if (auto* button = qobject_cast<ChromeIconButton*>(object)) return new IconButtonAccessible(button);
    if (auto* segment = qobject_cast<ChromeSegment*>(object)) return new SegmentAccessible(segment);
    // Each sets its own accessible name ("Output level", "Spectrum analyzer", the theme's name, the text).
    if (auto* meter = qobject_cast<ChromeLevelMeter*>(object)) return new LabelledAccessible(meter, QAccessible::Indicator);
    if (auto* spectrum = qobject_cast<ChromeSpectrumView*>(object)) return new LabelledAccessible(spectrum, QAccessible::Chart);
    if (auto* swatch = qobject_cast<ChromeSwatch*>(object)) return new LabelledAccessible(swatch, QAccessible::Graphic);
    if (auto* lcd = qobject_cast<ChromeLCD*>(object)) return new LabelledAccessible(lcd, QAccessible::StaticText);
    return nullptr;
}

}  // namespace

void installChromeAccessibility() {
    // A function-local static is initialized once, so the factory is registered only on the first
    // call, however many controls are made.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

}  // namespace orv
