#include "island/platform/local_server.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace island {

namespace {
std::optional<QString> readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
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
    auto portText = readText(home + "/serve-port");
    if (!portText) return std::nullopt;
    const std::optional<quint16> port = portNumber(*portText);
    if (!port) return std::nullopt;
    auto tokenText = readText(home + "/serve-token");
    if (!tokenText) return std::nullopt;
    return LocalServer{"ws://127.0.0.1:" + QString::number(*port), tokenText->trimmed()};
}

void LocalServerSearch::start() {
    if (!localServer()) {
        retry_ = clock_.after(interval, [this] { start(); });
        return;
    }
    found_();
}

}  // namespace island
