#pragma once
// ChromeFader: the kit's mixing-desk slider, vertical or horizontal: a dark
// slot with eleven marks, a glowing fill from the zero point to the value,
// and a metal cap whose centre follows the pointer (absolute mapping, no fine
// mode). Double-click for the default; arrow keys step span / 48 while
// focused; accessibility steps span / 24. No caption or readout: the label
// and formatted value serve the tool-tip and accessibility. Fills the space
// it is given. Colours from chromeTheme(). Follows the interface zoom
// (ChromeZoom.h): its geometry is the widget's size in points and pointer
// positions are mapped to points. Main thread only.
#include "chromekit/ChromeFaderGeometry.h"
#include "chromekit/ChromeTheme.h"
#include "chromekit/ChromeValueControl.h"

namespace orv {

class ChromeFader : public ChromeValueControl {
    Q_OBJECT
public:
    ChromeFader(double value, ChromeRange range, double defaultValue, bool vertical, bool bipolar,
                const QString& label, double capLength, ChromeFormat format, QWidget* parent = nullptr);

    bool vertical() const { return vertical_; }
    bool bipolar() const { return bipolar_; }
    double capLength() const { return capLength_; }
    // The fader's maths for its size in points.
    ChromeFaderGeometry geometry() const;

    double keyStep() const override { return geometry().keyStep(); }
    double accessibilityStep() const override { return geometry().accessibilityStep(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Marks, slot, fill with its glow, and the cap, for a fader filling `rect`.
    static void paint(QPainter& p, const QRectF& rect, const ChromeFaderGeometry& geometry, double value,
                      const ChromeTheme& theme);

protected:
    void valueDidChange() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool vertical_;
    bool bipolar_;
    double capLength_;
};

}  // namespace orv
