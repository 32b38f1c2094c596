#pragma once
// Frame arithmetic that cannot overflow: values come from drags, commands and
// project files, and a 64-bit overflow would be undefined behaviour.
// Internal to model/edit.
#include <cstdint>
#include <limits>
#include <optional>

#include "model/Numeric.h"

namespace orv::frames {

inline constexpr std::int64_t maxValue = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t minValue = std::numeric_limits<std::int64_t>::min();

// a + b, or nothing when it does not fit 64 bits.
inline std::optional<std::int64_t> checkedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
    return sum;
}

inline std::optional<std::int64_t> checkedSub(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) return std::nullopt;
    return difference;
}

// An edit amount whose magnitude and negation are representable.
inline std::int64_t amount(std::int64_t requested) { return requested == minValue ? minValue + 1 : requested; }

}  // namespace orv::frames
