/*
 * Makes posters and filmstrips for media items one at a time on a serial background queue and
 * keeps them in tables guarded by one mutex. request marks the item pending and queues make, which
 * grabs pictures without holding the lock, then stores them, clears the pending mark and posts
 * done. stop takes the queue out under the lock and destroys it outside, so a running make can
 * still lock to store its results. Readers copy pictures out under the lock.
 */
#include "engine/delivery/ThumbCache.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string_view>

#include "engine/delivery/DeliveryLog.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/StillImage.h"

namespace orv {

namespace {


// Runs `done` on the Qt main thread when its event loop next turns; on this
// thread when there is no application to post to.
void deliverOnMainThread(const std::function<void()>& done) {
    // An empty callback is neither posted nor run.
    if (!done) return;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        done();
        return;
    }
    // A queued connection puts the call on the event loop of the application object's thread
    // instead of running it here.
    QMetaObject::invokeMethod(application, done, Qt::QueuedConnection);
}

bool fileExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

}  // namespace

ThumbCache& ThumbCache::shared() {
    static ThumbCache cache;
    return cache;
}

ThumbCache::ThumbCache() = default;

// The process is ending: the queue drops what has not started.
ThumbCache::~ThumbCache() = default;

void ThumbCache::request(const MediaItem& item, std::function<void()> done) {
    std::string key = item.id.text();
    {
        std::lock_guard guard(lock);
        // A duplicate request returns at once, and its done never runs. Only a stored poster
        // counts as done: an item whose job made none (audio, or a failed read) is not in thumbs,
        // so a later request starts another job.
        if (stopped_ || thumbs.contains(key) || pending.contains(key)) return;
        pending.insert(key);
    }
    // The item is captured by value because the caller's reference may not outlive the queued job.
    enqueue([this, item, key = std::move(key), done = std::move(done)] { make(item, key, done); });
}

void ThumbCache::enqueue(std::function<void()> job) {
    std::lock_guard guard(lock);
    if (queue_) queue_->async(std::move(job));
}

void ThumbCache::stop() {
    std::unique_ptr<SerialQueue> queue;
    {
        std::lock_guard guard(lock);
        stopped_ = true;
        queue = std::move(queue_);
    }
    // Outside the lock: the running job takes it to store what it made.
    queue.reset();
}

void ThumbCache::forget(const Uuid& id) {
    std::lock_guard guard(lock);
    // thumbs is keyed by the UUID text and strips by the Uuid itself, so each is erased with its
    // own key form.
    thumbs.erase(id.text());
    strips.erase(id);
}

std::optional<QImage> ThumbCache::thumb(const Uuid& id) const {
    std::lock_guard guard(lock);
    const auto found = thumbs.find(id.text());
    if (found == thumbs.end()) return std::nullopt;
    return found->second;
}

std::vector<QImage> ThumbCache::strip(const Uuid& id) const {
    std::lock_guard guard(lock);
    const auto found = strips.find(id);
    if (found == strips.end()) return {};
    return found->second;
}

media::MediaTime ThumbCache::posterTime(double durationSeconds) {
    // Example: 5 s gives min(0.5, 1) = 0.5 s; 30 s gives min(3, 1) = 1 s.
    return media::MediaTime::fromSeconds(std::min(durationSeconds * 0.1, 1.0), timescale);
}

std::vector<media::MediaTime> ThumbCache::filmstripTimes(double durationSeconds) {
    std::vector<media::MediaTime> times;
    times.reserve(filmstripLength);
    for (int i = 0; i < filmstripLength; ++i)
        times.push_back(media::MediaTime::fromSeconds(durationSeconds * (i + 0.5) / filmstripLength, timescale));
    return times;
}

std::vector<QImage> ThumbCache::filmstrip(
    const std::vector<media::MediaTime>& times,
    const std::function<std::optional<QImage>(const media::MediaTime&)>& frameAt) {
    std::vector<QImage> pictures;
    pictures.reserve(times.size());
    for (const media::MediaTime& t : times) {
        // Example: fail, A, fail, B gives [A, A, B]; the leading failure adds nothing, so the
        // strip can be shorter than times.
        if (std::optional<QImage> picture = frameAt(t))
            pictures.push_back(std::move(*picture));
        else if (!pictures.empty())
            pictures.push_back(pictures.back());
    }
    return pictures;
}

void ThumbCache::make(const MediaItem& item, const std::string& key, const std::function<void()>& done) {
    std::optional<QImage> poster;
    std::vector<QImage> pictures;
    // Unreadable or missing files simply leave the pictures absent.
    try {
        switch (item.kind) {
            case MediaKind::video: {
                // Reversed copies are never used here; a proxy is when its file is there.
                const std::string& source =
                    item.proxyPath && fileExists(*item.proxyPath) ? *item.proxyPath : item.path;
                // 300 ticks at timescale 600 is half a second, passed as both tolerances.
                const media::MediaTime tolerance(timescale / 2, timescale);
                media::FrameGrabber grabber(source, movieFrameWidth, movieFrameHeight, tolerance, tolerance);
                auto frameAt = [this, &grabber, &source](const media::MediaTime& t) -> std::optional<QImage> {
                    if (stopped_) return std::nullopt;  // a long movie's strip is not waited for at the end
                    try {
                        QImage picture = grabber.imageAt(t);
                        if (picture.isNull()) return std::nullopt;
                        return picture;
                    } catch (const std::exception& e) {
                        qCWarning(lcDelivery, "thumbnails: no frame of %s: %s", source.c_str(), e.what());
                        return std::nullopt;
                    }
                };
                // The poster and the filmstrip share one grabber; the poster is taken first.
                poster = frameAt(posterTime(item.duration));
                pictures = filmstrip(filmstripTimes(item.duration), frameAt);
                break;
            }
            case MediaKind::audio:
                // Audio makes no pictures: nothing is stored, but the pending mark is still
                // cleared below.
                break;
            case MediaKind::image: {
                QImage picture = media::readStillThumbnail(item.path, pictureThumbnailSize);
                if (!picture.isNull()) {
                    // The same image serves as the poster and as the strip's only picture; QImage
                    // copies share pixels.
                    poster = picture;
                    pictures.push_back(std::move(picture));
                }
                break;
            }
        }
    } catch (const std::exception& e) {
        // The tile shows its symbol instead; the cause goes to the log.
        qCWarning(lcDelivery, "thumbnails: %s: %s", item.path.c_str(), e.what());
    }
    {
        std::lock_guard guard(lock);
        // Only what was made is stored, so a failed job leaves the tables as they were. A forget
        // issued while the job ran is undone here.
        if (poster) thumbs[key] = std::move(*poster);
        if (!pictures.empty()) strips[item.id] = std::move(pictures);
        // Cleared even when nothing was made, so the item can be requested again.
        pending.erase(key);
    }
    // After stop, done is never posted.
    if (!stopped_) deliverOnMainThread(done);
}

}  // namespace orv
