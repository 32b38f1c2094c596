#include "views/panels/AudioColorRegistration.h"

#include "views/panels/AudioWorkspace.h"
#include "views/panels/ColorWorkspace.h"

namespace orv {

void registerAudioAndColorWorkspaces(const WorkspacePlug& plug) {
    plug(Workspace::audio, [](EditorModel& m) -> QWidget* { return new AudioWorkspace(m); });
    plug(Workspace::color, [](EditorModel& m) -> QWidget* { return new ColorWorkspace(m); });
}

}  // namespace orv
