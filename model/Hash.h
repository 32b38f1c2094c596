#pragma once
// Combining hashes of fields (boost-style mixing).
#include <cstddef>
#include <functional>

namespace orv {

template <class T>
void hashCombine(std::size_t& seed, const T& value) {
    seed ^= std::hash<T>{}(value) + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace orv
