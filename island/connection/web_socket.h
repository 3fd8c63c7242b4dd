#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <string_view>

#include "island/connection/web_socket_frames.h"

namespace island {

// A WebSocket client connection over QTcpSocket (ws) or QSslSocket (wss, certificates verified): it asks the
// server to upgrade, then sends text frames and pings, answers the server's pings, and hands on every text
// or binary message as its bytes.
//
// It reports the end of the connection once, through `failed`, unless the island ended it itself with
// `close` or `abort`; after that it says nothing more.
class WebSocket : public QObject {
    Q_OBJECT
  public:
    // `largestMessage`: the most bytes a message may carry; a larger one ends the connection.
    explicit WebSocket(qint64 largestMessage, QObject* parent = nullptr);
    ~WebSocket() override;

    // Connects to a ws:// or wss:// address and asks for the upgrade; `connected` or `failed` follows.
    void open(const QUrl& url);
    // The upgrade was answered and the connection has not ended.
    bool isOpen() const { return stage_ == Stage::open; }

    // Sends one text frame; false when the connection is not open or the socket refused the bytes.
    bool sendText(std::string_view utf8);
    void ping();
    // Says goodbye with a close frame carrying `code` when the connection is open, then ends it.
    void close(quint16 code);
    // Ends the connection at once.
    void abort();

    // The socket's description of its last error.
    QString errorString() const;

  signals:
    void connected();
    // A whole message: a text message as its UTF-8 bytes, a binary one as it is. The bytes have free space
    // past their end for the JSON parser.
    void messageReceived(const QByteArray& bytes);
    // The connection ended without the island ending it: the socket's kind of error and what a user reads.
    void failed(QAbstractSocket::SocketError code, const QString& description);

  private:
    enum class Stage { idle, connecting, upgrading, open, ended };

    void sendUpgrade();
    void read();
    void readUpgradeAnswer();
    void readFrames();
    void flushNow();
    void sendControl(websocket::Opcode opcode, QByteArrayView payload);
    void socketFailed(QAbstractSocket::SocketError code);
    void end(QAbstractSocket::SocketError code, const QString& description);

    QPointer<QAbstractSocket> socket_;
    QUrl url_;
    QByteArray key_;
    QByteArray answerHead_;
    websocket::FrameReader reader_;
    Stage stage_ = Stage::idle;
    bool flushing_ = false;
    bool readQueued_ = false;
};

}  // namespace island
