#pragma once
// Number formatting shared by the panels' value texts. Pure; any thread.
#include <QString>

#include <cmath>
#include <cstdint>

namespace orv::PanelText {

// The whole part of `value`, truncated towards zero; 0 for NaN, held to the
// 64-bit range (a value read from a file is never trusted to fit).
inline std::int64_t wholeTowardZero(double value) {
    if (std::isnan(value)) return 0;
    constexpr double limit = 9.2e18;
    if (value >= limit) return static_cast<std::int64_t>(limit);
    if (value <= -limit) return -static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(std::trunc(value));
}

// The value times 100, truncated, and "%" (0.999 reads "99%").
inline QString wholePercent(double value) { return QString::number(wholeTowardZero(value * 100)) + QLatin1Char('%'); }

// printf-style formatting of one number ("%+.1f").
inline QString formatted(const char* format, double value) { return QString::asprintf(format, value); }

}  // namespace orv::PanelText
