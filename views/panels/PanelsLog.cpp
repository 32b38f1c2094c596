/*
 * Defines the panels' Qt logging category, named "orv.panels".
 */
#include "views/panels/PanelsLog.h"

namespace orv {
Q_LOGGING_CATEGORY(lcPanels, "orv.panels")
}  // namespace orv
