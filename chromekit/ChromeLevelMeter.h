#pragma once
// ChromeLevelMeter: the kit's stereo LED meter: two ladders of segments, left
// then right, lit from the bottom up to the given levels: the accent colour
// low, yellow in the upper middle, red at the top. The owner sets levels
// (0 silent ... 1 full scale, not clamped) as often as it likes; the meter
// keeps nothing between paints and has no peak hold. 19 points wide; the
// widget keeps 2 points each side for the segments' glow.
// Colours from chromeTheme(). Follows the interface zoom (ChromeZoom.h):
// hinted and painted in points times the factor. Main thread only.
#include "chromekit/ChromeMeterGeometry.h"
#include "chromekit/ChromeTheme.h"

#include <QWidget>

namespace orv {

class ChromeLevelMeter : public QWidget {
    Q_OBJECT
public:
    ChromeLevelMeter(float left, float right, int segments, QWidget* parent = nullptr);

    float left() const { return left_; }
    float right() const { return right_; }
    int segments() const { return segments_; }
    void setLevels(float left, float right);
    void setSegments(int segments);

    static constexpr int glowMargin = 2;  // points
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Both ladders, centred across `rect` and as tall as it.
    static void paint(QPainter& p, const QRectF& rect, float left, float right, int segments, const ChromeTheme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float left_;
    float right_;
    int segments_;
};

}  // namespace orv
