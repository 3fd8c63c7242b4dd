/*
 * Runs a real WebSocket against a scripted server on the loopback interface, both in the same
 * thread, so events must be pumped for either side to move. A test opens the socket, lets the
 * server answer the upgrade, and then compares the client's reports with the log it expects and
 * the client's frames with what the server received. The order matters: the reports are hooked up
 * before `open`, and the server can write only once it has taken the connection in
 * `answerUpgrade`. TLS cases use a certificate made on the spot and are left out when that fails.
 */
#include "island/connection/web_socket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <memory>

#include "island/support/clock.h"
#include "island/testing/pump.h"
#include "island/testing/web_socket_wire.h"

namespace island {
namespace {

// A server that the test scripts byte by byte: it takes one connection, records what the client sends and
// writes what the test gives it, so answers no real server would give can be tried.
class ScriptedServer {
  public:
    // With a TLS configuration it speaks TLS and its address is a wss one.
    explicit ScriptedServer(std::optional<QSslConfiguration> tls = std::nullopt) {
        // QSslServer derives from QTcpServer, so everything after this choice is the same for both
        // kinds.
        if (tls) {
            auto secure = std::make_unique<QSslServer>();
            secure->setSslConfiguration(*tls);
            server_ = std::move(secure);
        } else {
            server_ = std::make_unique<QTcpServer>();
        }
        scheme_ = tls ? "wss" : "ws";
        // With no port given the system picks a free one, so tests can run side by side and must
        // ask `url` or `port` for the address.
        server_->listen(QHostAddress::LocalHost);
        // A TLS server has a connection to hand over only once its handshake is done.
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, [this] {
            // Only the first connection is scripted; later ones are left waiting in the server.
            if (socket_) return;
            // The socket is a child of the server, which deletes it, so it is kept as a plain
            // pointer.
            socket_ = server_->nextPendingConnection();
            QObject::connect(socket_, &QTcpSocket::readyRead, [this] { received_ += socket_->readAll(); });
            QObject::connect(socket_, &QTcpSocket::disconnected, [this] { ended_ = true; });
        });
    }

    QUrl url(const QString& pathAndQuery = "/") const {
        return QUrl(QString("%1://127.0.0.1:%2%3").arg(scheme_).arg(server_->serverPort()).arg(pathAndQuery));
    }

    // Waits for the upgrade request and answers it: as a server that switches protocols, unless the test
    // gives another answer. `after` goes out in the same write.
    QByteArray answerUpgrade(std::optional<QByteArray> answer = std::nullopt, const QByteArray& after = {}) {
        // An empty result means that no complete request came in time, and nothing was answered.
        if (!pumpUntil([&] { return received_.contains("\r\n\r\n"); })) return {};
        // The 4 takes in the empty line, so the request is returned with its end. Whatever follows
        // it stays in `received_` for `nextFrame`.
        const qsizetype end = received_.indexOf("\r\n\r\n") + 4;
        const QByteArray request = received_.left(end);
        received_.remove(0, end);
        if (!answer) {
            // 19 is the length of the header name with its colon and space, so `keyAt` points at
            // the key itself.
            const qsizetype keyAt = request.indexOf("Sec-WebSocket-Key: ") + 19;
            const QByteArray key = request.mid(keyAt, request.indexOf("\r\n", keyAt) - keyAt);
            // The accept value set by RFC 6455: the SHA-1 of the client's key, still in base64,
            // followed by the protocol's fixed GUID. It depends on this request's key, so it
            // cannot be written into a test beforehand.
            const QByteArray accept = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                               QCryptographicHash::Sha1)
                                          .toBase64();
            answer =
                "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Accept: " +
                accept + "\r\n\r\n";
        }
        // A single write makes it likely that the first frames reach the client together with the
        // answer, so that it has to find where the head ends.
        socket_->write(*answer + after);
        return request;
    }

    // Needs the connection to have been taken, which a finished `answerUpgrade` ensures; before
    // that `socket_` is null.
    void write(const QByteArray& bytes) { socket_->write(bytes); }
    // Ends TCP after what was written, without a close frame.
    void hangUp() { socket_->disconnectFromHost(); }
    // Ends TCP at once with a reset.
    void reset() {
        socket_->abort();
        // Set by hand so that `ended` holds from here on, whoever closed the connection.
        ended_ = true;
    }

