/*
 * Registers a widget factory for the audio workspace and one for the color workspace with
 * WorkspaceRegistry, each building its workspace for the given EditorModel.
 */
#include "views/panels/AudioColorRegistration.h"

#include "registry/WorkspaceRegistry.h"
#include "views/panels/AudioWorkspace.h"
#include "views/panels/ColorWorkspace.h"

namespace orv {

void registerAudioAndColorWorkspaces() {
    WorkspaceRegistry::plug(Workspace::audio, [](EditorModel& m) -> QWidget* { return new AudioWorkspace(m); });
    WorkspaceRegistry::plug(Workspace::color, [](EditorModel& m) -> QWidget* { return new ColorWorkspace(m); });
}

}  // namespace orv
