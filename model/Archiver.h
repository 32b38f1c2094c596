#pragma once
// Archive folders: a project gathered with copies of its media and look-up
// tables into "<name> (Archive)" inside a chosen folder, with a project file
// that points at the copies. Runs on one background thread; touches only the
// file system and its own copy of the project.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "model/Project.h"

namespace orv {

// A failed archive step: which file and the file-system error. Whatever was
// copied before the failure stays on disk.
class ArchiveError : public std::runtime_error {
public:
    ArchiveError(const std::string& message, std::error_code error, std::filesystem::path path)
        : std::runtime_error(message), error_(error), path_(std::move(path)) {}
    const std::error_code& error() const { return error_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::error_code error_;
    std::filesystem::path path_;
};

namespace Archiver {

// Makes the archive folder inside `destination` ("Media", "LUTs" when a clip
// grade uses a table, and "<safe name>.orvanel"), copying every media file and
// table that exists as a regular file (anything else counts as missing and
// keeps its old path). `progress`, if given, gets (i + 1) / n after each
// copied media item i of n. Returns the archived project file's path; throws
// ArchiveError naming the file on the first failure.
std::filesystem::path collect(const Project& project, const std::filesystem::path& destination,
                              std::function<void(double)> progress = {});

// The project name with "/", ":" and control characters replaced by "-";
// "Untitled Project" when the name is empty.
std::string safeName(std::string_view projectName);

}  // namespace Archiver
}  // namespace orv
