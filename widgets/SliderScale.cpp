/*
 * Maps values to and from positions on a closed range, which may be stepped from its lower bound.
 * make puts the input in order, and fraction, valueAt and stepped all pass their results through
 * snap, so each result lies in the range and, when there is a step, on a step.
 */
#include "widgets/SliderScale.h"

#include <algorithm>
#include <cmath>

namespace orv {

SliderScale SliderScale::make(double lower, double upper, std::optional<double> step) {
    SliderScale s;
    s.lower = std::isfinite(lower) ? lower : 0;
    s.upper = std::isfinite(upper) ? upper : s.lower;
    if (s.upper < s.lower) std::swap(s.lower, s.upper);
    if (step && std::isfinite(*step) && *step > 0) s.step = step;
    return s;
}

double SliderScale::snap(double value) const {
    double v = std::isfinite(value) ? std::clamp(value, lower, upper) : lower;
    if (step) {
        // Steps count from lower, not from zero. Example: lower 1, step 0.5 and value 2.3 give 1 +
        // round(2.6) × 0.5 = 2.5.
        v = lower + std::round((v - lower) / *step) * *step;
        // The last step may overshoot a range that is no whole number of steps.
        if (v > upper + 1e-12) v -= *step;
        v = std::clamp(v, lower, upper);
    }
    return v;
}

double SliderScale::fraction(double value) const {
    const double span = upper - lower;
    if (!(span > 0)) return 0;
    return (snap(value) - lower) / span;
}

double SliderScale::valueAt(double fraction) const {
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    return snap(lower + f * (upper - lower));
}

double SliderScale::stepped(double value, int direction) const {
    const double amount = step ? *step : (upper - lower) / 100.0;
    return snap(snap(value) + direction * amount);
}

}  // namespace orv
