#pragma once
// Posters and filmstrips of media items for the media bin, the Source viewer
// and the timeline: made once per item on one background worker of the
// cache's own ("tavo.orvanel.thumbs", jobs one after another), kept for the
// life of the process, dropped only by `forget`.
//
// Pictures are small: a picture item's thumbnail is at most 320 pixels on its
// longer side, a movie frame fits 320 × 180 (aspect kept). Both are upright.
//
// Threads: `request`, `forget` and the readers may be called from any thread
// (the editor calls them on the main thread). One mutex guards the tables and
// is never held while a picture is made. A request's `done` is posted to the
// Qt main thread (the thread of the QCoreApplication) after the job has stored
// its results, so views may redraw from it directly; it runs when that
// thread's event loop next turns. Without a QCoreApplication there is no main
// loop to post to, and `done` runs on the worker. Once stopped (the
// application's end) nothing more is made or posted.
#include <QImage>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/SerialQueue.h"
#include "model/Project.h"
#include "platform/media/MediaTime.h"

namespace orv {

class ThumbCache {
public:
    static constexpr int pictureThumbnailSize = 320;  // pixels, longer side of a picture item's thumbnail
    static constexpr int movieFrameWidth = 320;       // pixels, box of a movie frame
    static constexpr int movieFrameHeight = 180;
    static constexpr int filmstripLength = 24;        // frames asked for
    static constexpr std::int32_t timescale = 600;

    static ThumbCache& shared();

    // Starts a job for `item` unless it already has a poster or a job queued or
    // running; returns at once. `done` runs once, on the main thread, after a
    // started job has stored its results, and never when no job was started.
    void request(const MediaItem& item, std::function<void()> done);

    // Drops the item's poster and filmstrip. A job already queued or running for
    // it still finishes and stores what it makes.
    void forget(const Uuid& id);

    // The application's end, before its event loop's leftovers are dropped:
    // queued jobs are dropped (their `done` never runs), the running one skips
    // the frames it has not made yet and posts nothing, and the worker is
    // joined. Later requests are ignored. Not on the worker.
    void stop();

    // The item's poster; none when none was made. QImage copies share pixels.
    std::optional<QImage> thumb(const Uuid& id) const;

    // The item's filmstrip in time order (at most 24 pictures); empty when none.
    std::vector<QImage> strip(const Uuid& id) const;

    // Where a movie of `durationSeconds` has its poster taken: the smaller of
    // 10 % of the duration and 1 s, timescale 600.
    static media::MediaTime posterTime(double durationSeconds);

    // The 24 filmstrip times: centres of 24 equal slices, timescale 600.
    static std::vector<media::MediaTime> filmstripTimes(double durationSeconds);

    // A filmstrip from `frameAt` (none for a frame that could not be made) at
    // `times`: a failed frame repeats the last picture already in the strip, or
    // adds nothing while the strip is still empty.
    static std::vector<QImage> filmstrip(const std::vector<media::MediaTime>& times,
                                         const std::function<std::optional<QImage>(const media::MediaTime&)>& frameAt);

    ThumbCache(const ThumbCache&) = delete;
    ThumbCache& operator=(const ThumbCache&) = delete;
    ~ThumbCache();

private:
    friend struct ThumbCacheTesting;  // holds the queue in tests
    ThumbCache();
    // Queues `job` on the worker behind everything queued so far.
    void enqueue(std::function<void()> job);
    void make(const MediaItem& item, const std::string& key, const std::function<void()>& done);

    mutable std::mutex lock;
    std::unordered_map<std::string, QImage> thumbs;      // by id's UUID text
    std::unordered_map<Uuid, std::vector<QImage>> strips;  // by id
    std::unordered_set<std::string> pending;               // UUID texts queued or running
    std::atomic<bool> stopped_ = false;

    // Last: its jobs use the members above. Below playback and export, which
    // run at the default priority. Under `lock`; null once stopped.
    std::unique_ptr<SerialQueue> queue_ =
        std::make_unique<SerialQueue>("tavo.orvanel.thumbs", SerialQueue::Options{SerialQueue::AtEnd::dropQueued, 10});
};

}  // namespace orv
