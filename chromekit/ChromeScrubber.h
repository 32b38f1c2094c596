#pragma once
// ChromeScrubber: the kit's horizontal position bar: a slim track, a
// glowing played part up to a metal playhead cap, optional A and B marks and
// the region between them. The owner keeps the position (0...1) and hears
// every change through scrubbed(position, finished): finished is false while
// a drag is under way and true when it ends and for accessibility steps.
// While dragging the bar shows the drag's position. Exactly 22 points high.
// Colours from chromeTheme(). Follows the interface zoom (ChromeZoom.h):
// its height is 22 points times the factor and pointer positions are mapped
// to points. Main thread only.
#include "chromekit/ChromeScrubberGeometry.h"
#include "chromekit/ChromeTheme.h"

#include <QWidget>

#include <optional>

namespace orv {

class ChromeScrubber : public QWidget {
    Q_OBJECT
public:
    ChromeScrubber(double position, std::optional<double> markA = std::nullopt,
                   std::optional<double> markB = std::nullopt, QWidget* parent = nullptr);

    double position() const { return position_; }
    void setPosition(double position);
    std::optional<double> markA() const { return markA_; }
    std::optional<double> markB() const { return markB_; }
    void setMarks(std::optional<double> markA, std::optional<double> markB);
    // The drag's position while one is under way.
    std::optional<double> dragging() const { return dragging_; }
    // The bar's maths for its width in points.
    ChromeScrubberGeometry geometry() const;

    // "N percent" of position().
    QString accessibleValue() const { return ChromeScrubberGeometry::accessibleValue(position_); }
    void accessibilityIncrement();
    void accessibilityDecrement();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static void paint(QPainter& p, const QRectF& rect, double shownPosition, std::optional<double> markA,
                      std::optional<double> markB, const ChromeTheme& theme);

Q_SIGNALS:
    void scrubbed(double position, bool finished);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void drag(double x);
    double position_;
    std::optional<double> markA_;
    std::optional<double> markB_;
    std::optional<double> dragging_;
    bool pressed_ = false;
};

}  // namespace orv
