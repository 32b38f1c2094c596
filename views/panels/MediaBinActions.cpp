#include "views/panels/MediaBinActions.h"

#include "editor/EditorModel.h"

namespace orv::MediaBinActions {

void openInSource(EditorModel& m, const Uuid& mediaID) { m.loadSource(mediaID); }

void reveal(EditorModel& m, const MediaItem& item) { m.host().revealInFileManager(item.path); }

// ---- The import, proxy, relink and removal drivers ------------------------
// Not in the controller yet: until they are, these say so in the status line.

void importPanel(EditorModel& m) { m.setStatus("Importing is not part of this build yet"); }

void importFile(EditorModel& m, const std::filesystem::path&) {
    m.setStatus("Importing is not part of this build yet");
}

void makeProxy(EditorModel& m, const Uuid&) { m.setStatus("Proxies are not part of this build yet"); }

void relink(EditorModel& m) { m.setStatus("Relinking is not part of this build yet"); }

void remove(EditorModel& m, const Uuid&) { m.setStatus("Removing media is not part of this build yet"); }

}  // namespace orv::MediaBinActions
