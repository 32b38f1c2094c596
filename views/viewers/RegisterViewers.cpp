#include "views/viewers/RegisterViewers.h"

#include "registry/WorkspaceRegistry.h"
#include "views/viewers/ProgramViewer.h"
#include "views/viewers/SourceViewer.h"

namespace orv {

void registerViewers() {
    WorkspaceRegistry::plugPanel(EditPanel::sourceViewer, [](EditorModel& m) { return new SourceViewer(m); });
    // The EDIT layout's Program viewer shows the marks and markers.
    WorkspaceRegistry::plugPanel(EditPanel::programViewer, [](EditorModel& m) { return new ProgramViewer(m, true); });
}

}  // namespace orv
