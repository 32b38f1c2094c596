/*
 * Serves the canvases' filmstrips and peaks from two in-memory maps, filling them from the picture
 * cache and the MediaWatch on first use. sync empties both maps when the controller's
 * thumbsVersion moves, so the next redraw reads the engine's caches again. Picture requests call
 * back on another thread through a weak pointer to a shared Link; the destructor clears the Link's
 * pointer under its lock, so a late callback finds nothing to post to.
 */
#include "views/timeline/TimelineMediaCache.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "engine/delivery/ThumbCache.h"

namespace orv {

struct TimelineMediaCache::Link {
    std::mutex lock;
    TimelineMediaCache* cache = nullptr;
};

TimelineMediaCache::TimelineMediaCache(QObject* parent) : QObject(parent), link_(std::make_shared<Link>()) {
    link_->cache = this;
    connect(&watch_, &MediaWatch::changed, this, &TimelineMediaCache::changed);
}

TimelineMediaCache::~TimelineMediaCache() {
    std::lock_guard guard(link_->lock);
    link_->cache = nullptr;
}

TimelineMediaCache& TimelineMediaCache::shared() {
    static auto* cache = new TimelineMediaCache(QCoreApplication::instance());
    return *cache;
}

void TimelineMediaCache::sync(std::int64_t thumbsVersion) {
    // thumbsVersion_ starts at -1, so the first call with any other value clears the (still empty)
    // maps.
    if (thumbsVersion == thumbsVersion_) return;
    thumbsVersion_ = thumbsVersion;
    strips_.clear();
    peaks_.clear();
}

const std::vector<QImage>& TimelineMediaCache::strip(const MediaItem& item, int heightPx) {
    if (heightPx <= 0) return none_;
    // A strip cached at another height is rebuilt from the picture cache, and the new one replaces
    // it.
    if (auto found = strips_.find(item.id); found != strips_.end() && found->second.heightPx == heightPx)
        return found->second.pictures;
    const std::vector<QImage> pictures = ThumbCache::shared().strip(item.id);
    if (pictures.empty()) {
        // requestedStrips_ is never emptied, not even by sync, so each item's pictures are
        // requested at most once.
        if (requestedStrips_.insert(item.id).second) {
            std::weak_ptr<Link> link = link_;
            ThumbCache::shared().request(item, [link] {
                if (auto alive = link.lock()) {
                    std::lock_guard guard(alive->lock);
                    if (alive->cache)
                        QMetaObject::invokeMethod(alive->cache, &TimelineMediaCache::changed, Qt::QueuedConnection);
                }
            });
        }
        return none_;
    }
    ScaledStrip scaled{heightPx, {}};
    scaled.pictures.reserve(pictures.size());
    for (const QImage& picture : pictures)
        scaled.pictures.push_back(picture.scaledToHeight(heightPx, Qt::SmoothTransformation)
                                      .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return strips_.insert_or_assign(item.id, std::move(scaled)).first->second.pictures;
}

const std::vector<float>* TimelineMediaCache::peaks(const MediaItem& item) {
    // Keyed by path, so items sharing a file share one entry; a null answer is not stored, so the
    // next call asks the watch again.
    if (auto found = peaks_.find(item.path); found != peaks_.end()) return found->second.get();
    auto arrived = watch_.peaks(item);
    if (!arrived) return nullptr;
    return peaks_.emplace(item.path, std::move(arrived)).first->second.get();
}

bool TimelineMediaCache::offline(const MediaItem& item) { return watch_.offline(item.path); }

void TimelineMediaCache::waitForJobs() { watch_.waitForJobs(); }

}  // namespace orv