    // The next frame the client sent, waiting for it to arrive.
    std::optional<ClientFrame> nextFrame() {
        std::optional<ClientFrame> frame;
        // Tries again as bytes arrive. A complete frame is removed from `received_`, so repeated
        // calls give the client's frames in order; when the wait runs out the result is empty.
        pumpUntil([&] { return (frame = takeClientFrame(received_)).has_value(); });
        return frame;
    }
    bool ended() {
        return pumpUntil([&] { return ended_; });
    }
    quint16 port() const { return server_->serverPort(); }

  private:
    std::unique_ptr<QTcpServer> server_;
    QString scheme_;
    // Null until the client has connected, and owned by `server_`.
    QTcpSocket* socket_ = nullptr;
    // What the client sent and no call has taken yet: first the request, then its frames.
    QByteArray received_;
    bool ended_ = false;
};

// Code in network byte order, then the reason: 1001 is 0x03E9 and gives the bytes 03 E9.
QByteArray closePayload(quint16 code, const QByteArray& reason = {}) {
    char wide[2];
    qToBigEndian(code, wide);
    return QByteArray(wide, 2) + reason;
}

// Everything one socket reported, in order.
struct Reports {
    // The handlers keep `this`, so a Reports has to stay where it was made. Tests make it before
    // `open`, so that no report is missed.
    explicit Reports(WebSocket& socket) {
        QObject::connect(&socket, &WebSocket::connected, [this] { log.push_back("connected"); });
        QObject::connect(&socket, &WebSocket::messageReceived, [this](const QByteArray& bytes) {
            log.push_back("message " + bytes.toStdString());
        });
        QObject::connect(
            &socket, &WebSocket::failed,
            [this](QAbstractSocket::SocketError code, const QString& description) {
                // The same form as `failedWith` builds, so that whole log lines can be compared.
                log.push_back("failed " + std::to_string(int(code)) + " " + description.toStdString());
            });
    }
    // Waits for at least `count` reports. More may have come, which is why tests go on to compare
    // the log or its entries.
    bool has(std::size_t count) {
        return pumpUntil([&] { return log.size() >= count; });
    }
    std::vector<std::string> log;
};

// A certificate and key for 127.0.0.1 made for one test, which nothing trusts; nothing when openssl is
// missing.
std::optional<QSslConfiguration> selfSignedServer(QSslCertificate& certificate) {
    // The directory goes away on return, so the key and the certificate are read into memory
    // before that.
    QTemporaryDir dir;
    const QString key = dir.filePath("key.pem");
    const QString cert = dir.filePath("cert.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                              "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1"});
    // A missing program also ends here, as `waitForFinished` returns false when the process never
    // started.
    if (!openssl.waitForFinished() || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        return std::nullopt;
    }
    QFile keyFile(key);
    QFile certFile(cert);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly)) return std::nullopt;
    // Handed back separately so that a test can have the client trust exactly this certificate.
    certificate = QSslCertificate(certFile.readAll());
    QSslConfiguration server = QSslConfiguration::defaultConfiguration();
    server.setLocalCertificate(certificate);
    server.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    return server;
}

