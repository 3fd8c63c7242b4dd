#include "island/platform/local_server.h"

#include <QDir>
#include <algorithm>

#include "island/platform/small_file.h"
#include "island/support/token.h"

namespace island {

namespace {

// Regular files only, and only their first bytes: a FIFO, a device or a huge file in a server file's place
// must not hold up or swamp the island.
constexpr qint64 portFileLimit = 64;
constexpr qint64 tokenFileLimit = 64 * 1024;

std::optional<QString> readPortText(const QString& path) {
    auto file = readSmallFile(path, portFileLimit);
    if (!file) return std::nullopt;
    // A line the limit cut may be a longer number than it shows.
    if (file->cut) file->bytes.truncate(file->bytes.lastIndexOf('\n') + 1);
    return QString::fromUtf8(file->bytes);
}

std::optional<QString> readTokenText(const QString& path) {
    auto file = readSmallFile(path, tokenFileLimit);
    if (!file || file->cut) return std::nullopt;
    return QString::fromUtf8(file->bytes);
}

}  // namespace

QString vornHome() {
    if (qEnvironmentVariableIsSet("VORN_HOME")) return qEnvironmentVariable("VORN_HOME");
    return QDir::homePath() + "/.vorn";
}

std::optional<quint16> portNumber(const QString& text) {
    for (const QString& line : text.split('\n')) {
        const QString port = line.trimmed();
        if (port.isEmpty()) continue;
        // Digits only: anything else pasted after the host could name another host (user info, a path).
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            })) {
            return std::nullopt;
        }
        const int number = port.toInt();
        if (number < 1 || number > 65535) return std::nullopt;
        return quint16(number);
    }
    return std::nullopt;
}

std::optional<LocalServer> localServer() {
    const auto home = vornHome();
    auto portText = readPortText(home + "/serve-port");
    if (!portText) return std::nullopt;
    const std::optional<quint16> port = portNumber(*portText);
    if (!port) return std::nullopt;
    auto tokenText = readTokenText(home + "/serve-token");
    if (!tokenText) return std::nullopt;
    const QString token = tokenText->trimmed();
    if (!usableToken(token.toStdString())) return std::nullopt;
    return LocalServer{"ws://127.0.0.1:" + QString::number(*port), token};
}

void LocalServerSearch::start() {
    if (!localServer()) {
        if (!saidWaiting_ && waiting) waiting();
        saidWaiting_ = true;
        retry_ = clock_.after(interval, [this] { start(); });
        return;
    }
    found_();
}

}  // namespace island
