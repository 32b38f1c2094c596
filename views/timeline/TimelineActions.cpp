/*
 * A forwarding layer: each function calls the EditorModel method of matching name, so the
 * timeline's controls reach the model only through this one set of entry points. Only importFiles
 * adds logic of its own, around the completion it receives.
 */
#include "views/timeline/TimelineActions.h"

#include "editor/EditorModel.h"

namespace orv::timelineactions {

// The all-tracks variant is bladeAtPlayhead with its flag set to true.
void bladeAllAtPlayhead(EditorModel& m) { m.bladeAtPlayhead(true); }
void addMarker(EditorModel& m) { m.addMarker(); }
// The frame is passed unchanged; which marker counts as near is removeMarker's rule.
void removeMarkerNear(EditorModel& m, std::int64_t frame) { m.removeMarker(frame); }
void insertEdit(EditorModel& m) { m.insertEdit(); }
void overwriteEdit(EditorModel& m) { m.overwriteEdit(); }
void openSequence(EditorModel& m, const Uuid& sequenceID) { m.openSequence(sequenceID); }
void addTrack(EditorModel& m, TrackKind kind) { m.addTrack(kind); }
void removeEmptyTrack(EditorModel& m, TrackRef track) { m.removeEmptyTrack(track); }
void dropMedia(EditorModel& m, const Uuid& mediaID, std::int64_t frame, std::optional<int> videoTrack,
               std::optional<int> audioTrack) {
    m.dropMedia(mediaID, frame, videoTrack, audioTrack);
}
void importFiles(EditorModel& m, std::vector<std::filesystem::path> files,
                 std::function<void(std::vector<Uuid>)> completion) {
    // The wrapper lets callers pass an empty std::function, which is then never called, and copies
    // the model's const vector into the by-value argument.
    m.importFiles(std::move(files), [completion = std::move(completion)](const std::vector<Uuid>& added) {
        if (completion) completion(added);
    });
}
void copySelection(EditorModel& m) { m.copySelection(); }
void deleteSelection(EditorModel& m, bool ripple) { m.deleteSelection(ripple); }
void paste(EditorModel& m) { m.paste(); }
void nestSelection(EditorModel& m) { m.nestSelection(); }
void addTransition(EditorModel& m, TransitionKind kind) { m.addTransition(kind); }
void splitEdit(EditorModel& m, bool jCut, std::int64_t frames) { m.splitEdit(jCut, frames); }
void freezeFrameAtPlayhead(EditorModel& m) { m.freezeFrameAtPlayhead(); }

}  // namespace orv::timelineactions
