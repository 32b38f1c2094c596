#pragma once
// The working file of an export: written under a hidden name in its
// destination's folder and renamed over the destination only once complete,
// so a killed export never leaves a file that looks finished under the name
// the user chose. The name carries its writer (OwnedFile::beside:
// ".<destination name>.tavo-orvanel-<pid>-<host>-<random>.part"), so the next
// export to that folder can remove what a killed export left and never a
// working file of an export that still runs, here or on another machine.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "model/OwnedFile.h"

namespace orv {

// The working file of one export. Owned by the thread that runs the export.
class UnfinishedFile {
public:
    // Removes dead processes' leftovers from the destination's folder, then
    // creates this one exclusively (never following a link). Throws
    // std::system_error with the system's reason when it cannot be created.
    explicit UnfinishedFile(const std::filesystem::path& destination);
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;

    const std::filesystem::path& path() const { return file_->path(); }
    const std::filesystem::path& destination() const { return destination_; }

    // Renames the complete file over the destination. Throws std::system_error.
    void moveIntoPlace();

    // `message` (a writer's error) naming the destination where it names the working file.
    std::string shownAsDestination(std::string message) const;

private:
    std::filesystem::path destination_;
    std::optional<OwnedFile> file_;  // removed when dropped unless moved into place
};

// "\"<file name>\" could not be written: <reason>." — how a file that cannot
// be made or placed is named to the user, as the writer names its own failures.
std::string notWritten(const std::filesystem::path& file, const std::system_error& error);

}  // namespace orv
