/*
 * Registers a factory that builds the full, non-compact timeline panel for the EDIT timeline slot.
 */
#include "views/timeline/TimelineRegistration.h"

#include "registry/WorkspaceRegistry.h"
#include "views/timeline/TimelinePanel.h"

namespace orv {

void registerTimeline() {
    WorkspaceRegistry::plugPanel(EditPanel::timeline, [](EditorModel& m) { return new TimelinePanel(m, false); });
}

}  // namespace orv
