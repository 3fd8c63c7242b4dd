/*
 * Splits the raw bytes of a window's class into two texts and compares either one with the desktop
 * app's identifier.
 */
#include "island/shell/front_app.h"

namespace island {

std::optional<WindowClass> windowClassFrom(std::string_view bytes) {
    const auto end = bytes.find('\0');
    WindowClass found;
    // Without a NUL, `end` is npos and substr takes all the bytes: "solo" gives the instance
    // "solo" and no name.
    found.instance = std::string(bytes.substr(0, end));
    if (end != std::string_view::npos) {
        const auto rest = bytes.substr(end + 1);
        found.name = std::string(rest.substr(0, rest.find('\0')));
    }
    // One empty text is still a class: "\0Name\0" gives an empty instance and the name "Name".
    if (found.instance.empty() && found.name.empty()) return std::nullopt;
    return found;
}

bool vornInFront(const FrontApp& front) {
    const auto found = front.frontClass();
    return found && (found->instance == vornAppId || found->name == vornAppId);
}

}  // namespace island
