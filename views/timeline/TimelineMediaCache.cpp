#include "views/timeline/TimelineMediaCache.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <filesystem>

#include "engine/AudioCache.h"
#include "engine/delivery/ThumbCache.h"

namespace orv {

struct TimelineMediaCache::Link {
    std::mutex lock;
    TimelineMediaCache* cache = nullptr;
};

namespace {

// The sound cache's peaks for the item's path when it has them; never
// decodes (a request for an item without sound only reads the table).
std::shared_ptr<const std::vector<float>> cachedPeaks(const MediaItem& item) {
    MediaItem lookup;
    lookup.path = item.path;
    lookup.hasAudio = false;
    return AudioCache::shared().peaks(lookup);
}

}  // namespace

TimelineMediaCache::TimelineMediaCache(QObject* parent) : QObject(parent), link_(std::make_shared<Link>()) {
    link_->cache = this;
    pool_.setMaxThreadCount(2);
}

TimelineMediaCache::~TimelineMediaCache() {
    {
        std::lock_guard guard(link_->lock);
        link_->cache = nullptr;
    }
    pool_.clear();
    pool_.waitForDone();
}

TimelineMediaCache& TimelineMediaCache::shared() {
    static auto* cache = new TimelineMediaCache(QCoreApplication::instance());
    return *cache;
}

void TimelineMediaCache::post(std::function<void(TimelineMediaCache&)> work) {
    // Runs on any thread; the work itself runs on the main thread while this cache lives.
    std::lock_guard guard(link_->lock);
    if (!link_->cache) return;
    TimelineMediaCache* cache = link_->cache;
    QMetaObject::invokeMethod(cache, [cache, work = std::move(work)] { work(*cache); }, Qt::QueuedConnection);
}

void TimelineMediaCache::sync(std::int64_t thumbsVersion) {
    if (thumbsVersion == thumbsVersion_) return;
    thumbsVersion_ = thumbsVersion;
    strips_.clear();
    peaks_.clear();
}

const std::vector<QImage>& TimelineMediaCache::strip(const MediaItem& item, int heightPx) {
    if (heightPx <= 0) return none_;
    if (auto found = strips_.find(item.id); found != strips_.end() && found->second.heightPx == heightPx)
        return found->second.pictures;
    const std::vector<QImage> pictures = ThumbCache::shared().strip(item.id);
    if (pictures.empty()) {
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
    if (auto found = peaks_.find(item.path); found != peaks_.end()) return found->second.get();
    if (auto cached = cachedPeaks(item)) return peaks_.emplace(item.path, std::move(cached)).first->second.get();
    if (!item.hasAudio || !requestedPeaks_.insert(item.path).second) return nullptr;
    // The pool's jobs end before this cache does (see the destructor).
    pool_.start([this, item] {
        AudioCache::shared().peaks(item);  // decodes once; the cache keeps the result
        post([](TimelineMediaCache& cache) { Q_EMIT cache.changed(); });
    });
    return nullptr;
}

bool TimelineMediaCache::offline(const MediaItem& item) {
    Offline& entry = offline_[item.path];
    const auto now = std::chrono::steady_clock::now();
    const bool stale = !entry.known || now - entry.checked > std::chrono::duration<double>(offlineRefreshSeconds);
    if (stale && !entry.pending) {
        entry.pending = true;
        std::string path = item.path;
        pool_.start([this, path] {
            std::error_code error;
            const bool missing = !std::filesystem::exists(path, error) && !error;
            post([path, missing](TimelineMediaCache& cache) {
                Offline& e = cache.offline_[path];
                const bool differs = !e.known ? missing : e.missing != missing;
                e.known = true;
                e.pending = false;
                e.missing = missing;
                e.checked = std::chrono::steady_clock::now();
                if (differs) Q_EMIT cache.changed();
            });
        });
    }
    return entry.known && entry.missing;
}

void TimelineMediaCache::waitForJobs() { pool_.waitForDone(); }

}  // namespace orv