// Makes `certificate` trusted by sockets made while it lives, as a certificate authority would be.
class Trusting {
  public:
    explicit Trusting(const QSslCertificate& certificate)
        : before_(QSslConfiguration::defaultConfiguration()) {
        // Adds to a copy of the defaults, so the authorities trusted before stay trusted and
        // `before_` remains unchanged for the destructor.
        QSslConfiguration trusting = before_;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    // The default configuration belongs to the whole process; without this, later tests would
    // trust the certificate too.
    ~Trusting() { QSslConfiguration::setDefaultConfiguration(before_); }

  private:
    QSslConfiguration before_;
};

// With an empty description this gives only the prefix, including the space after the code, for
// tests that leave the system's wording open.
std::string failedWith(QAbstractSocket::SocketError code, const std::string& description) {
    return "failed " + std::to_string(int(code)) + " " + description;
}

TEST(WebSocketTest, UpgradesThenCarriesTextBothWays) {
    ScriptedServer server;
    WebSocket socket(1 << 20);
    Reports reports(socket);
    socket.open(server.url("/serve?via=m%201"));
    // The first message may arrive in the same packet as the answer to the upgrade.
    const QByteArray request = server.answerUpgrade(std::nullopt, serverFrame(0x81, R"({"hello":1})"));
    EXPECT_TRUE(request.startsWith("GET /serve?via=m%201 HTTP/1.1\r\n")) << request.constData();
    // Both reports must come from bytes sent in one write: the frame behind the head may not be
    // lost or reported before `connected`.
    ASSERT_TRUE(reports.has(2));
    EXPECT_EQ(reports.log, (std::vector<std::string>{"connected", R"(message {"hello":1})"}));
    EXPECT_TRUE(socket.isOpen());

    ASSERT_TRUE(socket.sendText(R"({"id":1,"cmd":"x"})"));
    const auto frame = server.nextFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->masked);
    EXPECT_EQ(frame->opcode, 0x1);
    EXPECT_EQ(frame->payload, R"({"id":1,"cmd":"x"})");

    // Binary messages arrive through the same signal as text.
    server.write(serverFrame(0x82, "binary"));
    ASSERT_TRUE(reports.has(3));
    EXPECT_EQ(reports.log.back(), "message binary");
}

TEST(WebSocketTest, PingsGoOutAndTheServersPingsAreAnswered) {
    ScriptedServer server;
    WebSocket socket(1 << 20);
    Reports reports(socket);
    socket.open(server.url());
    server.answerUpgrade();
    ASSERT_TRUE(reports.has(1));

    socket.ping();
    auto frame = server.nextFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->opcode, 0x9);

    server.write(serverFrame(0x89, "are you there"));
    frame = server.nextFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->opcode, 0xA);
    EXPECT_EQ(frame->payload, "are you there");
    // Neither the ping sent nor the one answered shows up among the reports.
    EXPECT_EQ(reports.log, std::vector<std::string>{"connected"});
}

TEST(WebSocketTest, APingFloodGetsAnswersOnlyForTheLatestPing) {
    ScriptedServer server;
    WebSocket socket(1 << 20);
    Reports reports(socket);
    socket.open(server.url());
    server.answerUpgrade();
    ASSERT_TRUE(reports.has(1));

    QByteArray flood;
    constexpr int pings = 2000;
    // Each ping carries its own number, so a pong tells which ping it answers.
    for (int i = 0; i < pings; ++i) flood += serverFrame(0x89, QByteArray::number(i));
    server.write(flood);
    std::vector<QByteArray> pongs;
    // Ends at the answer to the last ping, 1999, which may not be skipped. If it never comes,
    // `nextFrame` comes back empty and the assertion ends the test.
    while (pongs.empty() || pongs.back() != QByteArray::number(pings - 1)) {
        const auto frame = server.nextFrame();
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->opcode, 0xA);
        pongs.push_back(frame->payload);
    }
    // Every read of the flood costs at most two answers, however many pings it held.
    EXPECT_LT(pongs.size(), std::size_t(pings / 10));
    EXPECT_EQ(reports.log, std::vector<std::string>{"connected"});
}

TEST(WebSocketTest, TheSystemWatchesTheConnectionWhileItIsQuiet) {
    ScriptedServer server;
    WebSocket socket(1 << 20);
    Reports reports(socket);
    socket.open(server.url());
    server.answerUpgrade();
    ASSERT_TRUE(reports.has(1));
    // The options are set on the system's socket, so the test looks up the TCP socket among the
    // WebSocket's children to get its descriptor.
    const auto* tcp = socket.findChild<QAbstractSocket*>();
    ASSERT_TRUE(tcp);
    int on = 0, idle = 0;
    socklen_t size = sizeof on;
    ASSERT_EQ(::getsockopt(int(tcp->socketDescriptor()), SOL_SOCKET, SO_KEEPALIVE, &on, &size), 0);
    // `getsockopt` overwrites `size` with the length it returned, so it is set again for the
    // second call.
    size = sizeof idle;
    ASSERT_EQ(::getsockopt(int(tcp->socketDescriptor()), IPPROTO_TCP, TCP_KEEPIDLE, &idle, &size), 0);
    EXPECT_NE(on, 0);
    // Counted in seconds: the first probe goes out after the connection has been quiet for that
    // long.
    EXPECT_EQ(idle, 30);
}

