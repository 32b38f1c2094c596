#pragma once
// Recovery copies of the open project and crash detection across launches.
// Records live in the "Autosave" support folder, one per project, named
// "<project id>.autosave"; "session.lock" holds the running process's id from
// beginSession until endSession. Main thread only. Only write reports an
// error (so the editor can say that its recovery copy is missing); the others
// ignore file-system failures and do what they can.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/AutosaveRecord.h"
#include "model/Project.h"
#include "model/ProjectFileError.h"

namespace orv::Autosave {

// The record file of a project: "Autosave"/<id>.autosave.
std::filesystem::path recordPath(const Uuid& projectID);

// Writes the project's record (compact JSON, saved = now) atomically,
// replacing any earlier one. Gives nothing when written, else the error with a
// message for the user: encoding (a value that cannot be written or read back,
// with its key path; nothing is written and any earlier record stays) or
// fileWrite.
std::optional<ProjectFileError> write(const Project& project, const std::optional<std::string>& originalPath);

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
