#pragma once

#include <QByteArray>
#include <functional>
#include <optional>

namespace island {

// What the island's windows need of the environment, from the variables that name a display and the Qt
// platform asked for.
struct DisplayEnvironment {
    QByteArray display;         // DISPLAY
    QByteArray waylandDisplay;  // WAYLAND_DISPLAY
    QByteArray platform;        // QT_QPA_PLATFORM
};

// Nothing when the island can open its windows (an X11 display, or a platform that draws off screen, as
// tests do); otherwise the one line it says before leaving.
std::optional<QByteArray> missingDisplay(const DisplayEnvironment& environment);

// The one line the island says when the X11 display it would use does not answer (a stale DISPLAY, an X
// server that went away), instead of Qt's abort; nothing when it answers or the platform needs none.
// `answers` tries to connect to a display.
std::optional<QByteArray> unreachableDisplay(const DisplayEnvironment& environment,
                                             const std::function<bool(const QByteArray&)>& answers);

// The Qt platform to use: X11 also under Wayland (through XWayland), whatever QT_QPA_PLATFORM asks for,
// since Wayland lets no window place itself or float above others. Nothing for a platform that draws off
// screen.
std::optional<QByteArray> platformToUse(const DisplayEnvironment& environment);

}  // namespace island
