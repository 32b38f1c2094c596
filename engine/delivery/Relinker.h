#pragma once
// Finds moved media again: walks a folder and all its subfolders and pairs
// each missing media item with the first file found there whose name equals
// the item's file name ignoring case; movies and sound files must also last
// as long as the item, within half a second (only such name matches are
// probed). Hidden files and folders (names beginning with a full stop) are
// not visited, symbolic links are neither followed nor taken, folders that
// cannot be read are passed over, and so are files whose paths are not UTF-8
// (a project cannot hold them); at most 200,000 entries are examined.
// Stateless; synchronous; any thread. Slow on large folders.
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/Project.h"

namespace orv::Relinker {

inline constexpr std::int64_t maxEntries = 200000;
inline constexpr double durationTolerance = 0.5;  // seconds, exclusive

// Item id → absolute path of the file found for it; items without a match have no entry.
std::unordered_map<Uuid, std::string> search(const std::vector<MediaItem>& items, const std::filesystem::path& folder);

}  // namespace orv::Relinker
