/*
 * Defines the logging category the delivery code writes its warnings to.
 */
#include "engine/delivery/DeliveryLog.h"

namespace orv {
Q_LOGGING_CATEGORY(lcDelivery, "orv.delivery")
}  // namespace orv
