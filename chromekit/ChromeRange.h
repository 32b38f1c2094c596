#pragma once
// ChromeRange: the closed scale lower...upper of a continuous chrome control,
// and the one write rule every such control follows: clamp into the range,
// write only when the clamped number differs from the current value.
// Plain value; any thread.
#include <optional>

namespace orv {

struct ChromeRange {
    double lower = 0;
    double upper = 1;

    constexpr ChromeRange() = default;
    // Bounds that are not finite become 0; reversed bounds are swapped, so
    // lower <= upper always holds (equal bounds give span 0).
    ChromeRange(double lowerBound, double upperBound);

    double span() const { return upper - lower; }
    // min(max(v, lower), upper); infinities land on the ends; NaN gives nothing.
    std::optional<double> clamp(double v) const;
    // (clamp(v) - lower) / span in 0...1; 0 for span 0 or NaN.
    double fraction(double v) const;
    // (0 - lower) / span, not clamped; 0 for span 0.
    double zeroFraction() const;
    // The number `set` writes for a request v against the current value: the
    // clamped v when it differs from current, else nothing.
    std::optional<double> write(double current, double v) const;

    friend constexpr bool operator==(const ChromeRange&, const ChromeRange&) = default;
};

}  // namespace orv
