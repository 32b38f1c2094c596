/*
 * Implements the spectrum maths: style ids and titles come from switches over the enum, and the
 * per-band rectangles and points are derived from size and bands. Nothing is cached, so every call
 * recomputes the gap and the bar width from the current size and band count. Sizes that are NaN,
 * infinite or negative are read as 0 through the width and height helpers. The rectangle functions
 * take levels as given; the view passes them through level() or peak() first.
 */
#include "chromekit/ChromeSpectrumGeometry.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace ChromeSpectrumStyles {

// The array is built once, on first call, and the same one is returned every time after.
const std::array<ChromeSpectrumStyle, 5>& all() {
    static const std::array<ChromeSpectrumStyle, 5> styles{ChromeSpectrumStyle::bars, ChromeSpectrumStyle::mirror,
                                                            ChromeSpectrumStyle::peaks, ChromeSpectrumStyle::led,
                                                            ChromeSpectrumStyle::line};
    return styles;
}

QString id(ChromeSpectrumStyle style) {
    switch (style) {
    case ChromeSpectrumStyle::bars: return QStringLiteral("bars");
    case ChromeSpectrumStyle::mirror: return QStringLiteral("mirror");
    case ChromeSpectrumStyle::peaks: return QStringLiteral("peaks");
    case ChromeSpectrumStyle::led: return QStringLiteral("led");
    case ChromeSpectrumStyle::line: return QStringLiteral("line");
    }
    // Reached only for a value outside the five enumerators, such as a cast integer; it yields an
    // empty string.
    return {};
}

QString title(ChromeSpectrumStyle style) {
    switch (style) {
    case ChromeSpectrumStyle::bars: return QStringLiteral("Bars");
    case ChromeSpectrumStyle::mirror: return QStringLiteral("Mirror");
    case ChromeSpectrumStyle::peaks: return QStringLiteral("Bars + Peaks");
    case ChromeSpectrumStyle::led: return QStringLiteral("LED Blocks");
    case ChromeSpectrumStyle::line: return QStringLiteral("Wave Line");
    }
    return {};
}

std::optional<ChromeSpectrumStyle> fromId(const QString& text) {
    for (ChromeSpectrumStyle style : all())
        if (id(style) == text) return style;
    return std::nullopt;
}

}  // namespace ChromeSpectrumStyles

namespace {
// Keeps later divisions and products finite by reading a NaN or infinite side as 0 and a negative
// side as 0.
double width(const QSizeF& s) { return std::isfinite(s.width()) ? std::max(s.width(), 0.0) : 0.0; }
double height(const QSizeF& s) { return std::isfinite(s.height()) ? std::max(s.height(), 0.0) : 0.0; }
}  // namespace

float ChromeSpectrumGeometry::beatStrength(float beat) {
    // The explicit check is needed because std::clamp passes NaN through unchanged.
    if (std::isnan(beat)) return 0.0F;
    return std::clamp(beat, 0.0F, 1.0F);
}

float ChromeSpectrumGeometry::level(float value, float beat) {
    // For example, value 0.9 with beat 1 gives 1.12 × 0.9 = 1.008, held at 1; value 0.5 with beat
    // 0.5 gives 1.06 × 0.5 = 0.53.
    if (!(value > 0.0F)) return 0.0F;  // negative and NaN draw as silence
    return std::min((1.0F + 0.12F * beatStrength(beat)) * value, 1.0F);
}

float ChromeSpectrumGeometry::peak(float value) {
    if (!(value > 0.0F)) return 0.0F;
    return std::min(value, 1.0F);
}

int ChromeSpectrumGeometry::ledLit(float swollen) {
    if (!(swollen > 0.0F)) return 0;
    // Clamping to 1 before the cast keeps infinity out of the int conversion; 0.7 gives 11.2 and
    // so 11 lit blocks.
    const float blocks = std::min(swollen, 1.0F) * static_cast<float>(ledSegments);
    return std::clamp(static_cast<int>(blocks), 0, ledSegments);
}

