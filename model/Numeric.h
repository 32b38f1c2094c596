#pragma once
// Checked conversions from double to whole frames or samples. C++ leaves the
// plain conversion undefined for NaN and out-of-range values; here NaN gives 0
// and values beyond the 64-bit range saturate.
#include <cmath>
#include <cstdint>
#include <limits>

namespace orv {

inline std::int64_t saturatingInt64(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exactly representable; anything at or above it saturates.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    if (value < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// Rounds halves away from zero (0.5 -> 1, -0.5 -> -1).
inline std::int64_t roundHalfAway(double value) { return saturatingInt64(std::round(value)); }
inline std::int64_t floorToInt64(double value) { return saturatingInt64(std::floor(value)); }
inline std::int64_t ceilToInt64(double value) { return saturatingInt64(std::ceil(value)); }
inline std::int64_t truncToInt64(double value) { return saturatingInt64(std::trunc(value)); }

// a + b and a - b held at the 64-bit limits (frame values come from files and drags).
inline std::int64_t addSaturating(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}
inline std::int64_t subtractSaturating(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace orv
