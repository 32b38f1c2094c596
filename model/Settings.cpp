/*
 * Defines the out-of-line parts of the settings value types: adding a keyframe to a KeyTrack,
 * building the starting TitleSpec for a style, and the std::hash specialisations for RGBA and
 * TitleSpec. Both hashes fold fields into one seed with hashCombine in a fixed order.
 */
#include "model/Settings.h"

#include <algorithm>

#include "model/Hash.h"

namespace orv {

void KeyTrack::set(std::int64_t frame, double value) {
    // A linear scan, so a frame that already has a key keeps a single key and only its value
    // changes.
    for (auto& key : keys) {
        if (key.frame == frame) {
            key.value = value;
            return;
        }
    }
    keys.push_back({frame, value});
    // The sort runs on every new key. For keys at 0 and 20, set(10, v) appends 10 and the sort
    // gives 0, 10, 20.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; });
}

// Font, colours, shadow and fade are the same for every style; only text, subtitle, size and bar
// depend on it.
TitleSpec TitleSpec::forStyle(TitleStyle style) {
    TitleSpec spec;
    spec.style = style;
    spec.fontName = "Helvetica Neue";
    spec.color = RGBA{1, 1, 1, 1};
    spec.barColor = RGBA{0.05, 0.35, 0.85, 0.85};
    spec.shadow = true;
    spec.fadeFrames = 12;
    switch (style) {
    case TitleStyle::lowerThird:
        spec.text = "Your Name";
        spec.subtitle = "Title or place";
        spec.size = 64;
        spec.showBar = true;
        break;
    case TitleStyle::centered:
        spec.text = "Your Title";
        spec.subtitle.clear();
        spec.size = 120;
        spec.showBar = false;
        break;
    case TitleStyle::credits:
        spec.text = "Directed by\nYour Name\n\nEdited with\nTAVO Orvanel\n\nMusic\nYour Artist";
        spec.subtitle = "THE END";
        spec.size = 110;
        spec.showBar = false;
        break;
    }
    return spec;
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

// Every field compared by operator== is hashed, so equal titles give equal hashes; the style goes
// in as its int value.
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
