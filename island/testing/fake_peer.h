#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <functional>

namespace island {

// One TCP connection accepted by the FakeServer. It reads one HTTP request head and then either answers
// it as plain HTTP or upgrades to a WebSocket, whose frames it reads and writes itself. The framing is our
// own rather than QWebSocketServer's so tests can see pings and close codes, withhold pongs, and send
// frames no well-behaved server would (oversize, unknown opcodes, binary).
class FakePeer : public QObject {
    Q_OBJECT
  public:
    struct HttpHead {
        QByteArray method;
        QByteArray target;                     // path and query exactly as sent
        QMap<QByteArray, QByteArray> headers;  // names in lower case
    };

    enum Opcode : quint8 {
        continuation = 0x0,
        text = 0x1,
        binary = 0x2,
        close = 0x8,
        ping = 0x9,
        pong = 0xA
    };

    struct Handlers {
        // A whole HTTP request; the peer closes the connection after `respond` wrote the answer.
        std::function<void(FakePeer&, const HttpHead&, const QByteArray& body)> http;
        // A whole WebSocket message (continuation frames joined): text or binary.
        std::function<void(FakePeer&, Opcode, const QByteArray&)> message;
        std::function<void(FakePeer&)> ping;
        std::function<void(FakePeer&, const QByteArray& payload)> pong;
        std::function<void(FakePeer&, int code)>
            closed;  // the client's close frame, or -1 when TCP ended without one
    };

    FakePeer(int id, QTcpSocket* socket, Handlers handlers, QObject* parent);
    ~FakePeer() override;

    int id() const { return id_; }
    bool isWebSocket() const { return mode_ == Mode::webSocket; }
    bool isOpen() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }

    void respond(int status, const QByteArray& body, const QByteArray& contentType = "text/plain");
    // Writes one unfragmented frame with any opcode and payload size.
    void sendFrame(Opcode opcode, const QByteArray& payload);
    // Writes bytes exactly as given: part of a frame, a header that announces more than ever follows.
    void sendRaw(const QByteArray& bytes);
    // Ends the TCP connection at once, without a close frame.
    void abort();

  private:
    enum class Mode { head, body, webSocket, done };

    void read();
    void readHead();
    void readBody();
    void readFrames();
    void upgrade();
    void finish(int closeCode);

    int id_;
    QPointer<QTcpSocket> socket_;
    Handlers handlers_;
    Mode mode_ = Mode::head;
    QByteArray buffer_;
    HttpHead head_;
    qsizetype bodyLength_ = 0;
    // A text or binary message whose continuation frames are still arriving.
    Opcode fragmentOpcode_ = continuation;
    QByteArray fragments_;
    bool finished_ = false;
};

}  // namespace island
