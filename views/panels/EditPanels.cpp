/*
 * Registers factories that build the media bin and the Inspector for the EDIT layout from the
 * editor model.
 */
#include "views/panels/EditPanels.h"

#include "registry/WorkspaceRegistry.h"
#include "views/panels/Inspector.h"
#include "views/panels/MediaBin.h"

namespace orv {

void registerEditPanels() {
    WorkspaceRegistry::plugPanel(EditPanel::mediaBin, [](EditorModel& m) { return new MediaBin(m); });
    WorkspaceRegistry::plugPanel(EditPanel::inspector, [](EditorModel& m) { return new Inspector(m); });
}

}  // namespace orv
