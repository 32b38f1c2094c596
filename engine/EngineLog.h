#pragma once
// The log of this folder's code ("orv.engine"): errors that are caught and not shown
// to the user are written here with their message. Any thread.
#include <QLoggingCategory>

namespace orv {
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
}  // namespace orv
