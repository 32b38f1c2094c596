#pragma once
// For the player's benchmarks: turning the main event loop (seek completions
// and time observers arrive there), a seek that waits for its picture, and
// the folder that holds the media made for a run. Main thread only.
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/media/MediaTime.h"
#include "platform/media/Player.h"

namespace orv::benchsupport {

// Handles the events posted so far, taking at most about `slice`.
inline void pump(std::chrono::microseconds slice) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(std::max<long>(slice.count() / 1000, 1)));
}

// Keeps the event loop turning for `duration`.
inline void pumpFor(std::chrono::microseconds duration, std::chrono::microseconds slice) {
    for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < duration;) pump(slice);
}

// Seeks and turns the event loop until the picture for t is ready; false when the seek did not finish within 30 s.
inline bool seekAndWait(media::Player& player, const media::MediaTime& t) {
    bool done = false, finished = false;
    player.seek(t, [&](bool f) {
        done = true;
        finished = f;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < deadline) pump(std::chrono::milliseconds(1));
    return finished;
}

// A new folder /tmp/orv-NAME-XXXXXX for the media a run makes, removed with everything in it at the end.
class MediaFolder {
public:
    explicit MediaFolder(const std::string& name) {
        std::string pattern = "/tmp/orv-" + name + "-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path_ = pattern;
        std::fprintf(stderr, "making test media in %s ...\n", pattern.c_str());
    }
    ~MediaFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    MediaFolder(const MediaFolder&) = delete;
    MediaFolder& operator=(const MediaFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace orv::benchsupport
