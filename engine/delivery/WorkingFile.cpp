/*
 * Per-file mutexes for jobs that make a finished file, plus the size and frame-grid arithmetic
 * those jobs share. The constructor finds or creates the mutex for a normalised path in a
 * process-wide table, counts itself and locks, and the destructor unlocks and drops the entry when
 * the count reaches zero.
 */
#include "engine/delivery/WorkingFile.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace orv {

namespace {
struct Table {
    std::mutex lock;
    std::map<std::string, std::pair<std::shared_ptr<std::mutex>, int>> entries;  // mutex, holders and waiters
};
Table& table() {
    // Never destroyed, so a lock released while statics are being torn down still finds the table.
    static Table* shared = new Table();  // kept until the process ends
    return *shared;
}
}  // namespace

WorkingFileLock::WorkingFileLock(const std::filesystem::path& finished) : key_(finished.lexically_normal().string()) {
    {
        const std::lock_guard guard(table().lock);
        // The key is normalised only lexically, so "a/./b.mov" and "a/b.mov" share a mutex, but
        // paths reached through links do not.
        auto& entry = table().entries[key_];
        if (!entry.first) entry.first = std::make_shared<std::mutex>();
        // The count goes up before the lock is taken, so a waiter keeps the entry, and so the same
        // mutex, alive.
        ++entry.second;
        mutex_ = entry.first;
    }
    mutex_->lock();
}

WorkingFileLock::~WorkingFileLock() {
    mutex_->unlock();
    const std::lock_guard guard(table().lock);
    auto found = table().entries.find(key_);
    if (found != table().entries.end() && --found->second.second == 0) table().entries.erase(found);
}

EvenSize cappedEvenSize(double width, double height) {
    double scale = 1;
    if (width >= 1) scale = std::min(scale, 1920 / width);
    if (height >= 1) scale = std::min(scale, 1080 / height);
    // For 1000 × 1001 the scale is 1 and the height becomes 2 × round(500.5) = 1002; for 3840 ×
    // 2160 the scale is 0.5, giving 1920 × 1080.
    auto even = [scale](double side) { return static_cast<int>(2 * std::round(side * scale / 2)); };
    return {even(width), even(height)};
}

std::int64_t frameGridIndex(const media::MediaTime& t, const media::MediaTime& frameDuration) {
    // The ratio of the two times is rounded to the nearest index, halves away from zero.
    return std::llround(t.seconds() / frameDuration.seconds());
}

}  // namespace orv
