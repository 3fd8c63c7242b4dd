/*
 * Derives a server's HTTP address from its socket address and collects a network reply into a
 * bounded result. While a reply runs, its signals and a timer share the local flags and body; each
 * way of giving up aborts the reply, which finishes it and so resumes the waiting coroutine. Only
 * then are the leftovers read and the outcome chosen.
 */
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
    // A socket address without a port gives -1 here, which leaves the port unset, so the new
    // scheme's default applies.
    url.setPort(socket->port());
    url.setPath(socket->path());
    if (!url.isValid()) return std::nullopt;
    return url;
}

QNetworkAccessManager& sharedNetwork() {
    // Made on first use and owned by the application object, which must therefore exist before the
    // first call.
    static auto* network = new QNetworkAccessManager(QCoreApplication::instance());
    return *network;
}

QCoro::Task<HttpResult> finish(QNetworkReply* reply, Clock& clock, qint64 largest, Duration timeout) {
    QPointer<QNetworkReply> guard(reply);
    bool timedOut = false;
    bool tooLarge = false;
    QByteArray body;
    // The transfer is abandoned from the event loop, never inside the reply's own signal.
    auto giveUp = [guard, &tooLarge, &body] {
        // Set at once, since more data may arrive before the queued abort runs; both handlers then
        // return early.
        tooLarge = true;
        body = QByteArray();
        QMetaObject::invokeMethod(
            guard.data(),
            [guard] {
                if (guard) guard->abort();
            },
            Qt::QueuedConnection);
    };
    const QMetaObject::Connection announced =
        QObject::connect(reply, &QNetworkReply::metaDataChanged, [&, guard] {
            if (!guard || tooLarge) return;
            const QVariant length = guard->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > largest) giveUp();
        });
    const QMetaObject::Connection arriving = QObject::connect(reply, &QIODevice::readyRead, [&, guard] {
        if (!guard || tooLarge) return;
        // Asks for one byte past the limit, enough to tell a full body from an oversized one. With
        // a limit of 65536 and 60000 bytes held, at most 5537 more are read.
        body.append(guard->read(largest + 1 - body.size()));
        if (body.size() > largest) giveUp();
    });
    Timer limit = clock.after(timeout, [guard, &timedOut] {
        if (!guard) return;
        timedOut = true;
        guard->abort();
    });
    co_await reply;
    limit.cancel();
    QObject::disconnect(announced);
    QObject::disconnect(arriving);

    HttpResult result;
    // Takes what no signal delivered, under the same limit; an aborted reply is already closed and
    // is skipped.
    if (!tooLarge && reply->isOpen()) {
        body.append(reply->read(largest + 1 - body.size()));
        tooLarge = body.size() > largest;
    }
    if (tooLarge) {
        result.failure = tooLargeAnswer;
        reply->deleteLater();
        co_return result;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Checked before the error because Qt also reports statuses such as 404 as errors, and those
    // must reach the caller as a status.
    if (status.isValid()) {
        result.status = status.toInt();
    } else if (reply->error() != QNetworkReply::NoError) {
        result.failure = timedOut ? "The request timed out." : reply->errorString().toStdString();
    }
    result.body = std::move(body);
    reply->deleteLater();
    co_return result;
}

}  // namespace island
