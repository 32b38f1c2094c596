#pragma once
// The log of this folder's code ("orv.shell"): errors that are caught and not shown
// to the user are written here with their message, and the alerts the window
// shows, as information. Any thread.
#include <QLoggingCategory>

namespace orv {
Q_DECLARE_LOGGING_CATEGORY(lcShell)
}  // namespace orv
