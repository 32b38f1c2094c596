#pragma once
// What the two sound caches on disk, "Audio Cache" (decoded media sound) and
// "Mix Cache" (track stems), share: their files' names and times of use, the
// least-recently-used trim of a folder to a budget, the shared lock that keeps
// a file in use from being removed by any editor, and the words the user is
// given when a cache file cannot be written. The budgets and the launch trim
// sit above the caches (SoundCacheLaunch).
//
// "In use" across editors: a reader holds a shared lock (flock) on a cache
// file for as long as it reads it, taken by openInUse; a remover takes the
// exclusive lock and removes the file only while it holds it. Neither ever
// waits for the other: a reader that locked first makes the remover keep the
// file; a file a remover holds counts as gone for the reader, which makes it
// again. On a disk that refuses locks (some network homes) only each cache's
// own table keeps its files in use, and the log says so once per run.
// Thread: any; each cache decides under its own lock whether this run uses a file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orv::SoundCaches {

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

// Opens the cache file at `path` for reading under the shared lock, without
// waiting, and marks it used. -1 when there is no file there any more, and
// while a remover holds it (it is being removed: the caller makes it again).
// On a disk that refuses locks the file is opened without one. The caller
// owns the descriptor; the lock lasts until it, and every mapping made of
// it, is closed.
int openInUse(const std::filesystem::path& path);
// Opens the cache file at `path` for lockToRemove: for writing, since a
// network disk grants the exclusive lock only to a writer; never creates a
// file, never follows a link, and only a regular file. -1 with errno when it
// cannot (ENOENT: there is no file). The caller owns the descriptor.
int openToRemove(const std::filesystem::path& path);
// Tries the exclusive lock on `descriptor` (from openToRemove) without
// waiting: false when another descriptor, of this editor or another, holds
// the file in use. True as well on a disk that refuses locks: the caller's
// own table of what this run uses is then all that decides.
// Asked on a descriptor that holds the shared lock, the kernel does not turn
// that lock into the exclusive one in one step: it lets the shared lock go,
// then tries; a failed try leaves the descriptor with no lock at all. So it
// is never asked on a descriptor whose shared lock is still needed.
bool lockToRemove(int descriptor);

// The call every cache file lock goes through: flock(2), or in a test one
// that answers as a disk without locks does (null: flock again). Setting it
// also lets the next refusal be said in the log again. Only while no cache
// file is being opened or removed.
using LockCall = int (*)(int descriptor, int operation);
void setLockCallForTesting(LockCall call);

// The key of a cache file's name, or nothing for any other name (hidden
// working files, files of other kinds).
std::optional<std::string> keyOf(std::string_view fileName, std::string_view extension);

// Removes `file` unless a reader holds it (openInUse, in any editor) or it
// was written, used or replaced since it was listed; true when it is gone.
// Called by a cache under its lock.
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

// Why a cache file of `bytesWanted` bytes could not be written in `folder`,
// in the user's words: "no space left on the disk" when the disk has less
// room than that, else that the folder cannot be written to.
std::string writeProblem(const std::filesystem::path& folder, std::uint64_t bytesWanted);
// The same from the disk's free bytes (none when they cannot be read).
std::string writeProblemText(std::optional<std::uint64_t> availableBytes, std::uint64_t bytesWanted,
                             const std::string& folderName);

}  // namespace orv::SoundCaches
