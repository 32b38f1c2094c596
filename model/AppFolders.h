#pragma once
// The per-user support folder "TAVO Orvanel" (under the XDG data folder,
// normally ~/.local/share) and its named subfolders, created on demand.
// Callable from any thread; baseOverride is set before other work starts
// (self-test, measurement mode, tests) and is not locked.
#include <filesystem>
#include <optional>
#include <string_view>

namespace orv::AppFolders {

// Replaces the support folder when set (tools and tests never touch the user's own).
std::optional<std::filesystem::path>& baseOverride();

// The support folder: baseOverride as it is, or the user's folder, created.
std::filesystem::path support();

// support()/name, created with any missing parents; failures are ignored
// (the caller meets them when it uses the folder).
std::filesystem::path sub(std::string_view name);

}  // namespace orv::AppFolders
