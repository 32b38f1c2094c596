#pragma once
// The two sound caches on disk, "Audio Cache" (decoded media sound) and "Mix
// Cache" (track stems), kept within a budget: at launch each is trimmed,
// least recently used first, so that the editor never fills the user's disk
// with copies it can make again. A file its cache is using is never removed.
// Also the words the user is given when a cache file cannot be written.
// Thread: any; each cache decides under its own lock whether a file is in use.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orv::SoundCaches {

// What each cache may keep on disk after its launch trim.
inline constexpr std::uint64_t budgetBytes = std::uint64_t{2} << 30;  // 2 GiB
// ... and when the disk has under a tenth of its size free.
inline constexpr std::uint64_t lowSpaceBudgetBytes = std::uint64_t{512} << 20;

// The budget of a cache on a disk of `capacityBytes` with `availableBytes` free.
std::uint64_t budgetFor(std::uint64_t capacityBytes, std::uint64_t availableBytes);
// The budget of a cache folder on its own disk (budgetBytes when the disk cannot be asked).
std::uint64_t budgetFor(const std::filesystem::path& folder);

// One finished file of a cache: "<16 hex digits><extension>".
struct CacheFile {
    std::filesystem::path path;
    std::string key;  // the 16 hexadecimal digits
    std::uint64_t bytes = 0;
    std::int64_t usedNanoseconds = 0;  // since 1970: when it was last written or used
};

// When the file at `path` was last written or used (the later of its
// modification and access times), in nanoseconds since 1970; nothing when it
// cannot be read.
std::optional<std::int64_t> lastUsed(const std::filesystem::path& path);
// Marks a cache file used now (its access time; its modification time stays
// when it was written). Failures are ignored.
void markUsed(const std::filesystem::path& path);

// The key of a cache file's name, or nothing for any other name (hidden
// working files, files of other kinds).
std::optional<std::string> keyOf(std::string_view fileName, std::string_view extension);

// Removes `file` unless it was written or used since it was listed; true
// when it is gone. Called by a cache under its lock.
bool removeIfUnchanged(const CacheFile& file);

struct TrimOutcome {
    std::uint64_t keptBytes = 0;
    std::uint64_t removedBytes = 0;
    int removedFiles = 0;
};

// Removes the cache files of `folder` with `extension`, least recently used
// first, until those left fit `budget`. `removeUnlessInUse` removes one file
// unless its cache is using it (and says whether it is gone); files written
// or used after the trim began are never removed.
TrimOutcome trimFolder(const std::filesystem::path& folder, std::string_view extension, std::uint64_t budget,
                       const std::function<bool(const CacheFile&)>& removeUnlessInUse);

// The launch step: trims "Mix Cache" and "Audio Cache" to their budgets.
void trimAtLaunch();

// Why a cache file of `bytesWanted` bytes could not be written in `folder`,
// in the user's words: "no space left on the disk" when the disk has less
// room than that, else that the folder cannot be written to.
std::string writeProblem(const std::filesystem::path& folder, std::uint64_t bytesWanted);
// The same from the disk's free bytes (none when they cannot be read).
std::string writeProblemText(std::optional<std::uint64_t> availableBytes, std::uint64_t bytesWanted,
                             const std::string& folderName);

}  // namespace orv::SoundCaches
