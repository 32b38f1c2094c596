#pragma once
// The colour grade maths: what a `ColorGrade` does to one sRGB-encoded colour,
// and the grade baked into a 33^3 colour cube. Pure functions, safe on any
// thread; the only shared state they reach is `LUTLibrary::shared()`.
#include <cstddef>
#include <vector>

#include "engine/LUT.h"
#include "model/Settings.h"

namespace orv {

inline constexpr int cubeDimension = 33;
// Floats in one baked cube: 33^3 entries of (R, G, B, A).
inline constexpr std::size_t cubeFloatCount = std::size_t{cubeDimension} * cubeDimension * cubeDimension * 4;

// The wheel's hue offset (r, g, b), summing to zero; the radius is capped at 1.
Color shift(const ColorWheel& wheel);

// Monotone cubic (Fritsch-Carlson) through the points sorted by x, flat beyond
// the end points; x itself when the curve has fewer than two points.
double value(const ToneCurve& curve, double x);

// Every point on the line y = x (within 1e-9); true for no points.
bool isDiagonal(const ToneCurve& curve);

// True when the grade changes nothing (disabled, or every control neutral and no table path).
bool isIdentity(const ColorGrade& grade);

// Grades one colour. `lut` is a table the caller already resolved; with null
// the grade's own `lutPath` is looked up in the shared table library.
Color apply(const ColorGrade& grade, Color colour, const LUT* lut = nullptr);

// The grade baked into cube data: entry (ri, gi, bi) at (bi * 33 + gi) * 33 + ri
// holds apply(ri / 32, gi / 32, bi / 32) as floats and 1 as alpha;
// cubeFloatCount floats (574,992 bytes). The table is resolved once for the
// whole bake.
std::vector<float> cubeData(const ColorGrade& grade);

}  // namespace orv
