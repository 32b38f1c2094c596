#pragma once
// Saving and loading ".orvanel" project files, with media paths relative to
// the project file so that a moved project folder finds its media again.
// Stateless; called on the main thread by the editor and on a background
// thread by the archive. Errors are ProjectFileError (model/ProjectFileError.h).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/Project.h"
#include "model/ProjectFileError.h"

namespace orv::ProjectFile {

// Writes `project` to `file` (pretty-printed JSON, sorted keys, relative media
// paths filled in) atomically and returns the project exactly as written. A
// failed save leaves any previous file as it was; leftovers of earlier saves of
// the same file that died mid-way are removed. The format tag is written as
// held. Throws ProjectFileError: encoding, with the key path, for a value that
// cannot be written or that load would refuse (no sequence, a size or rate
// below 1, a tag not beginning "tavo-orvanel-"), and then nothing is written;
// fileWrite when the file cannot be written.
Project save(const Project& project, const std::filesystem::path& file);

// Reads a project file. Media whose absolute path no longer exists are looked
// for at the folder of `file` plus their relativePath. Throws ProjectFileError:
// fileRead, decoding (message names the key path) or corruptFile (a
// well-formed project whose format tag does not begin "tavo-orvanel-").
Project load(const std::filesystem::path& file);

// A copy whose media items carry relativePath = relative(path, folder of
// `file`), or none where the paths share only the root.
Project withRelativePaths(const Project& project, const std::filesystem::path& file);

// `path` relative to the folder `base`, both standardised first: ".." for each
// component of base after the shared ones, then the rest of path. Absent when
// path is empty or the two share fewer than two components (only "/").
// Components compare byte for byte (Linux file names are bytes).
std::optional<std::string> relative(std::string_view path, std::string_view base);

// `path` with "." components and empty components dropped and each ".." folded
// into the component before it ("/a/./b/../c" -> "/a/c"); ".." at the root is dropped.
std::string standardized(std::string_view path);

}  // namespace orv::ProjectFile
