#include "island/platform/local_server.h"

#include <QDir>
#include <QFile>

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

std::optional<LocalServer> localServer() {
    const auto home = vornHome();
    auto portText = readText(home + "/serve-port");
    if (!portText) return std::nullopt;
    const auto lines = portText->split('\n', Qt::SkipEmptyParts);
    if (lines.isEmpty()) return std::nullopt;
    auto tokenText = readText(home + "/serve-token");
    if (!tokenText) return std::nullopt;
    return LocalServer{"ws://127.0.0.1:" + lines.first(), tokenText->trimmed()};
}

void LocalServerSearch::start() {
    if (!localServer()) {
        retry_ = clock_.after(interval, [this] { start(); });
        return;
    }
    found_();
}

}  // namespace island
