/*
 * Keeps one process-wide map of pictures by key beside a deque of keys in store order; store
 * appends and evicts from the front, and every method takes the one mutex.
 */
#include "engine/TitleImageCache.h"

namespace orv {

TitleImageCache& TitleImageCache::shared() {
    static TitleImageCache cache;
    return cache;
}

std::optional<TitleImageCache::Picture> TitleImageCache::find(const std::string& key) const {
    std::lock_guard guard(lock_);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    return std::nullopt;
}

void TitleImageCache::store(const std::string& key, Picture picture) {
    Picture evicted;  // released after the lock, in case it was the last reference
    std::lock_guard guard(lock_);
    // Checked before the append: with 48 keys queued, storing a 49th appends it, then drops the
    // front, leaving 48.
    const bool full = order_.size() >= capacity;
    cache_.insert_or_assign(key, std::move(picture));
    order_.push_back(key);
    if (full) {
        const std::string oldest = std::move(order_.front());
        order_.pop_front();
        // The front key may already be gone from the map, when an earlier copy of it was evicted.
        if (auto it = cache_.find(oldest); it != cache_.end()) {
            evicted = std::move(it->second);
            cache_.erase(it);
        }
    }
}

bool TitleImageCache::contains(const std::string& key) const {
    std::lock_guard guard(lock_);
    return cache_.contains(key);
}

std::vector<std::string> TitleImageCache::order() const {
    std::lock_guard guard(lock_);
    // Copied under the lock, so callers never see the deque change.
    return {order_.begin(), order_.end()};
}

std::size_t TitleImageCache::pictureCount() const {
    std::lock_guard guard(lock_);
    return cache_.size();
}

}  // namespace orv
