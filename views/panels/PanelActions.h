#pragma once
// The controller actions the AUDIO and COLOR panels call, in one place:
// the focus clips, the keyframes at the playhead, beat marking and the
// voice-over take. Main thread (the controller's).
#include <optional>

#include "model/Project.h"

namespace orv {

class EditorModel;

namespace PanelActions {

std::optional<Clip> focusVideoClip(const EditorModel& m);
std::optional<Clip> focusAudioClip(const EditorModel& m);
void addVolumeKey(EditorModel& m, double gainDB);
void addPanKey(EditorModel& m, double pan);
void detectBeats(EditorModel& m);
void toggleVoiceOver(EditorModel& m);

}  // namespace PanelActions

}  // namespace orv
