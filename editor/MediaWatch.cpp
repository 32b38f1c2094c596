#include "editor/MediaWatch.h"

#include <QMetaObject>
#include <QThreadPool>

#include <filesystem>
#include <mutex>

#include "engine/AudioCache.h"

namespace orv {

struct MediaWatch::Link {
    std::mutex lock;
    MediaWatch* watch = nullptr;
};

namespace {

// The jobs of every watch: a few threads of their own, so a watch that goes
// away never waits for a decode it asked for. Made after the sound cache, so
// at exit it waits for its last jobs before the cache goes.
QThreadPool& jobs() {
    static QThreadPool& pool = []() -> QThreadPool& {
        AudioCache::shared();
        static QThreadPool made;
        made.setMaxThreadCount(2);
        return made;
    }();
    return pool;
}

}  // namespace

MediaWatch::MediaWatch(QObject* parent) : QObject(parent), link_(std::make_shared<Link>()) { link_->watch = this; }

MediaWatch::~MediaWatch() {
    std::lock_guard guard(link_->lock);
    link_->watch = nullptr;
}

void MediaWatch::post(const std::shared_ptr<Link>& link, std::function<void(MediaWatch&)> work) {
    // Any thread; the work runs on the main thread while the watch lives.
    std::lock_guard guard(link->lock);
    if (MediaWatch* watch = link->watch)
        QMetaObject::invokeMethod(watch, [watch, work = std::move(work)] { work(*watch); }, Qt::QueuedConnection);
}

bool MediaWatch::offline(const std::string& path) {
    if (path.empty() || !std::filesystem::path(path).is_absolute()) return true;
    Presence& entry = presence_[path];
    const auto now = std::chrono::steady_clock::now();
    const bool stale = !entry.known || now - entry.checked > std::chrono::duration<double>(offlineRefreshSeconds);
    if (stale && !entry.pending) {
        entry.pending = true;
        jobs().start([link = link_, path] {
            std::error_code error;
            // A file that cannot be asked about (a folder without access) counts as there.
            const bool missing = !std::filesystem::exists(path, error) && !error;
            post(link, [path, missing](MediaWatch& watch) { watch.answered(path, missing); });
        });
    }
    return entry.known && entry.missing;
}

void MediaWatch::answered(const std::string& path, bool missing) {
    Presence& entry = presence_[path];
    const bool differs = entry.known ? entry.missing != missing : missing;
    if (entry.known && entry.missing && !missing) requestedPeaks_.erase(path);  // back: its sound may be read now
    entry.known = true;
    entry.pending = false;
    entry.missing = missing;
    entry.checked = std::chrono::steady_clock::now();
    if (differs) Q_EMIT changed();
}

std::shared_ptr<const std::vector<float>> MediaWatch::peaks(const MediaItem& item) {
    if (auto cached = AudioCache::shared().cachedPeaks(item.path)) return cached;
    if (!item.hasAudio || !requestedPeaks_.insert(item.path).second) return nullptr;
    jobs().start([link = link_, item] {
        if (AudioCache::shared().peaks(item)) post(link, [](MediaWatch& watch) { Q_EMIT watch.changed(); });
    });
    return nullptr;
}

void MediaWatch::waitForJobs() { jobs().waitForDone(); }

}  // namespace orv
