/*
 * Registers the factories for the CAPTIONS and DELIVER workspaces and the export badge; the
 * registry makes the widgets later from these lambdas, each given the editor model.
 */
#include "views/panels/CaptionsDeliverRegistration.h"

#include "engine/delivery/RenderQueue.h"
#include "registry/WorkspaceRegistry.h"
#include "views/panels/CaptionsWorkspace.h"
#include "views/panels/DeliverWorkspace.h"
#include "views/panels/JobRow.h"

namespace orv {

void registerCaptionsAndDeliver() {
    WorkspaceRegistry::plug(Workspace::captions, [](EditorModel& m) { return new CaptionsWorkspace(m); });
    WorkspaceRegistry::plug(Workspace::deliver,
                            [](EditorModel& m) { return new DeliverWorkspace(m, RenderQueue::shared()); });
    WorkspaceRegistry::setRenderBadgeFactory([](const RenderJobPtr& job) { return new RenderBadge(job); });
}

}  // namespace orv
