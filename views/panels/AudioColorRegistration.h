#pragma once
// Plugs the AUDIO and COLOR workspaces into the main view. The shell sits
// above this folder, so its registry's plug function is handed in:
//   registerAudioAndColorWorkspaces(WorkspaceRegistry::plug);
// Main thread, at start-up.
#include <QWidget>

#include <functional>

#include "editor/EditorTypes.h"

namespace orv {

class EditorModel;

using WorkspaceFactory = std::function<QWidget*(EditorModel& m)>;
using WorkspacePlug = std::function<void(Workspace, WorkspaceFactory)>;

void registerAudioAndColorWorkspaces(const WorkspacePlug& plug);

}  // namespace orv
