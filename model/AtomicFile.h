#pragma once
// Whole-file writes that never leave a half-written file behind.
// Thread: any; each call touches only its own temporary file.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace orv::AtomicFile {

// Writes `bytes` to a temporary file created exclusively in the target's
// folder, flushes it to disk and renames it over `file`. An existing target
// keeps its permission bits. Throws std::system_error; on failure the target
// is untouched and the temporary file removed. Temporaries of earlier writes
// of the same file whose process has died (killed mid-way) are removed first.
//
// A temporary is named temporaryPrefix(file), the writer's process id, "-",
// 16 random hexadecimal digits and ".tmp", so a later write can tell whose it
// is: one whose process still runs (or may run: this process, or one we may
// not signal) is never touched.
void write(const std::filesystem::path& file, std::string_view bytes);
// The same for content produced piece by piece: `produce` is called once with
// a function that appends bytes; the temporary file is created at the first
// bytes. An exception from `produce` leaves the target untouched and no
// temporary file behind.
void write(const std::filesystem::path& file,
           const std::function<void(const std::function<void(std::string_view)>& append)>& produce);

// ".tavo-orvanel-" and 16 hexadecimal digits that stand for the file's name on
// this host, then "-": fixed length, so a name near the length limit still works.
std::string temporaryPrefix(const std::filesystem::path& file);

}  // namespace orv::AtomicFile
