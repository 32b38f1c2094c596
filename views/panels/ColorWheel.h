#pragma once
// WheelControl: one colour wheel of the colour controls (lift, gamma or
// gain): its title, the 128 pt wheel (hue ring, grey wash, rim, puck), the
// brightness slider and the "x y ☼" readout. It edits a ColorWheel only
// through its binding: a press or drag on the circle writes the position
// under the pointer, a double-click recentres it, the slider writes the
// brightness; each write hands over a whole ColorWheel. The owner calls
// refresh() after the bound value changed elsewhere. Lengths in points.
// Main thread only.
#include <QWidget>

#include "views/panels/ColorWheelGeometry.h"
#include "widgets/Binding.h"

namespace orv {

class TASlider;
class ThemedLabel;

// The wheel itself: a square that takes the pointer only on its circle.
class WheelDisc : public QWidget {
    Q_OBJECT
public:
    explicit WheelDisc(Binding<ColorWheel> wheel, QWidget* parent = nullptr);
    void setBinding(Binding<ColorWheel> wheel);
    WheelGeometry geometry() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The layers for a wheel of diameter `side` at the top left of the painter.
    static void paint(QPainter& p, double side, const ColorWheel& wheel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void moveTo(QPointF points);
    Binding<ColorWheel> wheel_;
    bool dragging_ = false;
};

class WheelControl : public QWidget {
    Q_OBJECT
public:
    WheelControl(const QString& title, Binding<ColorWheel> wheel, QWidget* parent = nullptr);

    static inline const QString sliderHelp =
        QStringLiteral("Brightness of this range (double-click the wheel to reset its color)");

    // Shows the bound value again.
    void refresh();
    void setBinding(Binding<ColorWheel> wheel);

    WheelDisc* disc() const { return disc_; }
    TASlider* slider() const { return slider_; }
    ThemedLabel* readout() const { return readout_; }

private:
    Binding<ColorWheel> wheel_;
    WheelDisc* disc_ = nullptr;
    TASlider* slider_ = nullptr;
    ThemedLabel* readout_ = nullptr;
};

}  // namespace orv