TEST(WebSocketTest, UpgradeAnswersOtherThanASwitchFail) {
    struct Case {
        QByteArray answer;
        std::string report;
    };
    // The second answer switches protocols but with an accept value that does not belong to the
    // key. The third never sends the empty line that ends a head, so the client has to give up by
    // itself after too many bytes instead of waiting for more.
    const Case cases[] = {
        {"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n",
         failedWith(QAbstractSocket::ConnectionRefusedError,
                    "The server refused the WebSocket connection (401 Unauthorized)")},
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Accept: c29tZXRoaW5nIGVsc2U=\r\n\r\n",
         failedWith(QAbstractSocket::ConnectionRefusedError,
                    "The server's answer to the WebSocket upgrade is not valid")},
        {"HTTP/1.1 200 OK\r\n" + QByteArray(70000, 'x'),
         failedWith(QAbstractSocket::ConnectionRefusedError,
                    "The server did not answer as a WebSocket server")},
    };
    for (const Case& c : cases) {
        ScriptedServer server;
        WebSocket socket(1 << 20);
        Reports reports(socket);
        socket.open(server.url());
        server.answerUpgrade(c.answer);
        ASSERT_TRUE(reports.has(1));
        // The refusal is the only report: `connected` must not come before the answer has been
        // checked.
        EXPECT_EQ(reports.log, std::vector<std::string>{c.report});
        EXPECT_FALSE(socket.isOpen());
        // The scripted server never hangs up here, so this shows that the client ended the
        // connection.
        EXPECT_TRUE(server.ended());
    }
}

TEST(WebSocketTest, ServersCloseIsAnsweredWithItsCodeAndReported) {
    struct Case {
        QByteArray payload;
        QByteArray answered;
        std::string report;
    };
    // The answer repeats the server's code but not its reason, and a close without a code is
    // answered with an empty payload. The reason becomes the description, with a general sentence
    // in its place when there is none.
    const Case cases[] = {
        {closePayload(4000, "going down"), closePayload(4000),
         failedWith(QAbstractSocket::RemoteHostClosedError, "going down")},
        {{}, {}, failedWith(QAbstractSocket::RemoteHostClosedError, "The server closed the connection")},
    };
    for (const Case& c : cases) {
        ScriptedServer server;
        WebSocket socket(1 << 20);
        Reports reports(socket);
        socket.open(server.url());
        // The message and the close come in together with the answer, so the message has to be
        // reported before the close ends the connection.
        server.answerUpgrade(std::nullopt, serverFrame(0x81, "last") + serverFrame(0x88, c.payload));
        ASSERT_TRUE(reports.has(3));
        EXPECT_EQ(reports.log, (std::vector<std::string>{"connected", "message last", c.report}));
        const auto frame = server.nextFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->opcode, 0x8);
        EXPECT_EQ(frame->payload, c.answered);
        EXPECT_TRUE(server.ended());
    }
}

TEST(WebSocketTest, BrokenFramesCloseWithTheirCode) {
    ScriptedServer server;
    WebSocket socket(1024);
    Reports reports(socket);
    socket.open(server.url());
    // One byte over the limit of 1024 given to the socket above.
    server.answerUpgrade(std::nullopt, serverFrame(0x82, QByteArray(1025, 'x')));
    ASSERT_TRUE(reports.has(2));
    EXPECT_EQ(reports.log[1], failedWith(QAbstractSocket::UnknownSocketError,
                                         "The server sent a message larger than 1024 bytes"));
    const auto frame = server.nextFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->opcode, 0x8);
    // 1009 is the code for a message that is too big, the same one the frame reader gives with its
    // failure.
    EXPECT_EQ(frame->payload, closePayload(1009));
}

