#pragma once
// MediaWatch: what the views show of media files without waiting for the
// disk on the main thread: whether each file is there, and its waveform
// peaks. The bin's tiles and the timeline's canvases each keep one.
//
// Whether a file exists is tested in the background: first when a path is
// asked about, then every `refreshSeconds` for every path asked about so far,
// whether or not anyone asks again (a view that keeps what it was told, such
// as the bin's tiles, learns of a file that went away all the same), and
// whenever an answer older than that is asked for. Until the first answer a
// file counts as present. Peaks come from the sound cache's table; missing
// ones are asked for once per path on a few threads of their own (the sound
// cache decodes a file once however many ask), and asked for again when a
// file that was missing is found again. `changed` is emitted on the main
// thread when peaks arrived or a file's presence changed, so the views draw
// again.
//
// Main thread only, except the background jobs, which touch nothing but
// their own results and the sound cache.
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/Project.h"

class QTimer;

namespace orv {

class MediaWatch final : public QObject {
    Q_OBJECT
public:
    static constexpr double offlineRefreshSeconds = 2;

    // `refreshSeconds`: how often the files asked about are looked up again.
    explicit MediaWatch(QObject* parent = nullptr, double refreshSeconds = offlineRefreshSeconds);
    ~MediaWatch() override;  // never waits: jobs still running find it gone

    // No file at the absolute `path` as last found (an empty or relative path
    // is offline at once); asks again in the background when the answer is
    // older than refreshSeconds.
    bool offline(const std::string& path);
    // The item's peaks when the sound cache has them; else null, and for an
    // item with sound they are asked for in the background.
    std::shared_ptr<const std::vector<float>> peaks(const MediaItem& item);

    // Looks every path asked about so far up again (what the watch does every
    // refreshSeconds); a path whose lookup is still running is left to it.
    void recheck();

    // Waits for the background jobs of every watch started so far (tests).
    void waitForJobs();

    // The application's end: the jobs of every watch not started yet are
    // dropped, a sound being decoded for peaks stops, and the running jobs
    // are waited for. Later requests start nothing. Main thread.
    static void stopJobs();

Q_SIGNALS:
    // Peaks arrived or a file came or went.
    void changed();

private:
    struct Link;  // lets jobs on other threads reach this watch while it lives
    static void post(const std::shared_ptr<Link>& link, std::function<void(MediaWatch&)> work);
    // Looks the paths up in one background job.
    void lookUp(std::vector<std::string> paths);
    void answered(const std::vector<std::pair<std::string, bool>>& missing);

    struct Presence {
        bool missing = false;
        bool known = false;
        bool pending = false;
        std::chrono::steady_clock::time_point checked;
    };

    std::shared_ptr<Link> link_;
    double refreshSeconds_;
    QTimer* rounds_ = nullptr;
    std::unordered_map<std::string, Presence> presence_;
    std::unordered_set<std::string> requestedPeaks_;
};

}  // namespace orv
