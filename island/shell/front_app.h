#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace island {

// A window's X11 class (WM_CLASS): the instance name and the class name.
struct WindowClass {
    std::string instance;
    std::string name;

    friend bool operator==(const WindowClass&, const WindowClass&) = default;
};

// Reads WM_CLASS's bytes: two texts, each ended by a NUL (the last NUL may be missing). Nothing when the
// bytes hold no instance name.
std::optional<WindowClass> windowClassFrom(std::string_view bytes);

// The desktop app's identifier, which its windows carry as their instance or class name.
inline constexpr std::string_view vornAppId = "com.tessik.vorn";

// Where the application the user works in is read from: the active window's class, when there is one.
class FrontApp {
  public:
    virtual ~FrontApp() = default;
    virtual std::optional<WindowClass> frontClass() const = 0;
};

// Whether the desktop app is the application in front: its identifier, compared exactly, is the active
// window's instance or class name. No active window, or none with a class, is not the desktop app.
bool vornInFront(const FrontApp& front);

}  // namespace island
