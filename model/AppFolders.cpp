/*
 * Finds the per-user support folder and named subfolders under it, creating them as it goes. A set
 * override wins, then an absolute XDG_DATA_HOME, then HOME's .local/share, then the temp
 * directory.
 */
#include "model/AppFolders.h"

#include <cstdlib>
#include <system_error>

namespace orv::AppFolders {

std::optional<std::filesystem::path>& baseOverride() {
    static std::optional<std::filesystem::path> value;
    return value;
}

namespace {
std::filesystem::path userDataFolder() {
    // Only an absolute XDG_DATA_HOME is used; an empty or relative one is skipped.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local/share";
    return std::filesystem::temp_directory_path();
}
}  // namespace

std::filesystem::path support() {
    // An override is returned as it is, without being created.
    if (const auto& base = baseOverride()) return *base;
    auto folder = userDataFolder() / "TAVO Orvanel";
    std::error_code ignored;
    // A creation failure is ignored; the path is returned anyway.
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

std::filesystem::path sub(std::string_view name) {
    auto folder = support() / std::filesystem::path(name);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

}  // namespace orv::AppFolders
