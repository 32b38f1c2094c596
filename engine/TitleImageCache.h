#pragma once
// The process-wide cache of rasterised title stills, end-credit strips and
// caption pictures: at most 48 pictures, oldest out first. Hits do not refresh
// a key's place. Rasterising happens outside the lock, so two threads may miss
// the same key, draw it twice and both store it; the later picture stays and
// the key then stands twice in the eviction order (evicting the first of the
// two drops the picture, and a later request draws it again).
// Thread-safe: one mutex guards the map and the order, held for map work only.
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/image/Image.h"

namespace orv {

class TitleImageCache {
public:
    using Picture = image::Image;
    static constexpr std::size_t capacity = 48;

    static TitleImageCache& shared();

    // The picture stored under key, if any.
    std::optional<Picture> find(const std::string& key) const;
    // Stores picture under key (replacing any picture there) and appends key to
    // the order; when the order held `capacity` or more keys before the append,
    // its first key and that key's picture leave the cache.
    void store(const std::string& key, Picture picture);
    bool contains(const std::string& key) const;
    // The eviction order, oldest first (a copy).
    std::vector<std::string> order() const;
    std::size_t pictureCount() const;

private:
    mutable std::mutex lock_;
    std::unordered_map<std::string, Picture> cache_;
    std::deque<std::string> order_;
};

}  // namespace orv
