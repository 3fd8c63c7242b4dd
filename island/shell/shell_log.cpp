/*
 * Defines the category once, so including files share its Info threshold.
 */
#include "island/shell/shell_log.h"

namespace island {

Q_LOGGING_CATEGORY(shellLog, "vorn-island.shell", QtInfoMsg)

}  // namespace island
