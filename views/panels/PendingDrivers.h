#pragma once
// TEMPORARY: the controller's caption and export drivers are not merged yet;
// these forward to them once they are. Main thread.
#include "engine/RenderPlan.h"

namespace orv {
class EditorModel;
struct ExportPreset;
namespace PendingDrivers {
void transcribe(EditorModel& m);
void importSRT(EditorModel& m);
void exportSRT(EditorModel& m);
void queueExport(EditorModel& m, const ExportPreset& preset, bool burnCaptions, Reframe reframe, bool startNow);
}  // namespace PendingDrivers
}  // namespace orv
