/*
 * Turns doubles into display strings through one checked truncation. wholeTowardZero refuses
 * non-finite or out-of-range values, and each formatter either appends its unit to the whole
 * number or returns the unavailable mark.
 */
#include "views/panels/PanelNumbers.h"

#include <cmath>

namespace orv::PanelNumbers {

std::optional<std::int64_t> wholeTowardZero(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::trunc(value);
    // -2^63 is the lowest 64-bit value; 2^63 is one past the highest. Both are exact doubles.
    constexpr double limit = 9223372036854775808.0;
    // The lower bound is inclusive because -2^63 fits in int64; the upper is exclusive because
    // 2^63 does not.
    if (whole < -limit || whole >= limit) return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

QString integer(double value) {
    const auto whole = wholeTowardZero(value);
    return whole ? QString::number(*whole) : unavailable;
}

QString percent(double value) {
    // Scaled before truncating, so 0.999 becomes 99.9 and then 99; a value that leaves the range
    // after scaling reads as unavailable.
    const auto whole = wholeTowardZero(value * 100);
    return whole ? QString::number(*whole) + QLatin1Char('%') : unavailable;
}

QString degrees(double value) {
    const auto whole = wholeTowardZero(value);
    return whole ? QString::number(*whole) + QStringLiteral("°") : unavailable;
}

QString points(double value) {
    const auto whole = wholeTowardZero(value);
    return whole ? QString::number(*whole) + QStringLiteral(" pt") : unavailable;
}

QString minutesSeconds(double seconds) {
    const auto whole = wholeTowardZero(seconds);
    // Lengths are truncated first, so -0.5 becomes 0 and reads "0:00", while -1.2 reads "—".
    if (!whole || *whole < 0) return unavailable;
    // For 3725: 62 minutes and a rest of 5, padded to two digits as "62:05".
    const std::int64_t minutes = *whole / 60;
    const std::int64_t rest = *whole - 60 * minutes;
    return QString::number(minutes) + QLatin1Char(':') + QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
}

}  // namespace orv::PanelNumbers
