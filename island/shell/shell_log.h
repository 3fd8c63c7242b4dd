#pragma once

#include <QLoggingCategory>

namespace island {

// The diagnostics of the island on the desktop, as "vorn-island.shell": warnings and notes show by default, debug output
// through QT_LOGGING_RULES="vorn-island.shell.debug=true".
Q_DECLARE_LOGGING_CATEGORY(shellLog)

}  // namespace island
