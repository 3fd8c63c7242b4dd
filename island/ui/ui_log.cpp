/*
 * Defines the view layer's logging category, enabled from info level upwards.
 */
#include "island/ui/ui_log.h"

namespace island {

Q_LOGGING_CATEGORY(uiLog, "vorn-island.ui", QtInfoMsg)

}  // namespace island
