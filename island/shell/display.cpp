/*
 * Decides from three environment values whether the island's windows can open and which Qt
 * platform to use. Each function lets an off-screen platform through first, so such a run needs no
 * display. The messages are returned, not printed, which leaves the saying and the leaving to the
 * caller.
 */
#include "island/shell/display.h"

namespace island {

namespace {

// Platforms that draw off any screen, for tests and tools; the first of a list is the one Qt tries first.
bool windowless(const QByteArray& platform) {
    // Splitting an empty value still gives one empty piece, so front() is valid. "offscreen;xcb"
    // gives "offscreen", while "wayland;xcb" gives "wayland" and is not windowless.
    const QByteArray first = platform.split(';').front().trimmed();
    return first == "offscreen" || first == "minimal";
}

}  // namespace

std::optional<QByteArray> missingDisplay(const DisplayEnvironment& environment) {
    if (windowless(environment.platform) || !environment.display.isEmpty()) return std::nullopt;
    if (!environment.waylandDisplay.isEmpty()) {
        return QByteArray(
            "vorn-island: this Wayland session has no XWayland (DISPLAY is not set); the island needs X11 to place its windows");
    }
    return QByteArray(
        "vorn-island: no display: set DISPLAY to an X11 display (or run inside a desktop session)");
}

std::optional<QByteArray> unreachableDisplay(const DisplayEnvironment& environment,
                                             const std::function<bool(const QByteArray&)>& answers) {
    // The order matters: `answers` is called only for a display that would be used. An empty
    // DISPLAY gives nothing here because missingDisplay reports it.
    if (windowless(environment.platform) || environment.display.isEmpty() || answers(environment.display))
        return std::nullopt;
    return "vorn-island: cannot open the X11 display " + environment.display +
           " (DISPLAY): is the X server running, and may this user open windows on it?";
}

std::optional<QByteArray> platformToUse(const DisplayEnvironment& environment) {
    if (windowless(environment.platform)) return std::nullopt;
    return QByteArray("xcb");
}

}  // namespace island
