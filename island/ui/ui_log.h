#pragma once

#include <QLoggingCategory>

namespace island {

// The diagnostics of the view layer, as "vorn-island.ui": warnings and notes show by default, debug output
// through QT_LOGGING_RULES="vorn-island.ui.debug=true".
Q_DECLARE_LOGGING_CATEGORY(uiLog)

}  // namespace island
