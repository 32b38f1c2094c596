#pragma once
// The controller actions the timeline's controls call (toolbar, sequence
// switcher, track headers, ruler menu, double click, drops, clip menu), in one
// place. Each forwards to the EditorModel action of the same name.
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "model/Project.h"

namespace orv {

class EditorModel;

namespace timelineactions {

void bladeAllAtPlayhead(EditorModel& m);
void addMarker(EditorModel& m);
void removeMarkerNear(EditorModel& m, std::int64_t frame);
void insertEdit(EditorModel& m);
void overwriteEdit(EditorModel& m);
void openSequence(EditorModel& m, const Uuid& sequenceID);
void addTrack(EditorModel& m, TrackKind kind);
void removeEmptyTrack(EditorModel& m, TrackRef track);
void dropMedia(EditorModel& m, const Uuid& mediaID, std::int64_t frame, std::optional<int> videoTrack,
               std::optional<int> audioTrack);
// Imports the files; `completion` receives the new media ids on the main thread.
void importFiles(EditorModel& m, std::vector<std::filesystem::path> files,
                 std::function<void(std::vector<Uuid>)> completion);
void copySelection(EditorModel& m);
void deleteSelection(EditorModel& m, bool ripple);
void paste(EditorModel& m);
void nestSelection(EditorModel& m);
void addTransition(EditorModel& m, TransitionKind kind);
void splitEdit(EditorModel& m, bool jCut, std::int64_t frames);
void freezeFrameAtPlayhead(EditorModel& m);

}  // namespace timelineactions

}  // namespace orv
