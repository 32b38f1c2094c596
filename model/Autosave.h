#pragma once
// Recovery copies of the open project and crash detection across launches,
// for every editor running on one support folder at once. Records live in
// the "Autosave" support folder, one per project and editor, named
// "<project id>.<owner>.autosave" (the owner as OwnedFiles writes it: the
// editor's process id and machine); each running editor keeps its own
// session marker "session-<owner>.lock", holding its process id, from
// beginSession until endSession. No editor deletes a marker or a record of
// another editor that still runs. What earlier builds stored stays
// understood: a record named "<project id>.autosave" and a single
// "session.lock" holding a process id.
//
// Main thread only. Only write reports an error (so the editor can say that
// its recovery copy is missing); the others ignore file-system failures and
// do what they can.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/AutosaveRecord.h"
#include "model/Project.h"
#include "model/ProjectFileError.h"

namespace orv::Autosave {

// This editor's record file of a project: "Autosave"/<id>.<owner>.autosave.
std::filesystem::path recordPath(const Uuid& projectID);
// This editor's session marker: "Autosave"/session-<owner>.lock.
std::filesystem::path sessionMarkerPath();

// Writes the project's record (compact JSON, saved = now) atomically,
// replacing this editor's earlier one. Gives nothing when written, else the
// error with a message for the user: encoding (a value that cannot be written
// or read back, with its key path; nothing is written and any earlier record
// stays) or fileWrite.
std::optional<ProjectFileError> write(const Project& project, const std::optional<std::string>& originalPath);

// The records this editor may offer, newest `saved` first (listing order
// among equal times): its own and those of editors that have died. Records of
// an editor that still runs, here or on another machine, are left out; so are
// records named without an owner while a "session.lock" names a process that
// runs (an earlier build's editor). Only names whose extension is exactly
// "autosave" count; files that cannot be read or decoded are skipped and left
// on disk.
std::vector<std::pair<std::filesystem::path, AutosaveRecord>> pending();

// True when an earlier editor on this machine ended without endSession: a
// marker "session-<owner>.lock" whose process is gone, or a "session.lock"
// holding a process id above 0, not ours, for which kill(pid, 0) reports "no
// such process". Such markers are removed (the crash is told once); then this
// editor's own marker is written.
bool beginSession();

// Removes this editor's session marker (a clean quit).
void endSession();

// Deletes this editor's record of the project, if any; another editor's
// record of the same project stays.
void discard(const Project& project);

// Moves a record file to the user's Trash (freedesktop home trash).
void trash(const std::filesystem::path& record);

}  // namespace orv::Autosave
