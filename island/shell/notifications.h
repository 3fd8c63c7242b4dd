#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace island {

// What the desktop app signals on the session bus (path /com/tessik/vorn/island, interface
// com.tessik.vorn.island); the signals carry no payload.
enum class AppSignal { prefs, show, done, update, links, tap };

std::optional<AppSignal> appSignalNamed(const QString& member);

// The island's reactions to the app's signals. `reloadPrefs` and `followApp` are empty until there is a
// Composer; every other reaction copes without one itself.
struct AppSignalActions {
    std::function<void()> reloadPrefs;
    std::function<void()> registerCapture;
    std::function<void()> place;
    std::function<void()> show;
    std::function<void()> sessionsDone;
    std::function<void()> updateIfReplaced;
    std::function<void()> followApp;
    std::function<void()> pressed;
};

void dispatch(AppSignal signal, const AppSignalActions& actions);

}  // namespace island
