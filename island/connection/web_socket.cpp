#include "island/connection/web_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QRandomGenerator>
#include <QSslSocket>
#include <QTcpSocket>
#include <QtEndian>
#include <utility>

namespace island {

namespace {

using websocket::Opcode;

// Masking keys must be unpredictable from the keys seen before on the wire, so they come from the system's
// entropy rather than from a seeded generator.
quint32 newMask() {
    return QRandomGenerator::system()->generate();
}

// A close frame's payload: the code, or nothing for 1005, which says that no code was given.
QByteArray closePayload(quint16 code) {
    if (code == 1005) return {};
    char payload[2];
    qToBigEndian(code, payload);
    return QByteArray(payload, 2);
}

// More than any server's answer to the upgrade needs; a peer that sends more is not a WebSocket server.
constexpr qint64 longestAnswerHead = 64 * 1024;

// TCP keep-alive, so the system notices a peer that vanished (a machine asleep, a cable pulled) even while
// neither side has anything to say: probes after 30 s of quiet, every 10 s, and the connection ends after 3
// unanswered ones. The link's own pings catch the rest.
void keepAlive(QAbstractSocket& socket) {
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0) return;
    const int idle = 30, interval = 10, count = 3;
    ::setsockopt(int(descriptor), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(int(descriptor), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(int(descriptor), IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

}  // namespace

WebSocket::WebSocket(qint64 largestMessage, QObject* parent) : QObject(parent), reader_(largestMessage) {}

WebSocket::~WebSocket() {
    if (!socket_) return;
    // The owner may drop us from inside one of the socket's own signals; the socket goes once that is over.
    socket_->disconnect(this);
    socket_->setParent(nullptr);
    socket_->deleteLater();
}

void WebSocket::open(const QUrl& url) {
    url_ = url;
    stage_ = Stage::connecting;
    QAbstractSocket* socket = nullptr;
    if (url.scheme() == QLatin1String("wss")) {
        auto* secure = new QSslSocket(this);
        connect(secure, &QSslSocket::encrypted, this, &WebSocket::sendUpgrade);
        socket = secure;
    } else if (url.scheme() == QLatin1String("ws")) {
        socket = new QTcpSocket(this);
        connect(socket, &QAbstractSocket::connected, this, &WebSocket::sendUpgrade);
    } else {
        // Reported from the event loop, like every other failure, so the caller never hears of it before
        // `open` returns.
        QMetaObject::invokeMethod(
            this,
            [this] { end(QAbstractSocket::UnsupportedSocketOperationError, "Not a WebSocket address"); },
            Qt::QueuedConnection);
        return;
    }
    socket_ = socket;
    connect(socket, &QAbstractSocket::readyRead, this, &WebSocket::read);
    connect(socket, &QAbstractSocket::bytesWritten, this, [this](qint64 bytes) {
        sent_ += quint64(bytes);
        if (pendingPong_ && unsent() == 0) sendPendingPong();
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, &WebSocket::socketFailed);
    connect(socket, &QAbstractSocket::disconnected, this,
            [this] { socketFailed(QAbstractSocket::RemoteHostClosedError); });
    if (auto* secure = qobject_cast<QSslSocket*>(socket)) {
        secure->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    } else {
        socket->connectToHost(url.host(), quint16(url.port(80)));
    }
}

bool WebSocket::sendText(std::string_view utf8) {
    if (stage_ != Stage::open || !socket_) return false;
    if (unsent() > largestBacklog) {
        refusal_ = QStringLiteral("The server is not reading what the island sends");
        return false;
    }
    QByteArray frame;
    frame.reserve(qsizetype(utf8.size()) + 14);
    websocket::appendClientFrame(frame, Opcode::text, QByteArrayView(utf8.data(), qsizetype(utf8.size())),
                                 newMask());
    const bool taken = socket_->write(frame) == frame.size();
    flushNow();
    return taken;
}

void WebSocket::ping() {
    if (stage_ == Stage::open) sendControl(Opcode::ping, {});
}

void WebSocket::close(quint16 code) {
    const bool wasOpen = stage_ == Stage::open;
    stage_ = Stage::ended;
    if (!socket_) return;
    socket_->disconnect(this);
    if (!wasOpen) {
        socket_->abort();
        return;
    }
    sendControl(Opcode::close, closePayload(code));
    // Out now, before the socket may be deleted; the server then sees the close frame and the end of TCP.
    socket_->flush();
    socket_->disconnectFromHost();
}

void WebSocket::abort() {
    stage_ = Stage::ended;
    if (!socket_) return;
    socket_->disconnect(this);
    socket_->abort();
}

QString WebSocket::errorString() const {
    if (!refusal_.isEmpty()) return refusal_;
    return socket_ ? socket_->errorString() : QString();
}

qint64 WebSocket::unsent() const {
    return socket_ ? socket_->bytesToWrite() : 0;
}

void WebSocket::sendUpgrade() {
    if (stage_ != Stage::connecting || !socket_) return;
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    keepAlive(*socket_);
    key_ = websocket::newKey();
    stage_ = Stage::upgrading;
    socket_->write(websocket::upgradeRequest(url_, key_));
}

void WebSocket::read() {
    if (flushing_) {
        // A TLS socket decrypts what has come in while it flushes and says so at once; that is read from the
        // event loop instead, so a sender never hears of a message inside its send.
        if (!readQueued_) {
            readQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    readQueued_ = false;
                    read();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    QPointer<WebSocket> alive(this);
    if (stage_ == Stage::upgrading) readUpgradeAnswer();
    // Frames may have come in the same packet as the answer.
    if (alive && stage_ == Stage::open) readFrames();
}

void WebSocket::readUpgradeAnswer() {
    while (socket_->canReadLine()) {
        const QByteArray line = socket_->readLine(longestAnswerHead);
        if (line == "\r\n" || line == "\n") {
            if (std::optional<QString> refusal = websocket::upgradeRefusal(answerHead_, key_)) {
                end(QAbstractSocket::ConnectionRefusedError, *refusal);
                return;
            }
            answerHead_.clear();
            stage_ = Stage::open;
            emit connected();
            return;
        }
        answerHead_ += line;
        if (answerHead_.size() > longestAnswerHead) break;
    }
    if (answerHead_.size() + socket_->bytesAvailable() > longestAnswerHead) {
        end(QAbstractSocket::ConnectionRefusedError, "The server did not answer as a WebSocket server");
    }
}

void WebSocket::readFrames() {
    QPointer<WebSocket> alive(this);
    while (alive && stage_ == Stage::open && socket_) {
        std::optional<websocket::FrameReader::Event> event = reader_.next(*socket_);
        if (!event) return;
        using Kind = websocket::FrameReader::Event::Kind;
        // Only what arrived whole counts: a peer that announces a huge message and trickles its bytes says
        // nothing until the message is complete.
        ++received_;
        switch (event->kind) {
            case Kind::message:
                emit messageReceived(event->bytes);
                break;
            case Kind::ping:
                answerPing(std::move(event->bytes));
                break;
            case Kind::pong:
                break;
            case Kind::close: {
                // Answer the goodbye with the server's own code, as the protocol asks.
                sendControl(Opcode::close, closePayload(event->code));
                end(QAbstractSocket::RemoteHostClosedError,
                    event->reason.isEmpty() ? QStringLiteral("The server closed the connection")
                                            : event->reason);
                return;
            }
            case Kind::failure:
                sendControl(Opcode::close, closePayload(event->code));
                end(QAbstractSocket::UnknownSocketError, event->reason);
                return;
        }
    }
}

// Writes what the socket holds right away instead of on the event loop's next turn, which is most of what a
// small call's round trip costs. A failure the write runs into is reported from the event loop, so the
// sender never hears of it before its send returns.
void WebSocket::flushNow() {
    const bool wasFlushing = std::exchange(flushing_, true);
    socket_->flush();
    flushing_ = wasFlushing;
}

void WebSocket::sendControl(Opcode opcode, QByteArrayView payload) {
    QByteArray frame;
    websocket::appendClientFrame(frame, opcode, payload, newMask());
    socket_->write(frame);
}

// A pong goes out at once when nothing else waits to be written. Otherwise only the latest ping is answered,
// once what waits has gone: a peer that pings without reading gets no growing heap of answers.
void WebSocket::answerPing(QByteArray payload) {
    pendingPong_ = std::move(payload);
    if (unsent() == 0) sendPendingPong();
}

void WebSocket::sendPendingPong() {
    if (stage_ != Stage::open || !socket_ || !pendingPong_) return;
    const QByteArray payload = *std::exchange(pendingPong_, std::nullopt);
    sendControl(Opcode::pong, payload);
}

void WebSocket::socketFailed(QAbstractSocket::SocketError code) {
    if (stage_ == Stage::ended || !socket_) return;
    if (flushing_) {
        QMetaObject::invokeMethod(
            this, [this, code] { socketFailed(code); }, Qt::QueuedConnection);
        return;
    }
    // What arrived before the end is still handed on, in order.
    QPointer<WebSocket> alive(this);
    if (stage_ == Stage::open) readFrames();
    if (!alive || stage_ == Stage::ended) return;
    const QString description = socket_->error() != QAbstractSocket::UnknownSocketError
                                    ? socket_->errorString()
                                    : QStringLiteral("The server closed the connection");
    end(code, description);
}

void WebSocket::end(QAbstractSocket::SocketError code, const QString& description) {
    if (stage_ == Stage::ended) return;
    stage_ = Stage::ended;
    if (socket_) {
        socket_->disconnect(this);
        socket_->flush();  // a close frame of ours, when there is one
        socket_->disconnectFromHost();
    }
    emit failed(code, description);
}

}  // namespace island
