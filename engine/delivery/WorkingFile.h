#pragma once
// The finished files the media makers keep in the support folder (proxies,
// reversed copies) are written under a working name first
// (OwnedFile::workingFor: "<id>-proxy.tavo-orvanel-<pid>-<host>-<random>.part.mov"
// for "<id>-proxy.mov") and moved into place when complete; a failed job's
// working file goes with it, and a killed job's is removed by the next job in
// that folder or the next launch. A second job for the same file waits for
// the first and then finds the finished file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/media/MediaTime.h"

namespace orv {

// Held for the whole job that makes `finished`; process-wide, any thread.
class WorkingFileLock {
public:
    explicit WorkingFileLock(const std::filesystem::path& finished);
    ~WorkingFileLock();
    WorkingFileLock(const WorkingFileLock&) = delete;
    WorkingFileLock& operator=(const WorkingFileLock&) = delete;

private:
    std::string key_;
    std::shared_ptr<std::mutex> mutex_;
};

// The picture size of a copy capped at 1920 × 1080: the scale factor is the
// smallest of 1, 1920 / width (when width ≥ 1) and 1080 / height (when
// height ≥ 1); each side is 2 × round(side × scale / 2), halves away from zero.
struct EvenSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const EvenSize&, const EvenSize&) = default;
};
EvenSize cappedEvenSize(double width, double height);

// Where a time lands on a writer's grid of `frameDuration` steps (rounded as
// the writer rounds): frames whose index does not grow cannot be written.
std::int64_t frameGridIndex(const media::MediaTime& t, const media::MediaTime& frameDuration);

}  // namespace orv
