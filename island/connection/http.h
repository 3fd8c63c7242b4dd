#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <optional>
#include <string>

#include "island/support/clock.h"

namespace island {

// The HTTP side of a server: the same host and port as its socket address, "https" when that address is
// "wss" and "http" otherwise. Nothing when the address gives no socket address.
std::optional<QUrl> httpURL(const std::string& address);

// The process's shared manager for uploads (images use their own; see ImageLoader).
QNetworkAccessManager& sharedNetwork();

// What an HTTP exchange gave: the status when the answer was HTTP, the body, and the transfer's failure
// text when there was no HTTP answer at all.
struct HttpResult {
    std::optional<int> status;
    QByteArray body;
    std::optional<std::string> failure;
};

// Time allowed for one request to the HTTP side.
inline constexpr Duration httpTimeout = std::chrono::seconds(60);

// The most bytes of an upload's answer (the path the server keeps the file under) that are read.
inline constexpr qint64 largestUploadAnswer = 64 * 1024;

// What a body past its limit fails with.
inline constexpr const char* tooLargeAnswer = "The server's answer was too large.";

// Waits for `reply` to finish, abandoning it after `timeout` on `clock`, and takes it apart. A body that
// announces or brings more than `largest` bytes is not read on: the transfer is abandoned and the result
// fails with `tooLargeAnswer`, whatever its status. The reply is deleted afterwards.
QCoro::Task<HttpResult> finish(QNetworkReply* reply, Clock& clock, qint64 largest,
                               Duration timeout = httpTimeout);

}  // namespace island
