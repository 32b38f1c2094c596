/*
 * The widget keeps the latest levels, peaks, beat and style and repaints when they change. All
 * drawing goes through the static paint, which builds a ChromeSpectrumGeometry for the rectangle
 * and band count, then draws the beat glow and the chosen style's shapes. The number of levels
 * sets the band count; peaks are read only in the peaks style and only for the bands they cover.
 * Each level passes through ChromeSpectrumGeometry::level, so the beat swells it and NaN or
 * negative values draw as silence.
 */
#include "chromekit/ChromeSpectrumView.h"

#include "chromekit/ChromeAccessible.h"
#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromePaint.h"
#include "chromekit/ChromeZoom.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace orv {

namespace cp = chromepaint;

ChromeSpectrumView::ChromeSpectrumView(std::vector<float> levels, std::vector<float> peaks, float beat,
                                       ChromeSpectrumStyle style, QWidget* parent)
    : QWidget(parent), levels_(std::move(levels)), peaks_(std::move(peaks)), beat_(beat), style_(style) {
    installChromeAccessibility();
    setAccessibleName(QStringLiteral("Spectrum analyzer"));
    // Not opaque: the glow and bars are drawn without filling a background, so whatever lies
    // behind shows through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// There is no equality check, so every call repaints.
void ChromeSpectrumView::setData(std::vector<float> levels, std::vector<float> peaks, float beat) {
    levels_ = std::move(levels);
    peaks_ = std::move(peaks);
    beat_ = beat;
    update();
}

QSize ChromeSpectrumView::sizeHint() const { return zoomedSize(this, {320, 120}); }

void ChromeSpectrumView::setStyle(ChromeSpectrumStyle style) {
    if (style == style_) return;
    style_ = style;
    update();
}

void ChromeSpectrumView::paint(QPainter& p, const QRectF& rect, const std::vector<float>& levels,
                               const std::vector<float>& peaks, float beat, ChromeSpectrumStyle style,
                               const ChromeTheme& theme) {
    // Capping the count keeps the cast to int in range.
    const int n = static_cast<int>(std::min<std::size_t>(levels.size(), 100000));
    // With no levels or an empty rectangle nothing is drawn, not even the glow.
    if (n == 0 || rect.isEmpty()) return;
    ChromeSpectrumGeometry g;
    g.size = rect.size();
    g.bands = n;
    const double w = rect.width(), h = rect.height();
    const float b = ChromeSpectrumGeometry::beatStrength(beat);
    const RGB accentRGB = theme.accent();
    const QColor accent = accentRGB.color();
    const QColor top = accentRGB.lighter(0.55).color();
    const QColor bottom = accentRGB.darker(0.35).color();

    p.save();
    // Translating to the top-left lets the geometry work from (0, 0); restore undoes it at the
    // end.
    p.translate(rect.topLeft());
    p.setPen(Qt::NoPen);

    // The glow is drawn only above strength 0.02; its centre alpha is 0.28 b, fading to 0 at the
    // radius.
    if (ChromeSpectrumGeometry::glows(beat)) {
        QRadialGradient glow(g.glowCentre(style), g.glowRadius());
        glow.setColorAt(0, accentRGB.color(0.28 * b));
        glow.setColorAt(1, accentRGB.color(0));
        p.fillRect(QRectF(0, 0, w, h), glow);
    }

    // The index is always below n, and n is at most levels.size().
    const auto level = [&](int i) { return ChromeSpectrumGeometry::level(levels[static_cast<std::size_t>(i)], beat); };

    switch (style) {
    case ChromeSpectrumStyle::bars:
    case ChromeSpectrumStyle::peaks: {
        // The ramp belongs to the canvas: a colour marks a height, not a fraction of a bar.
        QLinearGradient ramp(0, h, 0, 0);
        // The ramp runs from the darker colour at the bottom, through the accent at 55 %, to the
        // lighter top.
        ramp.setColorAt(0, bottom);
        ramp.setColorAt(0.55, accent);
        ramp.setColorAt(1, top);
        const double r = g.barCornerRadius();
        const QColor highlight = QColor::fromRgbF(1, 1, 1, 0.18F);
        const QColor peakColor = theme.lcdText().color();
        for (int i = 0; i < n; ++i) {
            const float v = level(i);
            p.fillPath(cp::continuousRoundedRect(g.barRect(i, v), r), ramp);
            p.fillRect(g.highlightRect(i, v), highlight);
            // Bands beyond the end of peaks get no marker.
            if (style == ChromeSpectrumStyle::peaks && i < static_cast<int>(peaks.size()))
                p.fillPath(cp::continuousRoundedRect(g.peakRect(i, ChromeSpectrumGeometry::peak(peaks[static_cast<std::size_t>(i)])), 1.5),
                           peakColor);
        }
        break;
    }
    case ChromeSpectrumStyle::mirror: {
        const double r = g.barCornerRadius();
        for (int i = 0; i < n; ++i) {
            const QRectF bar = g.mirrorRect(i, level(i));
            // Each bar gets its own ramp, light at both ends and darkest at its middle, so the
            // colours mirror about the centre line.
            QLinearGradient ramp(0, bar.top(), 0, bar.bottom());
            ramp.setColorAt(0, top);
            ramp.setColorAt(0.25, accent);
            ramp.setColorAt(0.5, bottom);
            ramp.setColorAt(0.75, accent);
            ramp.setColorAt(1, top);
            p.fillPath(cp::continuousRoundedRect(bar, r), ramp);
        }
        break;
    }
    case ChromeSpectrumStyle::led: {
        const bool light = theme.isLight();
        const QColor red = standardRed(light), yellow = standardYellow(light);
        const QColor unlit = QColor::fromRgbF(1, 1, 1, 0.05F);
        for (int i = 0; i < n; ++i) {
            // All 16 blocks are drawn for every band; unlit ones are 5 % white, so each column's
            // full frame always shows.
            const int lit = ChromeSpectrumGeometry::ledLit(level(i));
            for (int k = 0; k < ChromeSpectrumGeometry::ledSegments; ++k) {
                QColor color = unlit;
                if (k < lit) {
                    switch (ChromeSpectrumGeometry::ledColor(k)) {
                    case ChromeSpectrumGeometry::LedColor::red: color = red; break;
                    case ChromeSpectrumGeometry::LedColor::yellow: color = yellow; break;
                    case ChromeSpectrumGeometry::LedColor::accent: color = accent; break;
                    }
                }
                p.fillPath(cp::continuousRoundedRect(g.ledRect(i, k), 1.5), color);
            }
        }
        break;
    }
    case ChromeSpectrumStyle::line: {
        // The area starts at the bottom left, runs through every point and closes along the bottom
        // edge, so it fills under the curve. The line path is kept apart so it can be stroked
        // without the bottom edges.
        QPainterPath area(QPointF(0, h));
        QPainterPath line;
        for (int i = 0; i < n; ++i) {
            const QPointF point = g.linePoint(i, level(i));
            area.lineTo(point);
            if (i == 0) line.moveTo(point);
            else line.lineTo(point);
        }
        area.lineTo(w, h);
        area.closeSubpath();
        QLinearGradient fill(0, 0, 0, h);
        // The fill fades from 0.65 alpha at the top to 0.05 at the bottom.
        fill.setColorAt(0, accentRGB.color(0.65));
        fill.setColorAt(1, accentRGB.color(0.05));
        p.fillPath(area, fill);
        const QPen pen(theme.lcdText().color(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // An accent-coloured shadow, cast from a black copy of the stroke, is laid under the line
        // before the line is stroked. The bounds grow by 2 points to cover the 2-point pen.
        cp::paintShadow(p, line.boundingRect().adjusted(-2, -2, 2, 2), 5, accent, {},
                        [&](QPainter& l) { l.strokePath(line, QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)); });
        p.strokePath(line, pen);
        break;
    }
    }
    p.restore();
}

void ChromeSpectrumView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, paintInPoints(p, this), levels_, peaks_, beat_, style_, chromeTheme(this));
}

}  // namespace orv
