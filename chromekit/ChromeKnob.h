#pragma once
// ChromeKnob: the kit's rotary control over a 270 degree scale: a spun-metal
// cap with a pointer, a glowing value arc, the upper-case caption and the
// formatted value in an LCD below. Drag 160 points right or up for the whole
// span (Shift: a fifth as fast), double-click for the default, arrow keys
// step span / 50 while focused, accessibility steps span / 20.
// Colours from chromeTheme(). Sizes in points; the widget follows the
// interface zoom (ChromeZoom.h): its hint and painting are in points times
// the factor and pointer travel is measured in points, so a drag turns the
// same amount at every zoom. Main thread only.
#include "chromekit/ChromeKnobGeometry.h"
#include "chromekit/ChromeTheme.h"
#include "chromekit/ChromeValueControl.h"

#include <optional>

namespace orv {

class ChromeKnob : public ChromeValueControl {
    Q_OBJECT
public:
    ChromeKnob(double value, ChromeRange range, double defaultValue, double size, const QString& label, bool bipolar,
               ChromeFormat format, QWidget* parent = nullptr);

    double knobSize() const { return size_; }
    bool bipolar() const { return bipolar_; }
    ChromeKnobGeometry geometry() const { return {range(), bipolar_}; }
    // Where the knob square, caption and readout lie in the widget, in points.
    ChromeKnobGeometry::Layout layout() const;
    QString caption() const { return label().toUpper(); }

    double keyStep() const override { return geometry().keyStep(); }
    double accessibilityStep() const override { return geometry().accessibilityStep(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QFont captionFont();
    static QFont readoutFont();
    // The knob square alone: track, value arc with its glow, cap, inner cap,
    // gloss and pointer (the focus ring is ChromeFocus's, round the square).
    static void paintKnob(QPainter& p, const QRectF& square, const ChromeKnobGeometry& geometry, double value,
                          const ChromeTheme& theme);
    // The whole knob: the square, the caption and the readout capsule.
    static void paint(QPainter& p, const ChromeKnobGeometry::Layout& layout, const ChromeKnobGeometry& geometry,
                      double value, const QString& caption, const QString& readout, const ChromeTheme& theme);

protected:
    void valueDidChange() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double size_;
    bool bipolar_;
    std::optional<QPointF> pressAt_;      // where the pointer went down on the knob, in points
    std::optional<double> dragStart_;     // the value when the current drag began
    QSize hint_;                          // the size hint last announced
};

}  // namespace orv
