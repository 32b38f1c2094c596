#include "editor/EditorLog.h"

namespace orv {
Q_LOGGING_CATEGORY(lcEditor, "orv.editor")
}  // namespace orv
