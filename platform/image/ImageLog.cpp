/*
 * Defines the logging category of the image layer, named "orv.image".
 */
#include "platform/image/ImageLog.h"

namespace orv {
Q_LOGGING_CATEGORY(lcImage, "orv.image")
}  // namespace orv
