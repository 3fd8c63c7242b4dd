/*
 * Turns a signal's name into an AppSignal and runs the reactions that belong to it in a fixed
 * order. A caller first looks the name up with appSignalNamed, then hands a found signal to
 * dispatch, which keeps no state between calls.
 */
#include "island/shell/notifications.h"

namespace island {

std::optional<AppSignal> appSignalNamed(const QString& member) {
    static const std::pair<const char*, AppSignal> names[] = {
        {"prefs", AppSignal::prefs},   {"show", AppSignal::show},   {"done", AppSignal::done},
        {"update", AppSignal::update}, {"links", AppSignal::links}, {"tap", AppSignal::tap},
    };
    for (const auto& [name, signal] : names) {
        // Exact and case-sensitive, so "Show" is no signal.
        if (member == QLatin1String(name)) return signal;
    }
    return std::nullopt;
}

void dispatch(AppSignal signal, const AppSignalActions& actions) {
    auto run = [](const std::function<void()>& action) {
        // Calling an empty std::function throws, so an unset action is skipped and the steps after
        // it still run.
        if (action) action();
    };
    switch (signal) {
        case AppSignal::prefs:
        case AppSignal::show:
            // Settings first, so the capture key and the place follow what the app just wrote.
            run(actions.reloadPrefs);
            run(actions.registerCapture);
            run(actions.place);
            if (signal == AppSignal::show) run(actions.show);
            break;
        case AppSignal::done:
            run(actions.sessionsDone);
            break;
        case AppSignal::update:
            run(actions.updateIfReplaced);
            break;
        case AppSignal::links:
            run(actions.followApp);
            break;
        case AppSignal::tap:
            run(actions.pressed);
            break;
    }
}

}  // namespace island
