#pragma once

#include <QString>
#include <optional>

namespace island {

// The desktop app's local server as its files describe it.
struct LocalServer {
    QString url;  // "ws://127.0.0.1:" and the port
    QString token;
    bool operator==(const LocalServer&) const = default;
};

// The Vorn home folder: $VORN_HOME when the variable is set (even to the empty text), else ~/.vorn.
QString vornHome();

// Reads `serve-port` (its first non-empty line, used exactly as found) and `serve-token` (trimmed of
// blanks and line ends) from the Vorn home folder; nothing while either file is missing or unreadable.
// Two tiny files, read again before every connect of the local link.
std::optional<LocalServer> localServer();

}  // namespace island
