#pragma once
// What the clip canvas draws from the media engine's caches: filmstrips,
// waveform peaks and whether a media file is offline.
//
// CanvasMedia is the drawing's view of them. TimelineMediaCache is the real
// one: it reads the picture cache (ThumbCache) and, through a MediaWatch,
// the sound cache's peaks and whether files exist, and never decodes or asks
// the disk on the calling thread. What is missing is asked for once per item
// in the background (pictures on the picture cache's own worker, peaks and
// file checks by the watch), and `changed` is emitted on the main thread when
// it has arrived, so the canvases draw again. Until the first answer a file
// counts as present.
//
// Main thread only.
#include <QImage>
#include <QObject>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editor/MediaWatch.h"
#include "model/Project.h"

namespace orv {

class CanvasMedia {
public:
    virtual ~CanvasMedia() = default;
    // The item's filmstrip scaled to `heightPx` pixels high (aspect kept), in
    // time order; empty while there is none.
    virtual const std::vector<QImage>& strip(const MediaItem& item, int heightPx) = 0;
    // The item's waveform peaks (one per 1/100 s); null while there are none.
    virtual const std::vector<float>* peaks(const MediaItem& item) = 0;
    // No file at the item's path (its proxy does not count).
    virtual bool offline(const MediaItem& item) = 0;
    // The controller's thumbsVersion at a redraw: a new value means new
    // pictures or peaks may be waiting in the engine's caches.
    virtual void sync(std::int64_t thumbsVersion) { (void)thumbsVersion; }
};

class TimelineMediaCache final : public QObject, public CanvasMedia {
    Q_OBJECT
public:
    explicit TimelineMediaCache(QObject* parent = nullptr);
    ~TimelineMediaCache() override;

    // The one cache of the application's canvases.
    static TimelineMediaCache& shared();

    const std::vector<QImage>& strip(const MediaItem& item, int heightPx) override;
    const std::vector<float>* peaks(const MediaItem& item) override;
    bool offline(const MediaItem& item) override;

    // Forgets what was read from the engine's caches when the controller
    // reports new pictures or peaks (its thumbsVersion), so they are read again.
    void sync(std::int64_t thumbsVersion) override;

    // Waits for the background jobs started so far (tests).
    void waitForJobs();

Q_SIGNALS:
    // New pictures, peaks or an offline state arrived.
    void changed();

private:
    struct Link;  // lets callbacks from other threads reach this object while it lives

    struct ScaledStrip {
        int heightPx = 0;
        std::vector<QImage> pictures;
    };

    std::shared_ptr<Link> link_;
    MediaWatch watch_;
    std::int64_t thumbsVersion_ = -1;
    std::unordered_map<Uuid, ScaledStrip> strips_;
    std::unordered_set<Uuid> requestedStrips_;
    std::unordered_map<std::string, std::shared_ptr<const std::vector<float>>> peaks_;
    const std::vector<QImage> none_;
};

}  // namespace orv
