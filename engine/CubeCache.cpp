/*
 * Bakes and caches grade cubes. cube looks the grade's key up under the lock, bakes a miss outside
 * it, then stores the result and evicts the oldest key once the queue holds capacity entries.
 * apply skips identity grades entirely.
 */
#include "engine/CubeCache.h"

#include <exception>

#include "engine/ColorGrade.h"
#include "model/ProjectJson.h"

namespace orv {

CubeCache& CubeCache::shared() {
    static CubeCache cubes;
    return cubes;
}

std::string CubeCache::key(const ColorGrade& grade) {
    try {
        return json::encodeText(grade, false);
    } catch (const std::exception&) {
        return {};
    }
}

image::ColorCube CubeCache::cube(const ColorGrade& grade) {
    std::string name = key(grade);
    {
        const std::lock_guard guard(lock);
        if (const auto found = cache.find(name); found != cache.end()) return {cubeDimension, found->second};
    }
    auto baked = std::make_shared<const std::vector<float>>(cubeData(grade));
    const std::lock_guard guard(lock);
    cache[name] = baked;
    // Fullness is measured before the new key is queued, so with 64 keys already stored the 65th
    // is added and the front key is dropped, leaving 64.
    const bool full = order.size() >= capacity;
    order.push_back(std::move(name));
    if (full) {
        cache.erase(order.front());
        order.pop_front();
    }
    return {cubeDimension, baked};
}

image::Image CubeCache::apply(const ColorGrade& grade, const image::Image& picture) {
    if (isIdentity(grade)) return picture;
    return picture.colorCube(cube(grade));
}

}  // namespace orv
