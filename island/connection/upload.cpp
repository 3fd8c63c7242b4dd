#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>
#include <cerrno>
#include <cstring>

#include "island/connection/connection.h"
#include "island/connection/http.h"
#include "island/platform/small_file.h"
#include "island/protocol/vorn_error.h"

namespace island {

namespace {

// Every character but the unreserved ones is percent-encoded, so a file name holding "&", "=", "+" or "#"
// stays one value and cannot add or change keys of the query.
QString queryValue(const std::string& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(text)));
}

}  // namespace

QCoro::Task<std::string> Connection::upload(QString file, std::string name) {
    // Address, token and via are those of this moment; the link's own state plays no part.
    const std::string stored = url_;
    std::optional<QUrl> target = httpURL(stored);
    if (!target) throw VornError("Not an address: " + stored);
    target->setPath(QStringLiteral("/upload"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("name"), queryValue(name));
    if (via_) query.addQueryItem(QStringLiteral("via"), queryValue(*via_));
    target->setQuery(query);

    QNetworkRequest request(*target);
    request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(token_));
    // Qt would otherwise label the bytes as a form; they are the file as it is.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));

    // Only a regular file is sent: a FIFO would hold the island up and a device such as /dev/zero would
    // be sent without end.
    const int fd = openRegularFile(file);
    if (fd < 0) {
        const int error = errno;
        const std::string shown = QFileInfo(file).fileName().toStdString();
        if (error == EINVAL || error == ENXIO) throw VornError(shown + " is not a regular file");
        throw VornError(shown + ": " + std::strerror(error));
    }
    auto* body = new QFile;
    if (!body->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const std::string failure = body->errorString().toStdString();
        ::close(fd);
        delete body;
        throw VornError(failure);
    }
    QNetworkReply* reply = sharedNetwork().post(request, body);
    body->setParent(reply);  // the file is read as it is sent and closed with the reply

    const HttpResult result = co_await finish(reply, clock_, largestUploadAnswer);
    if (result.failure) throw VornError(*result.failure);
    if (result.status != 200)
        throw VornError("The upload was refused (" + std::to_string(result.status.value_or(0)) + ")");
    co_return QString::fromUtf8(result.body).toStdString();
}

}  // namespace island
