/*
 * Forwards each media bin action to one controller call, or for reveal to the host; importFile
 * wraps its path in a one-element list, so each dropped file has an import call of its own.
 */
#include "views/panels/MediaBinActions.h"

#include "editor/EditorModel.h"

namespace orv::MediaBinActions {

void importPanel(EditorModel& m) { m.importPanel(); }

void importFile(EditorModel& m, const std::filesystem::path& file) { m.importFiles({file}); }

void openInSource(EditorModel& m, const Uuid& mediaID) { m.loadSource(mediaID); }

void makeProxy(EditorModel& m, const Uuid& mediaID) { m.makeProxy(mediaID); }

void reveal(EditorModel& m, const MediaItem& item) { m.host().revealInFileManager(item.path); }

void relink(EditorModel& m) { m.relinkPanel(); }

void remove(EditorModel& m, const Uuid& mediaID) { m.removeMedia(mediaID); }

}  // namespace orv::MediaBinActions
