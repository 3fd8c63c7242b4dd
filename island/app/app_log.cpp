/*
 * Defines the category with info as its lowest default level.
 */
#include "island/app/app_log.h"

namespace island::app {

Q_LOGGING_CATEGORY(islandLog, "vorn-island", QtInfoMsg)

}  // namespace island::app
