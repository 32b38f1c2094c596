#pragma once
// Numbers shown by the Inspector and the media bin. Values come from project
// files and controls, so every double passes through one checked conversion
// before it becomes a whole number: NaN, an infinity or a value beyond the
// 64-bit range shows "—" instead of converting (which C++ leaves undefined).
// Pure; any thread.
#include <QString>

#include <cstdint>
#include <optional>

namespace orv::PanelNumbers {

// What a value that cannot be shown reads.
inline const QString unavailable = QStringLiteral("—");

// The whole part of `value`, dropped towards zero; none for NaN, an infinity
// or a value outside the 64-bit range.
std::optional<std::int64_t> wholeTowardZero(double value);

// "-12" for -12.7 (the fraction dropped).
QString integer(double value);
// The value times 100, fraction dropped, and "%": 1 reads "100%", 0.999 "99%".
QString percent(double value);
// The integer form and "°": 45.9 reads "45°".
QString degrees(double value);
// The integer form and " pt": 71.6 reads "71 pt".
QString points(double value);
// Whole minutes and seconds of a length in seconds, "%d:%02d" (no hours:
// 3725 s reads "62:05", 59.99 s "0:59"); a negative length reads "—".
QString minutesSeconds(double seconds);

}  // namespace orv::PanelNumbers
