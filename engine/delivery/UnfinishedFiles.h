#pragma once
// Files of jobs that have not finished: an export's working file beside its
// destination, and the temporary files of a job (the mix of an export, the
// sound of a transcription) in the temporary folder. Each carries the id of
// the process that writes it, so that a later run can tell the files of a
// process that died (killed mid-export) from those of one still running, and
// remove only the former. Only "no such process" counts as gone: a process
// we may not signal is alive, and so is this one.
//
// An export is written under a hidden working name in its destination's
// folder and renamed over the destination only once complete, so a killed
// export never leaves a file that looks finished under the name the user chose.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

namespace UnfinishedFiles {

// True when `pid` names no process (kill(pid, 0) fails with ESRCH); never
// for this process or an id of 0 or below.
bool ownerIsGone(std::int64_t pid);

// "<prefix><pid>-<UUID><suffix>" for this process, e.g.
// "tavo-orvanel-mix-4242-0F8E….caf" (a new UUID each call).
std::string temporaryName(std::string_view prefix, std::string_view suffix);
// The process id in a name made by temporaryName with a prefix
// "tavo-orvanel-<word>-"; none for any other name.
std::optional<std::int64_t> temporaryOwner(std::string_view name);
// Removes the regular files in `folder` named by temporaryName whose process
// is gone. Errors are logged and passed over. Any thread.
void removeStaleTemporaryFiles(const std::filesystem::path& folder);
// The same in the temporary folder (TMPDIR, else /tmp): for the editor's start.
void removeStaleTemporaryFiles();

// The working name of an export to `destination`: "." + the destination's
// name + ".tavo-orvanel-<pid>-<host>-<random>.part", in the same folder. The
// host is this machine's 8-digit host id, so a run on another machine
// sharing the folder never takes a live file of ours for a dead one. A long
// name is shortened (on a character boundary) to keep within 255 bytes.
std::filesystem::path workingName(const std::filesystem::path& destination);
// The process id in a working name, when it was made on this machine.
std::optional<std::int64_t> workingOwner(std::string_view name);
// Removes the working files of exports in `folder` whose process is gone.
void removeStaleWorkingFiles(const std::filesystem::path& folder);

}  // namespace UnfinishedFiles

// The working file of one export. Owned by the thread that runs the export.
class UnfinishedFile {
public:
    // Removes dead processes' working files from the destination's folder,
    // then creates this one exclusively (never following a link). Throws
    // std::system_error with the system's reason when it cannot be created.
    explicit UnfinishedFile(const std::filesystem::path& destination);
    // Removes the working file unless it was moved into place.
    ~UnfinishedFile();
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& destination() const { return destination_; }

    // Renames the complete file over the destination. Throws std::system_error.
    void moveIntoPlace();

    // `message` (a writer's error) naming the destination where it names the working file.
    std::string shownAsDestination(std::string message) const;

private:
    std::filesystem::path destination_;
    std::filesystem::path path_;
    bool placed_ = false;
};

// "\"<file name>\" could not be written: <reason>." — how a file that cannot
// be made or placed is named to the user, as the writer names its own failures.
std::string notWritten(const std::filesystem::path& file, const std::system_error& error);

}  // namespace orv
