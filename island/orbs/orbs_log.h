#pragma once

#include <QLoggingCategory>

namespace island {

// The diagnostics of the orbs and bot faces, as "vorn-island.orbs": warnings and notes show by default, debug output
// through QT_LOGGING_RULES="vorn-island.orbs.debug=true".
Q_DECLARE_LOGGING_CATEGORY(orbsLog)

}  // namespace island
