#include "engine/SoundCaches.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "engine/AudioCache.h"
#include "engine/EngineLog.h"
#include "engine/Stems.h"
#include "model/AppFolders.h"

namespace orv::SoundCaches {

namespace fs = std::filesystem;

std::uint64_t budgetFor(std::uint64_t capacityBytes, std::uint64_t availableBytes) {
    return availableBytes < capacityBytes / 10 ? lowSpaceBudgetBytes : budgetBytes;
}

std::uint64_t budgetFor(const fs::path& folder) {
    std::error_code error;
    const fs::space_info space = fs::space(folder, error);
    if (error) return budgetBytes;
    return budgetFor(space.capacity, space.available);
}

std::optional<std::string> keyOf(std::string_view fileName, std::string_view extension) {
    constexpr std::size_t digits = 16;
    if (fileName.size() != digits + extension.size() || !fileName.ends_with(extension)) return std::nullopt;
    const std::string_view key = fileName.substr(0, digits);
    const bool hex = std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    if (!hex) return std::nullopt;
    return std::string(key);
}

std::optional<std::int64_t> lastUsed(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    const auto nanoseconds = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
    return std::max(nanoseconds(info.st_mtim), nanoseconds(info.st_atim));
}

void markUsed(const fs::path& path) {
    const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

bool removeIfUnchanged(const CacheFile& file) {
    std::error_code error;
    const std::optional<std::int64_t> used = lastUsed(file.path);
    if (!used) return !fs::exists(file.path, error);  // already gone
    if (*used != file.usedNanoseconds) return false;
    fs::remove(file.path, error);
    if (error) qCWarning(lcEngine) << "sound cache: a file could not be removed:" << error.message().c_str();
    return !error;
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

void trimAtLaunch() {
    const auto report = [](const char* name, const TrimOutcome& outcome) {
        if (outcome.removedFiles > 0)
            qCInfo(lcEngine) << "sound cache:" << name << "trimmed by" << outcome.removedFiles << "files,"
                             << outcome.removedBytes / (1024 * 1024) << "MB;" << outcome.keptBytes / (1024 * 1024)
                             << "MB kept";
    };
    report("Mix Cache", Mixer::trimStemFiles(budgetFor(AppFolders::sub("Mix Cache"))));
    report("Audio Cache", AudioCache::shared().trim(budgetFor(AppFolders::sub("Audio Cache"))));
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
