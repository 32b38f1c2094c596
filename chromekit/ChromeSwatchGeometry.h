#pragma once
// The chrome swatch's geometry for a diameter s, relative to the swatch's
// s x s square (the selection ring and shadow reach outside it). Points.
#include <QRectF>

namespace orv {

struct ChromeSwatchGeometry {
    static constexpr double ringWidth = 3;
    static constexpr double ringGrowth = 4;  // the ring's circle lies this far beyond the swatch

    double size = 0;

    QRectF rim() const { return {0, 0, size, size}; }
    QRectF cap() const { return {size * 0.1, size * 0.1, size * 0.8, size * 0.8}; }
    QRectF gloss() const { return {size * 0.2, size * 0.32 - size * 0.15, size * 0.6, size * 0.36}; }
    QRectF dot() const { return {size * 0.42, size * 0.42 + size * 0.2, size * 0.16, size * 0.16}; }
    // The circle the ring's stroke is centred on: diameter s + 8.
    QRectF ring() const { return {-ringGrowth, -ringGrowth, size + 2 * ringGrowth, size + 2 * ringGrowth}; }
};

}  // namespace orv