TEST(WebSocketTest, ClosingSaysGoodbyeAndReportsNothingMore) {
    ScriptedServer server;
    WebSocket socket(1 << 20);
    Reports reports(socket);
    socket.open(server.url());
    server.answerUpgrade();
    ASSERT_TRUE(reports.has(1));
    socket.close(1001);
    // Closing takes effect at once, without waiting for the server: the socket no longer counts as
    // open and refuses to send.
    EXPECT_FALSE(socket.isOpen());
    EXPECT_FALSE(socket.sendText("too late"));
    const auto frame = server.nextFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->opcode, 0x8);
    EXPECT_EQ(frame->payload, closePayload(1001));
    EXPECT_TRUE(server.ended());
    // Lets events that are still queued run, so that a late report of the closed connection would
    // show up in the log.
    drainEvents();
    EXPECT_EQ(reports.log, std::vector<std::string>{"connected"});
}

TEST(WebSocketTest, LostConnectionFailsAfterWhatCameBeforeIt) {
    ScriptedServer server;
    WebSocket socket(1 << 20);
    Reports reports(socket);
    socket.open(server.url());
    server.answerUpgrade(std::nullopt, serverFrame(0x81, "one") + serverFrame(0x81, "two"));
    // TCP ends without a close frame right behind the two messages, so the client may learn of the
    // end while their bytes are still unread.
    server.hangUp();
    // Four reports: `connected`, the two messages and then the failure, which may not overtake
    // them.
    ASSERT_TRUE(reports.has(4));
    EXPECT_EQ(reports.log[1], "message one");
    EXPECT_EQ(reports.log[2], "message two");
    EXPECT_TRUE(reports.log[3].starts_with(failedWith(QAbstractSocket::RemoteHostClosedError, "")))
        << reports.log[3];
}

TEST(WebSocketTest, SecureAddressesTrustOnlyCertificatesThatVerify) {
    QSslCertificate certificate;
    const std::optional<QSslConfiguration> tls = selfSignedServer(certificate);
    // Without openssl there is no certificate to test with, so the test is skipped rather than
    // failed.
    if (!tls) GTEST_SKIP() << "openssl could not make a certificate";
    {
        ScriptedServer server(tls);
        WebSocket socket(1 << 20);
        Reports reports(socket);
        socket.open(server.url());
        // The certificate is not trusted yet, so the first report must be the failed handshake.
        // This part has to run before `Trusting` changes the defaults.
        ASSERT_TRUE(reports.has(1));
        EXPECT_TRUE(reports.log[0].starts_with(failedWith(QAbstractSocket::SslHandshakeFailedError, "")))
            << reports.log[0];
    }

    // Once the certificate is trusted, the same server is spoken to over TLS.
    Trusting trusting(certificate);
    ScriptedServer server(tls);
    WebSocket socket(1 << 20);
    Reports reports(socket);
    socket.open(server.url());
    server.answerUpgrade(std::nullopt, serverFrame(0x81, "private"));
    ASSERT_TRUE(reports.has(2));
    EXPECT_EQ(reports.log, (std::vector<std::string>{"connected", "message private"}));
    ASSERT_TRUE(socket.sendText("reply"));
    const auto frame = server.nextFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->payload, "reply");
}

