#include "engine/SoundCaches.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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
    // A file replaced while this waited (a stem written again under its
    // name) is opened once more under its new content.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return -1;
        // Waits only while a remover holds the file, which it does just to unlink it.
        int locked = -1;
        do locked = ::flock(descriptor, LOCK_SH);
        while (locked != 0 && errno == EINTR);
        if (locked != 0)  // a disk without locks: read unguarded rather than not at all
            qCWarning(lcEngine) << "sound cache: a file cannot be locked in use:" << std::strerror(errno);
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

bool lockToRemove(int descriptor) { return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0; }

bool removeIfUnchanged(const CacheFile& file) {
    const int descriptor = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return errno == ENOENT;  // already gone
    // Under the exclusive lock: the name still gives this file, and it was
    // not written or used since it was listed.
    struct stat opened {}, named {};
    bool removed = lockToRemove(descriptor) && ::fstat(descriptor, &opened) == 0 &&
                   ::stat(file.path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
                   opened.st_dev == named.st_dev && usedNanoseconds(opened) == file.usedNanoseconds;
    // Unlinked before the lock is let go, so a reader waiting for it finds the file gone.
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
