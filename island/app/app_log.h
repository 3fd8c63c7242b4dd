#pragma once

#include <QLoggingCategory>

namespace island::app {

// The program's own notes at start-up, as "vorn-island" (the one-line errors that end it are printed as they
// are); each subsystem logs under its own category below it ("vorn-island.ui", ".orbs", ".shell").
Q_DECLARE_LOGGING_CATEGORY(islandLog)

}  // namespace island::app
