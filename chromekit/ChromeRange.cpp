/*
 * Implements ChromeRange's clamp-then-write rule. NaN is the only input that clamp and write
 * refuse, and a zero span makes both fractions 0.
 */
#include "chromekit/ChromeRange.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orv {

ChromeRange::ChromeRange(double lowerBound, double upperBound)
    : lower(std::isfinite(lowerBound) ? lowerBound : 0.0), upper(std::isfinite(upperBound) ? upperBound : 0.0) {
    if (upper < lower) std::swap(lower, upper);
}

std::optional<double> ChromeRange::clamp(double v) const {
    if (std::isnan(v)) return std::nullopt;
    return std::min(std::max(v, lower), upper);
}

double ChromeRange::fraction(double v) const {
    const std::optional<double> c = clamp(v);
    // For the range -1...1, v = 0.5 clamps to 0.5 and gives (0.5 + 1) / 2 = 0.75.
    if (!c || !(span() > 0)) return 0.0;
    const double f = (*c - lower) / span();
    return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
}

double ChromeRange::zeroFraction() const {
    const double z = span() > 0 ? (0.0 - lower) / span() : 0.0;
    return std::isfinite(z) ? z : 0.0;
}

std::optional<double> ChromeRange::write(double current, double v) const {
    const std::optional<double> c = clamp(v);
    // A request that clamps to the current value writes nothing. With current 1 in 0...1, a
    // request of 5 clamps to 1 and is dropped.
    if (!c || *c == current) return std::nullopt;
    return c;
}

}  // namespace orv
