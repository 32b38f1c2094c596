#pragma once
// SliderScale: where a value sits on a slider and which value a position
// means: a closed range, optionally in steps from its lower bound.
// Plain value; any thread.
#include <optional>

namespace orv {

struct SliderScale {
    double lower = 0;
    double upper = 1;
    std::optional<double> step;  // none: continuous

    // Bounds put in order; a step that is not finite and positive counts as none.
    static SliderScale make(double lower, double upper, std::optional<double> step);

    // The value clamped into the range and, with a step, snapped to the nearest step.
    double snap(double value) const;
    // 0 at the lower bound, 1 at the upper; 0 for an empty range.
    double fraction(double value) const;
    // The value at `fraction` (clamped to 0...1), snapped.
    double valueAt(double fraction) const;
    // One keyboard step up (+1) or down (-1): the step, else a hundredth of the range.
    double stepped(double value, int direction) const;

    friend bool operator==(const SliderScale&, const SliderScale&) = default;
};

}  // namespace orv
