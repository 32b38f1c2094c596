#pragma once
// Plugs the CAPTIONS and DELIVER workspaces into the shell's registry and
// gives the top bar the export badge. Inline, because this folder does not
// link the shell: the executable's start-up calls it and links both.
// Main thread, before the main window is made.
#include "engine/delivery/RenderQueue.h"
#include "shell/ExportBadge.h"
#include "shell/Workspaces.h"
#include "views/panels/CaptionsWorkspace.h"
#include "views/panels/DeliverWorkspace.h"
#include "views/panels/JobRow.h"

namespace orv {

inline void registerCaptionsAndDeliver() {
    WorkspaceRegistry::plug(Workspace::captions, [](EditorModel& m) { return new CaptionsWorkspace(m); });
    WorkspaceRegistry::plug(Workspace::deliver,
                            [](EditorModel& m) { return new DeliverWorkspace(m, RenderQueue::shared()); });
    setRenderBadgeFactory([](const RenderJobPtr& job) { return new RenderBadge(job); });
}

}  // namespace orv
