#pragma once
// ChromeSwatch: a circular preview of a chrome theme (spun-metal rim,
// coloured cap, gloss and accent dot) with an optional selection ring, for
// theme pickers. It draws the theme it is given and reads no environment.
// The widget leaves room around the swatch for the ring and the shadow.
// Follows the interface zoom (ChromeZoom.h): hinted and painted in points
// times the factor. Main thread only.
#include "chromekit/ChromeSwatchGeometry.h"
#include "chromekit/ChromeTheme.h"

#include <QWidget>

namespace orv {

class ChromeSwatch : public QWidget {
    Q_OBJECT
public:
    ChromeSwatch(const ChromeTheme& theme, bool selected, double size, QWidget* parent = nullptr);

    const ChromeTheme& theme() const { return theme_; }
    void setTheme(const ChromeTheme& theme);
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    double swatchSize() const { return size_; }

    // Room on each side for the ring (4 + 1.5) and the shadow, in points.
    static constexpr int margin = 8;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The swatch whose s x s square starts at `topLeft`.
    static void paint(QPainter& p, QPointF topLeft, double size, const ChromeTheme& theme, bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChromeTheme theme_;
    bool selected_;
    double size_;
};

}  // namespace orv
