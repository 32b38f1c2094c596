/*
 * Defines the viewers' logging category, named orv.viewers.
 */
#include "views/viewers/ViewersLog.h"

namespace orv {
Q_LOGGING_CATEGORY(lcViewers, "orv.viewers")
}  // namespace orv
