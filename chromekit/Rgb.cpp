/*
 * Computes WCAG 2 relative luminance and the contrast ratio from gamma-encoded channels. Converts
 * to a QColor with channels and opacity clamped to 0...1, reading NaN as 0.
 */
#include "chromekit/Rgb.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {
double linear(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
float unit(double c) { return std::isnan(c) ? 0.0F : static_cast<float>(std::clamp(c, 0.0, 1.0)); }
}  // namespace

double RGB::luminance() const { return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b); }

double RGB::contrast(const RGB& a, const RGB& b) {
    const double la = a.luminance();
    const double lb = b.luminance();
    // White on black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor RGB::color(double opacity) const { return QColor::fromRgbF(unit(r), unit(g), unit(b), unit(opacity)); }

}  // namespace orv
