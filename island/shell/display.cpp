#include "island/shell/display.h"

namespace island {

std::optional<QByteArray> missingDisplay(const DisplayEnvironment& environment) {
    // A platform without windows on a screen (offscreen, minimal) needs no display.
    if (!environment.platform.isEmpty() && !environment.platform.startsWith("xcb") &&
        !environment.platform.startsWith("wayland")) {
        return std::nullopt;
    }
    if (!environment.display.isEmpty()) return std::nullopt;
    if (!environment.waylandDisplay.isEmpty()) {
        return QByteArray(
            "vorn-island: this Wayland session has no XWayland (DISPLAY is not set); the island needs X11 to place its windows");
    }
    return QByteArray(
        "vorn-island: no display: set DISPLAY to an X11 display (or run inside a desktop session)");
}

std::optional<QByteArray> unreachableDisplay(const DisplayEnvironment& environment,
                                             const std::function<bool(const QByteArray&)>& answers) {
    const bool x11 = environment.platform.isEmpty() || environment.platform.startsWith("xcb");
    if (!x11 || environment.display.isEmpty() || answers(environment.display)) return std::nullopt;
    return "vorn-island: cannot open the X11 display " + environment.display +
           " (DISPLAY): is the X server running, and may this user open windows on it?";
}

std::optional<QByteArray> platformToUse(const DisplayEnvironment& environment) {
    if (!environment.platform.isEmpty()) return std::nullopt;
    return QByteArray("xcb");
}

}  // namespace island
