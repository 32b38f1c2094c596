#include "model/Settings.h"

#include <algorithm>

#include "model/Hash.h"

namespace orv {

void KeyTrack::set(std::int64_t frame, double value) {
    for (auto& key : keys) {
        if (key.frame == frame) {
            key.value = value;
            return;
        }
    }
    keys.push_back({frame, value});
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; });
}

}  // namespace orv

std::size_t std::hash<orv::RGBA>::operator()(const orv::RGBA& c) const noexcept {
    std::size_t seed = 0;
    orv::hashCombine(seed, c.r);
    orv::hashCombine(seed, c.g);
    orv::hashCombine(seed, c.b);
    orv::hashCombine(seed, c.a);
    return seed;
}

std::size_t std::hash<orv::TitleSpec>::operator()(const orv::TitleSpec& t) const noexcept {
    std::size_t seed = 0;
    orv::hashCombine(seed, static_cast<int>(t.style));
    orv::hashCombine(seed, t.text);
    orv::hashCombine(seed, t.subtitle);
    orv::hashCombine(seed, t.fontName);
    orv::hashCombine(seed, t.size);
    orv::hashCombine(seed, t.color);
    orv::hashCombine(seed, t.barColor);
    orv::hashCombine(seed, t.showBar);
    orv::hashCombine(seed, t.shadow);
    orv::hashCombine(seed, t.fadeFrames);
    return seed;
}
