#pragma once
// ChromeSpectrumView: the kit's spectrum-analyser display. One bar (or
// point) per band in one of five styles, peak-hold markers in the
// "Bars + Peaks" style, and a beat that glows behind the bars and swells
// every level by up to 12 %. Passive: the owner sets fresh levels, peaks and
// beat and the view repaints; it takes no input. Colours from chromeTheme().
// Follows the interface zoom (ChromeZoom.h): drawn in points times the factor.
// Main thread only.
#include "chromekit/ChromeSpectrumGeometry.h"
#include "chromekit/ChromeTheme.h"

#include <QWidget>

#include <vector>

namespace orv {

class ChromeSpectrumView : public QWidget {
    Q_OBJECT
public:
    ChromeSpectrumView(std::vector<float> levels, std::vector<float> peaks, float beat, ChromeSpectrumStyle style,
                       QWidget* parent = nullptr);

    const std::vector<float>& levels() const { return levels_; }
    const std::vector<float>& peaks() const { return peaks_; }
    float beat() const { return beat_; }
    ChromeSpectrumStyle style() const { return style_; }
    // One update of everything the owner feeds, then one repaint.
    void setData(std::vector<float> levels, std::vector<float> peaks, float beat);
    void setStyle(ChromeSpectrumStyle style);

    QSize sizeHint() const override;

    static void paint(QPainter& p, const QRectF& rect, const std::vector<float>& levels, const std::vector<float>& peaks,
                      float beat, ChromeSpectrumStyle style, const ChromeTheme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<float> levels_;
    std::vector<float> peaks_;
    float beat_;
    ChromeSpectrumStyle style_;
};

}  // namespace orv
