/*
 * Gives each caption and export driver entry point a body that ignores its arguments and returns
 * at once.
 */
#include "views/panels/PendingDrivers.h"

namespace orv::PendingDrivers {
void transcribe(EditorModel&) {}
void importSRT(EditorModel&) {}
void exportSRT(EditorModel&) {}
void queueExport(EditorModel&, const ExportPreset&, bool, Reframe, bool) {}
}  // namespace orv::PendingDrivers
