#pragma once
// Recovery copies of the open project and crash detection across launches.
// Records live in the "Autosave" support folder, one per project, named
// "<project id>.autosave"; "session.lock" holds the running process's id from
// beginSession until endSession. Main thread only. No operation reports an
// error: every file-system failure is ignored and the operation does what it can.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/AutosaveRecord.h"
#include "model/Project.h"

namespace orv::Autosave {

// The record file of a project: "Autosave"/<id>.autosave.
std::filesystem::path recordPath(const Uuid& projectID);

// Writes the project's record (compact JSON, saved = now) atomically,
// replacing any earlier one. Nothing is written when a value cannot be encoded.
void write(const Project& project, const std::optional<std::string>& originalPath);

// Every readable record, newest `saved` first (listing order among equal
// times). Only names whose extension is exactly "autosave" count; files that
// cannot be read or decoded are skipped and left on disk.
std::vector<std::pair<std::filesystem::path, AutosaveRecord>> pending();

// True when the previous run ended without endSession: "session.lock" holds
// a process id above 0, not ours, for which kill(pid, 0) reports "no such
// process". Then records this process's id in the marker.
bool beginSession();

// Removes the session marker (a clean quit).
void endSession();

// Deletes the project's record, if any.
void discard(const Project& project);

// Moves a record file to the user's Trash (freedesktop home trash).
void trash(const std::filesystem::path& record);

}  // namespace orv::Autosave
