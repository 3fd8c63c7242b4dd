#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>
#include <string_view>

#include "island/connection/web_socket_frames.h"

namespace island {

// A WebSocket client connection over QTcpSocket (ws) or QSslSocket (wss, certificates verified): it asks the
// server to upgrade, then sends text frames and pings, answers the server's pings, and hands on every text
// or binary message as its bytes.
//
// It reports the end of the connection once, through `failed`, unless the island ended it itself with
// `close` or `abort`; after that it says nothing more.
//
// A peer that floods it with pings gets one pong for the latest of them while an earlier answer still waits
// to be written, and frames it will not read pile up only to `largestBacklog`: beyond that sends are
// refused. Whether the peer still answers is the owner's call (`received` and `sent` let it watch).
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

    // The most bytes that may wait unsent in the socket before a send is refused.
    static constexpr qint64 largestBacklog = 64 * 1024 * 1024;

    // Sends one text frame; false when the connection is not open, the socket refused the bytes or the
    // peer left `largestBacklog` bytes unread.
    bool sendText(std::string_view utf8);
    void ping();
    // Says goodbye with a close frame carrying `code` when the connection is open, then ends it.
    void close(quint16 code);
    // Ends the connection at once.
    void abort();

    // The socket's description of its last error, or why the last send was refused.
    QString errorString() const;

    // Counters that move whenever a whole message or control frame arrives from the peer (bytes of one still
    // arriving do not count), and whenever the peer takes bytes from us; with `unsent`, the bytes that wait
    // for the peer, they tell whether a quiet connection is still alive.
    quint64 received() const { return received_; }
    quint64 sent() const { return sent_; }
    qint64 unsent() const;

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
    void answerPing(QByteArray payload);
    void sendPendingPong();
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
    quint64 received_ = 0;
    quint64 sent_ = 0;
    // The latest ping not yet answered, held while an earlier answer is still unsent.
    std::optional<QByteArray> pendingPong_;
    QString refusal_;
};

}  // namespace island
