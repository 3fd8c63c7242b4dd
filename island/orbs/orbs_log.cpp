/*
 * Defines the logging category that the orbs' code shares.
 */
#include "island/orbs/orbs_log.h"

namespace island {

Q_LOGGING_CATEGORY(orbsLog, "vorn-island.orbs", QtInfoMsg)

}  // namespace island
