// Proxies and reversed copies of movies, made on the job queue with the busy
// bar's progress. Their paths go straight into the media item, without an
// undo step (the project becomes dirty so that saving keeps them); an undo to
// an older snapshot drops the path, and the next request finds the file again.
#include <filesystem>
#include <string>
#include <utility>

#include "editor/EditorModel.h"
#include "engine/delivery/ProxyMaker.h"
#include "engine/delivery/ReverseMaker.h"
#include "engine/delivery/ThumbCache.h"

namespace orv {

namespace {

// Sets one path field of the item with `id` in the open project (no step);
// false when the item is gone.
bool storePath(EditorModel& model, const Uuid& id, std::optional<std::string> MediaItem::*field, const std::string& path) {
    if (!model.project().mediaItem(id)) return false;
    Project changed = model.project();
    changed.media.modifyIf([&id](const MediaItem& item) { return item.id == id; },
                           [&](MediaItem& item) { item.*field = path; });
    model.setProject(std::move(changed));
    model.setDirty(true);
    return true;
}

}  // namespace

void EditorModel::makeProxy(const Uuid& mediaID) {
    const MediaItem* found = doc_.project.mediaItem(mediaID);
    if (!found || found->kind != MediaKind::video) return;
    const MediaItem item = *found;
    setBusy("Making a 1080p proxy of “" + item.name + "”…");
    setBusyProgress(0);
    jobQueue_->async([item, back = reply(), progress = busyProgressReporter()] {
        try {
            const std::string path = ProxyMaker::make(item, progress);
            back([item, path](EditorModel& model) {
                model.setBusy(std::nullopt);
                const bool stored = storePath(model, item.id, &MediaItem::proxyPath, path);
                ThumbCache::shared().forget(item.id);
                // Pictures made again, from the proxy.
                if (stored) model.requestThumbs(*model.project().mediaItem(item.id));
                model.setStatus("Proxy ready for “" + item.name + "”");
                model.scheduleRebuild(editRebuildDelay);
            });
        } catch (const std::exception& error) {
            back([message = std::string(error.what())](EditorModel& model) { model.jobFailed("Proxy failed", message); });
        }
    });
}

void EditorModel::makeReversed(const Uuid& mediaID) {
    const MediaItem* found = doc_.project.mediaItem(mediaID);
    if (!found || found->kind != MediaKind::video) return;
    std::error_code ignored;
    if (found->reversedPath && std::filesystem::exists(*found->reversedPath, ignored)) return;
    const MediaItem item = *found;
    setBusy("Preparing reverse playback of “" + item.name + "”…");
    setBusyProgress(0);
    jobQueue_->async([item, back = reply(), progress = busyProgressReporter()] {
        try {
            const std::string path = ReverseMaker::make(item, progress);
            back([id = item.id, path](EditorModel& model) {
                model.setBusy(std::nullopt);
                storePath(model, id, &MediaItem::reversedPath, path);
                model.scheduleRebuild(editRebuildDelay);
            });
        } catch (const std::exception& error) {
            back([message = std::string(error.what())](EditorModel& model) { model.jobFailed("Reverse failed", message); });
        }
    });
}

}  // namespace orv