TEST(WebSocketTest, SendingFromInsideAReportNeverReentersIt) {
    // Over TLS a flush also decrypts what has come in, which must not reach the sender inside its send.
    QSslCertificate certificate;
    // The plain round always runs; the TLS round is added only when a certificate could be made.
    std::vector<std::optional<QSslConfiguration>> kinds{std::nullopt};
    if (std::optional<QSslConfiguration> tls = selfSignedServer(certificate)) kinds.push_back(tls);
    for (const std::optional<QSslConfiguration>& tls : kinds) {
        // Declared before the server and the socket, so it is destroyed after them and the trust
        // lasts for the whole round.
        std::optional<Trusting> trusting;
        if (tls) trusting.emplace(certificate);
        ScriptedServer server(tls);
        WebSocket socket(1 << 20);
        int depth = 0;
        int deepest = 0;
        int messages = 0;
        bool ended = false;
        bool endedInside = false;
        QObject::connect(&socket, &WebSocket::messageReceived, [&](const QByteArray&) {
            // `depth` counts the handlers now running. If sending delivered another message from
            // inside, the inner call would raise `deepest` to 2.
            deepest = std::max(deepest, ++depth);
            ++messages;
            socket.sendText("ack");
            --depth;
        });
        QObject::connect(&socket, &WebSocket::failed, [&] {
            // Catches a failure that is reported while a message handler is still running, as
            // could happen if the send inside it also took in the server's close.
            endedInside = depth > 0;
            ended = true;
        });
        socket.open(server.url());
        QByteArray burst;
        // Six messages, 'a' to 'f', of 40000 bytes each: 240000 bytes in one go, so more input is
        // likely to be waiting while the handler sends.
        for (char fill = 'a'; fill < 'g'; ++fill) burst += serverFrame(0x81, QByteArray(40000, fill));
        server.answerUpgrade(std::nullopt, burst + serverFrame(0x88, closePayload(1000)));
        ASSERT_TRUE(pumpUntil([&] { return ended; })) << (tls ? "wss" : "ws");
        EXPECT_EQ(messages, 6) << (tls ? "wss" : "ws");
        EXPECT_EQ(deepest, 1) << (tls ? "wss" : "ws");
        EXPECT_FALSE(endedInside) << (tls ? "wss" : "ws");
    }
}

TEST(WebSocketTest, OwnerMayDeleteTheSocketFromItsOwnReports) {
    for (const bool onMessage : {true, false}) {
        ScriptedServer server;
        // QPointer turns null once the socket is deleted, which is how the test sees that it is
        // gone.
        QPointer<WebSocket> socket = new WebSocket(1 << 20);
        int messages = 0;
        auto drop = [&] {
            ++messages;
            // The signal is still being emitted by the object deleted here, so the socket may not
            // touch its own members after a report without checking that it still exists.
            delete socket.data();
        };
        if (onMessage) {
            QObject::connect(socket, &WebSocket::messageReceived, drop);
        } else {
            QObject::connect(socket, &WebSocket::failed, drop);
        }
        bool connected = false;
        QObject::connect(socket, &WebSocket::connected, [&] { connected = true; });
        socket->open(server.url());
        if (onMessage) {
            // The second message is already on its way when the first one deletes the socket; it
            // must not be reported.
            server.answerUpgrade(std::nullopt, serverFrame(0x81, "one") + serverFrame(0x81, "two"));
        } else {
            server.answerUpgrade();
            // Waits for an open connection first, so that the reset is reported as a lost
            // connection and not as a failed upgrade.
            ASSERT_TRUE(pumpUntil([&] { return connected; }));
            server.reset();
        }
        ASSERT_TRUE(pumpUntil([&] { return socket.isNull(); })) << onMessage;
        // Gives events left over from the deleted socket a chance to run, so that a second report
        // would be counted.
        drainEvents();
        EXPECT_EQ(messages, 1) << onMessage;
        EXPECT_TRUE(server.ended());
    }
}

TEST(WebSocketTest, UnreachableOrUnusableAddressesFailFromTheEventLoop) {
    quint16 closedPort;
    {
        // Listens only to learn a port that was free. The server is gone at the end of the block,
        // so a connection to that port is refused.
        ScriptedServer gone;
        closedPort = gone.port();
    }
    struct Case {
        QUrl url;
        QAbstractSocket::SocketError code;
    };
    // The first address fails in the network, the second already for its scheme, which is neither
    // ws nor wss. Both must be reported in the same way, through `failed`.
    const Case cases[] = {
        {QUrl(QString("ws://127.0.0.1:%1/").arg(closedPort)), QAbstractSocket::ConnectionRefusedError},
        {QUrl("http://127.0.0.1/"), QAbstractSocket::UnsupportedSocketOperationError},
    };
    for (const Case& c : cases) {
        WebSocket socket(1 << 20);
        Reports reports(socket);
        socket.open(c.url);
        EXPECT_TRUE(reports.log.empty());  // never before `open` returns
        ASSERT_TRUE(reports.has(1));
        // Only the code is compared; the text after it may differ.
        EXPECT_TRUE(reports.log[0].starts_with(failedWith(c.code, ""))) << reports.log[0];
    }
}

}  // namespace
}  // namespace island
