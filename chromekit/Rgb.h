#pragma once
// RGB: the chrome kit's colour value. Three sRGB gamma-encoded components,
// nominally 0...1; no operation clamps, so out-of-range values extrapolate
// through every formula. Plain value, any thread.
#include <QColor>
#include <QHashFunctions>

#include <cstdint>

namespace orv {

struct RGB {
    double r = 0;
    double g = 0;
    double b = 0;

    constexpr RGB() = default;
    constexpr RGB(double red, double green, double blue) : r(red), g(green), b(blue) {}

    // From 0xRRGGBB; bits 24-31 are ignored.
    static constexpr RGB hex(std::uint32_t value) {
        return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
    }
    static constexpr RGB white() { return {1, 1, 1}; }
    static constexpr RGB black() { return {0, 0, 0}; }

    // self + (other - self) * t per channel.
    constexpr RGB mix(const RGB& other, double t) const {
        return {r + (other.r - r) * t, g + (other.g - g) * t, b + (other.b - b) * t};
    }
    // Towards white: self + (1 - self) * t.
    constexpr RGB lighter(double t) const { return mix(white(), t); }
    // Towards black: self * (1 - t).
    constexpr RGB darker(double t) const { return mix(black(), t); }

    // WCAG 2 relative luminance.
    double luminance() const;
    // (max(La, Lb) + 0.05) / (min(La, Lb) + 0.05).
    static double contrast(const RGB& a, const RGB& b);

    // The sRGB colour for painting; components are clamped to 0...1 only here,
    // because a painted colour cannot leave that range.
    QColor color(double opacity = 1.0) const;
    QColor lighterColor(double t) const { return lighter(t).color(); }

    friend constexpr bool operator==(const RGB&, const RGB&) = default;
};

inline size_t qHash(const RGB& c, size_t seed = 0) { return qHashMulti(seed, c.r, c.g, c.b); }

}  // namespace orv
