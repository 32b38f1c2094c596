#pragma once
// Process-wide cache of baked grade cubes: at most 64, oldest stored first out
// (a hit does not refresh). Keyed by the grade's compact JSON. Baking happens
// outside the lock, so two threads may bake the same grade; the later result
// is stored. Safe on any thread.
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/Settings.h"
#include "platform/image/ColorCube.h"
#include "platform/image/Image.h"

namespace orv {

class CubeCache {
public:
    static constexpr std::size_t capacity = 64;

    static CubeCache& shared();

    // The grade's 33^3 cube, from the cache or freshly baked. The lattice is
    // shared and read-only: returning it costs no copy.
    image::ColorCube cube(const ColorGrade& grade);

    // The picture graded through the grade's cube; the picture itself when
    // the grade is an identity (nothing is baked then).
    image::Image apply(const ColorGrade& grade, const image::Image& picture);

    // The cache key: the grade's compact JSON, or "" when it cannot be encoded
    // (a non-finite number), shared by every such grade.
    static std::string key(const ColorGrade& grade);

private:
    using Lattice = std::shared_ptr<const std::vector<float>>;
    std::mutex lock;
    std::unordered_map<std::string, Lattice> cache;
    std::deque<std::string> order;  // insertion order, the eviction queue
};

}  // namespace orv
