#pragma once
// A working file of one job in the temporary folder (TMPDIR, else /tmp),
// named by a fixed prefix, this process's id, a new UUID and a suffix
// ("tavo-orvanel-mix-<pid>-<UUID>.caf", UnfinishedFiles::temporaryName). It
// is created exclusively (O_EXCL, mode 0600, never following a link planted
// under its name) and removed when the object goes, whatever the job's
// outcome; a process killed before that leaves it to the next run's start
// (UnfinishedFiles::removeStaleTemporaryFiles). Owned by one thread.
#include <filesystem>
#include <string_view>

namespace orv {

class TemporaryFile {
public:
    // Throws std::filesystem::filesystem_error when no file can be created.
    TemporaryFile(std::string_view prefix, std::string_view suffix);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace orv
