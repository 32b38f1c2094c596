#include "engine/delivery/Relinker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <system_error>

#include "engine/delivery/MediaProbe.h"
#include "model/TextEncoding.h"

namespace orv::Relinker {

namespace fs = std::filesystem;

namespace {

std::string nameKey(const fs::path& path) {
    std::string name = path.filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

bool hidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

// The visible entries of one folder in name order; none when it cannot be read.
std::vector<fs::directory_entry> listing(const fs::path& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error))
        if (!hidden(it->path())) entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    return entries;
}

}  // namespace

std::unordered_map<Uuid, std::string> search(const std::vector<MediaItem>& items, const fs::path& folder) {
    std::map<std::string, std::vector<const MediaItem*>> table;
    for (const MediaItem& item : items) table[nameKey(item.path)].push_back(&item);
    std::unordered_map<Uuid, std::string> found;

    // The chosen folder itself may be a link; nothing below it is followed.
    std::error_code error;
    const fs::file_status root = fs::status(folder, error);
    if (error || !fs::is_directory(root)) return found;

    // Depth first: each folder's entries in turn, a subfolder's entries
    // right after the subfolder itself.
    struct Level {
        std::vector<fs::directory_entry> entries;
        std::size_t next = 0;
    };
    std::vector<Level> stack;
    stack.push_back({listing(folder), 0});
    std::int64_t count = 0;
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.entries.size()) {
            stack.pop_back();
            continue;
        }
        const fs::directory_entry entry = level.entries[level.next++];
        if (++count > maxEntries) break;
        const fs::file_status status = entry.symlink_status(error);
        if (error || fs::is_symlink(status)) continue;
        if (fs::is_directory(status)) {
            stack.push_back({listing(entry.path()), 0});
            continue;
        }
        if (!fs::is_regular_file(status)) continue;  // a pipe or device of the right name is never opened
        if (!TextEncoding::isUTF8(entry.path().string())) continue;  // the project could not be saved with it
        auto candidates = table.find(nameKey(entry.path()));
        if (candidates == table.end()) continue;
        for (const MediaItem* item : candidates->second) {
            if (found.contains(item->id)) continue;
            if (item->kind == MediaKind::image) {
                found[item->id] = fs::absolute(entry.path()).string();
                continue;
            }
            try {
                const MediaItem probed = MediaProbe::probe(entry.path().string());
                if (std::abs(probed.duration - item->duration) < durationTolerance)
                    found[item->id] = fs::absolute(entry.path()).string();
            } catch (const std::exception&) {
                // Not readable as media: the item stays free for a later file.
            }
        }
    }
    return found;
}

}  // namespace orv::Relinker
