#include "engine/SoundCaches.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/EngineLog.h"

namespace orv::SoundCaches {

namespace fs = std::filesystem;

std::optional<std::string> keyOf(std::string_view fileName, std::string_view extension) {
    constexpr std::size_t digits = 16;
    if (fileName.size() != digits + extension.size() || !fileName.ends_with(extension)) return std::nullopt;
    const std::string_view key = fileName.substr(0, digits);
    const bool hex = std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    if (!hex) return std::nullopt;
    return std::string(key);
}

namespace {

std::int64_t usedNanoseconds(const struct stat& info) {
    const auto nanoseconds = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
    return std::max(nanoseconds(info.st_mtim), nanoseconds(info.st_atim));
}

std::atomic<LockCall> lockCall{nullptr};
std::atomic<bool> refusalSaid{false};

// How a try of a lock ended. `refused`: the disk has no locks (or a
// network disk's emulation turns the request down); `failed`: any other error.
enum class Locked { taken, heldElsewhere, refused, failed };

// One try of `operation` (LOCK_SH or LOCK_EX) without waiting. A disk that
// refuses locks is said once per run, not at every file.
Locked tryLock(int descriptor, int operation) {
    const LockCall call = lockCall.load();
    int result = -1;
    do result = call ? call(descriptor, operation | LOCK_NB) : ::flock(descriptor, operation | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) return Locked::taken;
    const int error = errno;
    if (error == EWOULDBLOCK) return Locked::heldElsewhere;
    if (error != ENOLCK && error != EOPNOTSUPP && error != EBADF && error != EINVAL) {
        qCWarning(lcEngine) << "sound cache: a file cannot be locked:" << std::strerror(error);
        return Locked::failed;
    }
    if (!refusalSaid.exchange(true))
        qCWarning(lcEngine,
                  "sound cache: the disk does not lock files (%s): only this editor's own use keeps its cache "
                  "files from being removed",
                  std::strerror(error));
    return Locked::refused;
}

}  // namespace

std::optional<std::int64_t> lastUsed(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return usedNanoseconds(info);
}

void markUsed(const fs::path& path) {
    const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

int openInUse(const fs::path& path) {
    // A file removed between its opening and its lock may have been written
    // again under its name: that one is opened instead.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return -1;
        // Never waits: a remover holds the file only to unlink it, and the
        // caller may hold a lock of its own (the main thread waits on it).
        // Without a lock (a disk that has none) it is read unguarded rather than not at all.
        if (tryLock(descriptor, LOCK_SH) == Locked::heldElsewhere) {
            ::close(descriptor);
            return -1;
        }
        struct stat info {};
        if (::fstat(descriptor, &info) == 0 && info.st_nlink > 0) {
            const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
            ::futimens(descriptor, times);
            return descriptor;
        }
        ::close(descriptor);
    }
    return -1;
}

int openToRemove(const fs::path& path) {
    // Non-blocking, so a pipe put in the file's place is not waited on.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) return -1;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        errno = EINVAL;
        return -1;
    }
    return descriptor;
}

bool lockToRemove(int descriptor) {
    const Locked locked = tryLock(descriptor, LOCK_EX);
    return locked == Locked::taken || locked == Locked::refused;
}

void setLockCallForTesting(LockCall call) {
    lockCall.store(call);
    refusalSaid.store(false);
}

bool removeIfUnchanged(const CacheFile& file) {
    const int descriptor = openToRemove(file.path);
    if (descriptor < 0) return errno == ENOENT;  // already gone
    // Under the exclusive lock: the name still gives this file, and it was
    // not written or used since it was listed.
    struct stat opened {}, named {};
    bool removed = lockToRemove(descriptor) && ::fstat(descriptor, &opened) == 0 &&
                   ::lstat(file.path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
                   opened.st_dev == named.st_dev && usedNanoseconds(opened) == file.usedNanoseconds;
    // Unlinked before the lock is let go, so a reader that opened it meanwhile finds it gone.
    if (removed && ::unlink(file.path.c_str()) != 0 && errno != ENOENT) {
        qCWarning(lcEngine) << "sound cache: a file could not be removed:" << std::strerror(errno);
        removed = false;
    }
    ::close(descriptor);
    return removed;
}

TrimOutcome trimFolder(const fs::path& folder, std::string_view extension, std::uint64_t budget,
                       const std::function<bool(const CacheFile&)>& removeUnlessInUse) {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t began = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    std::vector<CacheFile> files;
    TrimOutcome outcome;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::optional<std::string> key = keyOf(it->path().filename().string(), extension);
        std::error_code statError;
        if (!key || !it->is_regular_file(statError)) continue;
        CacheFile file{it->path(), *key, 0, 0};
        file.bytes = static_cast<std::uint64_t>(it->file_size(statError));
        const std::optional<std::int64_t> used = lastUsed(file.path);
        if (statError || !used) continue;
        file.usedNanoseconds = *used;
        outcome.keptBytes += file.bytes;
        files.push_back(std::move(file));
    }
    if (error) qCWarning(lcEngine) << "sound cache: the folder could not be read:" << error.message().c_str();
    if (outcome.keptBytes <= budget) return outcome;

    std::sort(files.begin(), files.end(), [](const CacheFile& a, const CacheFile& b) {
        return a.usedNanoseconds != b.usedNanoseconds ? a.usedNanoseconds < b.usedNanoseconds : a.path < b.path;
    });
    for (const CacheFile& file : files) {
        if (outcome.keptBytes <= budget) break;
        if (file.usedNanoseconds >= began) continue;  // someone's since the trim began
        if (!removeUnlessInUse(file)) continue;
        outcome.keptBytes -= file.bytes;
        outcome.removedBytes += file.bytes;
        ++outcome.removedFiles;
    }
    return outcome;
}

std::string writeProblem(const fs::path& folder, std::uint64_t bytesWanted) {
    std::error_code error;
    const fs::space_info space = fs::space(folder, error);
    std::optional<std::uint64_t> available;
    if (!error) available = space.available;
    return writeProblemText(available, bytesWanted, folder.filename().string());
}

std::string writeProblemText(std::optional<std::uint64_t> availableBytes, std::uint64_t bytesWanted,
                             const std::string& folderName) {
    if (availableBytes && *availableBytes < bytesWanted) return "no space left on the disk";
    return "the folder \u201C" + folderName + "\u201D cannot be written to";
}

}  // namespace orv::SoundCaches
