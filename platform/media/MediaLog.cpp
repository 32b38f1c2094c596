/*
 * Defines the lcMedia logging category under the name orv.media.
 */
#include "platform/media/MediaLog.h"

namespace orv {
Q_LOGGING_CATEGORY(lcMedia, "orv.media")
}  // namespace orv
