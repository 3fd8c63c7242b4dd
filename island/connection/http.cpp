#include "island/connection/http.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>

#include "island/connection/connection.h"

namespace island {

std::optional<QUrl> httpURL(const std::string& address) {
    std::optional<QUrl> socket = socketURL(address);
    if (!socket) return std::nullopt;
    QUrl url;
    url.setScheme(socket->scheme() == QLatin1String("wss") ? QStringLiteral("https")
                                                           : QStringLiteral("http"));
    url.setHost(socket->host());
    url.setPort(socket->port());
    url.setPath(socket->path());
    if (!url.isValid()) return std::nullopt;
    return url;
}

QNetworkAccessManager& sharedNetwork() {
    static auto* network = new QNetworkAccessManager(QCoreApplication::instance());
    return *network;
}

QCoro::Task<HttpResult> finish(QNetworkReply* reply, Clock& clock, Duration timeout) {
    QPointer<QNetworkReply> guard(reply);
    bool timedOut = false;
    Timer limit = clock.after(timeout, [guard, &timedOut] {
        if (!guard) return;
        timedOut = true;
        guard->abort();
    });
    co_await reply;
    limit.cancel();

    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        result.status = status.toInt();
    } else if (reply->error() != QNetworkReply::NoError) {
        result.failure = timedOut ? "The request timed out." : reply->errorString().toStdString();
    }
    if (reply->isOpen()) result.body = reply->readAll();
    reply->deleteLater();
    co_return result;
}

}  // namespace island
