// Relinking: missing media found again in a folder tree the user picks, by
// file name and length, and pointed at their new files in one undoable step.
// The search runs on the main thread (the window waits for it).
#include <filesystem>
#include <string>
#include <unordered_map>

#include "editor/EditorModel.h"
#include "editor/UserTexts.h"
#include "engine/AssetCache.h"
#include "engine/delivery/Relinker.h"
#include "engine/delivery/ThumbCache.h"

namespace orv {

void EditorModel::relinkPanel() {
    const auto count = static_cast<long long>(missingMedia().size());
    if (count == 0) {
        raiseAlert("Nothing to relink", "Every media file in this project is where Orvanel expects it.");
        return;
    }
    OpenPanelRequest request;
    request.message = "Choose the folder that now holds the " + std::to_string(count) + " missing file" +
                      UserTexts::plural(count) + " (subfolders are searched too)";
    request.choosesFolders = true;
    const std::vector<std::filesystem::path> chosen = host_->runOpenPanel(request);
    if (!chosen.empty()) relink(chosen.front());
}

void EditorModel::relink(const std::filesystem::path& folder) {
    const std::unordered_map<Uuid, std::string> found = Relinker::search(missingMedia(), folder);
    if (found.empty()) {
        raiseAlert("No matches", "No files with the same names and lengths were found in that folder.");
        return;
    }
    const auto count = static_cast<long long>(found.size());
    const std::string files = std::to_string(count) + " file" + UserTexts::plural(count);
    edit("Relink " + files, false, true, [&found](Project& p) {
        p.media.modifyIf([&found](const MediaItem& item) { return found.contains(item.id); },
                         [&found](MediaItem& item) {
                             item.path = found.at(item.id);
                             item.proxyPath.reset();
                         });
    });
    for (const auto& [id, path] : found) {
        const MediaItem* item = project_.mediaItem(id);
        if (!item) continue;
        // Whatever was opened or decoded under this path belongs to the old state.
        AssetCache::shared().forget(item->path);
        ThumbCache::shared().forget(id);
        requestThumbs(*item);
    }
    setStatus("Relinked " + files);
}

}  // namespace orv
