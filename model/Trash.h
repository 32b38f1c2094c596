#pragma once
// The freedesktop.org home Trash ($XDG_DATA_HOME/Trash, normally
// ~/.local/share/Trash): the file goes to "files", a ".trashinfo" beside it in
// "info" records where it came from and when, so file managers can restore it.
// Thread: any.
#include <filesystem>

namespace orv::Trash {

// Moves `file` to the home Trash; false when it could not be moved (the file
// then stays where it was).
bool moveToTrash(const std::filesystem::path& file);

}  // namespace orv::Trash
