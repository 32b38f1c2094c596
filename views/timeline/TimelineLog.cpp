/*
 * Defines the timeline's logging category, named orv.timeline, for Qt's categorised logging.
 */
#include "views/timeline/TimelineLog.h"

namespace orv {
Q_LOGGING_CATEGORY(lcTimeline, "orv.timeline")
}  // namespace orv
