#pragma once

#include <QByteArray>
#include <optional>

namespace island {

// What the island's windows need of the environment, from the variables that name a display and the Qt
// platform asked for.
struct DisplayEnvironment {
    QByteArray display;         // DISPLAY
    QByteArray waylandDisplay;  // WAYLAND_DISPLAY
    QByteArray platform;        // QT_QPA_PLATFORM
};

// Nothing when the island can open its windows; otherwise the one line it says before leaving.
std::optional<QByteArray> missingDisplay(const DisplayEnvironment& environment);

// The Qt platform to use: X11 also under Wayland (through XWayland), since Wayland lets no window place
// itself or float above others. Nothing when the caller chose a platform.
std::optional<QByteArray> platformToUse(const DisplayEnvironment& environment);

}  // namespace island
