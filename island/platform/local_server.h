#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "island/support/clock.h"

namespace island {

// The desktop app's local server as its files describe it.
struct LocalServer {
    QString url;  // "ws://127.0.0.1:" and the port
    QString token;
    bool operator==(const LocalServer&) const = default;
};

// The Vorn home folder: $VORN_HOME when the variable is set (even to the empty text), else ~/.vorn.
QString vornHome();

// The port in the text of a `serve-port` file: its first line that is not blank, trimmed of blanks and line
// ends (a file written on another system may end its lines with CR LF), when it is decimal digits only and
// names a port from 1 to 65535; nothing otherwise.
std::optional<quint16> portNumber(const QString& text);

// Reads `serve-port` (see `portNumber`) and `serve-token` (trimmed of blanks and line ends) from the Vorn
// home folder; nothing while either file is missing, unreadable or no regular file, the port file names
// no port (the server may be writing it), or the token holds a control character (see `usableToken`). Two tiny files, read again before every connect of the local
// link: only their first bytes are read (a token longer than that is no token).
std::optional<LocalServer> localServer();

// Waits for the desktop app's local server: looks at once, then every 2.0 s without end, and calls `found`
// once when both files are there; `waiting` once when the first look finds none. Destroying the search
// stops it.
class LocalServerSearch {
  public:
    static constexpr Duration interval = std::chrono::milliseconds(2000);

    LocalServerSearch(Clock& clock, std::function<void()> found) : clock_(clock), found_(std::move(found)) {}
    void start();

    std::function<void()> waiting;

  private:
    bool saidWaiting_ = false;
    Clock& clock_;
    std::function<void()> found_;
    Timer retry_;
};

}  // namespace island
