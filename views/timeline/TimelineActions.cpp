#include "views/timeline/TimelineActions.h"

#include "editor/EditorModel.h"

// Actions of the controller that are not part of it yet do nothing here; each
// is one line to wire once the controller has it.
namespace orv::timelineactions {

void bladeAllAtPlayhead(EditorModel&) {}
void addMarker(EditorModel&) {}
void removeMarkerNear(EditorModel&, std::int64_t) {}
void insertEdit(EditorModel&) {}
void overwriteEdit(EditorModel&) {}
void openSequence(EditorModel&, const Uuid&) {}
void addTrack(EditorModel&, TrackKind) {}
void removeEmptyTrack(EditorModel&, TrackRef) {}
void dropMedia(EditorModel&, const Uuid&, std::int64_t, std::optional<int>, std::optional<int>) {}
void importFiles(EditorModel&, std::vector<std::filesystem::path>, std::function<void(std::vector<Uuid>)>) {}
void copySelection(EditorModel&) {}
void deleteSelection(EditorModel&, bool) {}
void paste(EditorModel&) {}
void nestSelection(EditorModel&) {}
void addTransition(EditorModel&, TransitionKind) {}
void splitEdit(EditorModel&, bool, std::int64_t) {}
void freezeFrameAtPlayhead(EditorModel&) {}

}  // namespace orv::timelineactions