ChromeSpectrumGeometry::LedColor ChromeSpectrumGeometry::ledColor(int k) {
    // With 16 blocks, k = 0...9 are accent, k = 10...13 are yellow (10/16 = 0.625) and k = 14 and
    // 15 are red (14/16 = 0.875).
    const float f = static_cast<float>(k) / static_cast<float>(ledSegments);
    if (f > 0.82F) return LedColor::red;
    if (f > 0.62F) return LedColor::yellow;
    return LedColor::accent;
}

double ChromeSpectrumGeometry::gap() const { return bands <= 48 ? 3.0 : 1.5; }

double ChromeSpectrumGeometry::barWidth() const {
    const int n = std::max(bands, 1);
    // Zero bands are treated as one to avoid dividing by zero. For example, 320 points and 32
    // bands give (320 − 3 × 31) / 32 ≈ 7.09. Because of the 1-point floor, many bands can overrun
    // the width.
    return std::max((width(size) - gap() * (n - 1)) / n, 1.0);
}

double ChromeSpectrumGeometry::barX(int i) const { return (barWidth() + gap()) * i; }

QPointF ChromeSpectrumGeometry::glowCentre(ChromeSpectrumStyle style) const {
    const double w = width(size), h = height(size);
    return style == ChromeSpectrumStyle::mirror ? QPointF(w / 2, h / 2) : QPointF(w / 2, h);
}

// The radius is 0.75 of the larger side, so the glow reaches well past the nearer edges.
double ChromeSpectrumGeometry::glowRadius() const { return 0.75 * std::max(width(size), height(size)); }

// Capped at half the bar width, so narrow bars round off into pills.
double ChromeSpectrumGeometry::barCornerRadius() const { return std::min(barWidth() / 2, 3.0); }

QRectF ChromeSpectrumGeometry::barRect(int i, float swollen) const {
    const double h = height(size);
    // Every bar is at least 1 point tall, so silent bands still show a sliver.
    const double bh = 0.97 * swollen * h;
    return {barX(i), h - bh, barWidth(), std::max(bh, 1.0)};
}

QRectF ChromeSpectrumGeometry::highlightRect(int i, float swollen) const {
    const QRectF bar = barRect(i, swollen);
    // The stripe is 22 % of the bar width, starting 15 % in from the bar's left edge.
    return {bar.x() + 0.15 * barWidth(), bar.y(), 0.22 * barWidth(), bar.height()};
}

QRectF ChromeSpectrumGeometry::peakRect(int i, float value) const {
    const double h = height(size);
    // For example, h = 120 and p = 0.5 put the marker's top at 120 − 58.2 − 3 = 58.8.
    return {barX(i), h - 0.97 * value * h - 3, barWidth(), 3};
}

QRectF ChromeSpectrumGeometry::mirrorRect(int i, float swollen) const {
    const double m = height(size) / 2;
    // m is the canvas's vertical middle, and the bar reaches `half` above and below it.
    const double half = 0.96 * swollen * m;
    return {barX(i), m - half, barWidth(), std::max(2 * half, 1.0)};
}

QRectF ChromeSpectrumGeometry::ledRect(int i, int k) const {
    const double h = height(size);
    // For example, h = 120 gives 7.5-point blocks; block 0 spans 113.5 to 119, 5.5 points tall.
    const double block = h / ledSegments;
    return {barX(i), h - (k + 1) * block + 1, barWidth(), std::max(block - 2, 0.0)};
}

QPointF ChromeSpectrumGeometry::linePoint(int i, float swollen) const {
    const double h = height(size);
    const double dx = width(size) / std::max(bands, 1);
    // The points sit at the centres of n equal slots of w / n, not at barX.
    return {dx * (i + 0.5), h - 0.95 * swollen * h};
}

}  // namespace orv
