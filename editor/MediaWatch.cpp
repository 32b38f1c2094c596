#include "editor/MediaWatch.h"

#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "engine/AudioCache.h"

namespace orv {

struct MediaWatch::Link {
    std::mutex lock;
    MediaWatch* watch = nullptr;
};

namespace {

// The peak jobs of every watch: a few threads of their own, so a watch that
// goes away never waits for a decode it asked for. Made after the sound
// cache, so at exit it waits for its last jobs before the cache goes.
QThreadPool& peakJobs() {
    static QThreadPool& pool = []() -> QThreadPool& {
        AudioCache::shared();
        static QThreadPool made;
        made.setMaxThreadCount(2);
        return made;
    }();
    return pool;
}

// The file lookups of every watch: one thread of their own, so a lookup never
// waits behind a long decode.
QThreadPool& lookupJobs() {
    static QThreadPool& pool = []() -> QThreadPool& {
        static QThreadPool made;
        made.setMaxThreadCount(1);
        return made;
    }();
    return pool;
}

// Set by stopJobs: no more jobs, and a decode under way ends.
std::atomic<bool> jobsStopped = false;

}  // namespace

MediaWatch::MediaWatch(QObject* parent, double refreshSeconds)
    : QObject(parent),
      link_(std::make_shared<Link>()),
      refreshSeconds_(std::isfinite(refreshSeconds) ? std::clamp(refreshSeconds, 0.001, 3600.0) : offlineRefreshSeconds),
      rounds_(new QTimer(this)) {
    link_->watch = this;
    rounds_->setInterval(static_cast<int>(std::lround(refreshSeconds_ * 1000)));
    connect(rounds_, &QTimer::timeout, this, &MediaWatch::recheck);
}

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
    const bool stale = !entry.known || now - entry.checked > std::chrono::duration<double>(refreshSeconds_);
    if (stale && !entry.pending) lookUp({path});
    // From now on this path is looked up every round, asked or not.
    if (!rounds_->isActive()) rounds_->start();
    return entry.known && entry.missing;
}

void MediaWatch::recheck() {
    std::vector<std::string> paths;
    for (const auto& [path, entry] : presence_)
        if (!entry.pending) paths.push_back(path);
    if (!paths.empty()) lookUp(std::move(paths));
}

void MediaWatch::lookUp(std::vector<std::string> paths) {
    if (jobsStopped) return;
    for (const std::string& path : paths) presence_[path].pending = true;
    lookupJobs().start([link = link_, paths = std::move(paths)] {
        std::vector<std::pair<std::string, bool>> missing;
        missing.reserve(paths.size());
        for (const std::string& path : paths) {
            std::error_code error;
            // A file that cannot be asked about (a folder without access) counts as there.
            missing.emplace_back(path, !std::filesystem::exists(path, error) && !error);
        }
        post(link, [missing = std::move(missing)](MediaWatch& watch) { watch.answered(missing); });
    });
}

void MediaWatch::answered(const std::vector<std::pair<std::string, bool>>& missing) {
    bool differs = false;
    const auto now = std::chrono::steady_clock::now();
    for (const auto& [path, gone] : missing) {
        Presence& entry = presence_[path];
        differs = differs || (entry.known ? entry.missing != gone : gone);
        if (entry.known && entry.missing && !gone) requestedPeaks_.erase(path);  // back: its sound may be read now
        entry.known = true;
        entry.pending = false;
        entry.missing = gone;
        entry.checked = now;
    }
    if (differs) Q_EMIT changed();
}

std::shared_ptr<const std::vector<float>> MediaWatch::peaks(const MediaItem& item) {
    if (auto cached = AudioCache::shared().cachedPeaks(item.path)) return cached;
    if (!item.hasAudio || jobsStopped || !requestedPeaks_.insert(item.path).second) return nullptr;
    peakJobs().start([link = link_, item] {
        if (!AudioCache::shared().source(item.path, nullptr, [] { return jobsStopped.load(); })) return;
        if (AudioCache::shared().peaks(item)) post(link, [](MediaWatch& watch) { Q_EMIT watch.changed(); });
    });
    return nullptr;
}

void MediaWatch::stopJobs() {
    jobsStopped = true;
    for (QThreadPool* pool : {&lookupJobs(), &peakJobs()}) {
        pool->clear();
        pool->waitForDone();
    }
}

void MediaWatch::waitForJobs() {
    lookupJobs().waitForDone();
    peakJobs().waitForDone();
}

}  // namespace orv
