#pragma once
// The chrome spectrum view's maths, without a widget: its five styles, the
// beat's glow and swell, bar geometry, LED blocks and the line's points for a
// canvas of w x h points (y grows downwards). Levels are 32-bit floats as
// the view receives them. Plain value; any thread.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

namespace orv {

enum class ChromeSpectrumStyle { bars, mirror, peaks, led, line };

namespace ChromeSpectrumStyles {
// In declaration order.
const std::array<ChromeSpectrumStyle, 5>& all();
// The raw value: "bars", "mirror", "peaks", "led", "line".
QString id(ChromeSpectrumStyle style);
// "Bars", "Mirror", "Bars + Peaks", "LED Blocks", "Wave Line".
QString title(ChromeSpectrumStyle style);
// Exactly the five raw values; anything else yields nothing.
std::optional<ChromeSpectrumStyle> fromId(const QString& id);
}  // namespace ChromeSpectrumStyles

struct ChromeSpectrumGeometry {
    static constexpr int ledSegments = 16;
    enum class LedColor { accent, yellow, red };

    QSizeF size;
    int bands = 0;

    // The beat limited to 0...1 (NaN gives 0).
    static float beatStrength(float beat);
    // Whether the beat glow is drawn: strength above 0.02.
    static bool glows(float beat) { return beatStrength(beat) > 0.02F; }
    // min((1 + 0.12 b) x level, 1), b the beat strength. Levels below 0 or
    // NaN draw as 0.
    static float level(float level, float beat);
    // Peaks are limited to 1 and are not swollen by the beat.
    static float peak(float peak);
    // Lit LED blocks of a swollen level: v x 16 truncated, 0...16.
    static int ledLit(float swollenLevel);
    // Block k (0 at the bottom): red above 0.82, yellow above 0.62, else accent.
    static LedColor ledColor(int k);

    // 3 points between bars up to 48 bands, else 1.5.
    double gap() const;
    // max((w - gap x (n - 1)) / n, 1).
    double barWidth() const;
    double barX(int i) const;
    // Centre and end radius of the beat's radial glow.
    QPointF glowCentre(ChromeSpectrumStyle style) const;
    double glowRadius() const;
    // bars and peaks: the bar, 0.97 v h tall (at least 1), standing on the bottom.
    QRectF barRect(int i, float swollen) const;
    double barCornerRadius() const;
    // The white highlight stripe on a bar.
    QRectF highlightRect(int i, float swollen) const;
    // The peak marker, 3 points high, its top 3 points above 0.97 p h.
    QRectF peakRect(int i, float peak) const;
    // mirror: around the centre line, 0.96 v (h / 2) each way (at least 1 tall).
    QRectF mirrorRect(int i, float swollen) const;
    // led: block k of band i, with a 1-point gap above and below.
    QRectF ledRect(int i, int k) const;
    // line: point i at (w / n x (i + 0.5), h - 0.95 v h).
    QPointF linePoint(int i, float swollen) const;
};

}  // namespace orv
