#include "shell/ShellLog.h"

namespace orv {
Q_LOGGING_CATEGORY(lcShell, "orv.shell")
}  // namespace orv
