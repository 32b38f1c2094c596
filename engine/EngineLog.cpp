#include "engine/EngineLog.h"

namespace orv {
Q_LOGGING_CATEGORY(lcEngine, "orv.engine")
}  // namespace orv
