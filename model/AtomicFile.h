#pragma once
// Whole-file writes that never leave a half-written file behind.
// Thread: any; each call touches only its own temporary file.
#include <filesystem>
#include <functional>
#include <string_view>

namespace orv::AtomicFile {

// Writes `bytes` to a temporary file created exclusively in the target's
// folder (OwnedFile::beside: its name carries this process and machine),
// flushes it to disk and renames it over `file`. An existing target keeps its
// permission bits. Throws std::system_error; on failure the target is
// untouched and the temporary file removed. What killed writers left in the
// folder (OwnedFiles::removeLeftovers) is removed first; a temporary of a
// process that still runs, or may run, is never touched.
void write(const std::filesystem::path& file, std::string_view bytes);
// The same for content produced piece by piece: `produce` is called once with
// a function that appends bytes; the temporary file is created at the first
// bytes. An exception from `produce` leaves the target untouched and no
// temporary file behind.
void write(const std::filesystem::path& file,
           const std::function<void(const std::function<void(std::string_view)>& append)>& produce);

}  // namespace orv::AtomicFile
