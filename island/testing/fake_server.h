#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>
#include <functional>
#include <optional>
#include <string>

#include "island/testing/fake_peer.h"

namespace island {

// A server for island tests: one loopback port that speaks the island's WebSocket protocol and the plain
// HTTP side ("/upload", "/file", anything else) like a real server, with every answer scripted by the test.
// Several may run at once, one per linked server.
//
// It records what the island sends exactly as sent: every handshake frame, every call (cmd and args), every
// HTTP request with its raw query and headers, every ping and every close code. The test decides how each
// call is answered (ok, err, null, late or never, with a wrong or repeated id), pushes events, refuses or
// ignores handshakes, drops sockets, stops answering pings, and sends frames that are oversize, binary or
// not JSON at all.
//
// Time: the server has no timers and never sleeps. Tests drive the island's time with a ManualClock and wait
// for real socket traffic with `pumpUntil` (pump.h), e.g. `ASSERT_TRUE(pumpUntil([&] { return
// server.calls().size() == 1; }));`.
//
//     FakeServer server;
//     server.on("list_projects", FakeServer::Answer::ok(QJsonArray{}));
//     Connection link(id, server.address(), "secret", clock);
//     link.connect();
//     ...
//     server.push("session_changed", QJsonObject{{"id", "s1"}});
class FakeServer : public QObject {
    Q_OBJECT
  public:
    // How the server treats one call.
    struct Answer {
        enum class Kind { ok, err, hold, raw };
        Kind kind = Kind::hold;
        QJsonValue value;              // "ok" or "err" value
        QByteArray text;               // for `raw`: the frame as sent, verbatim
        std::optional<QJsonValue> id;  // answer under this id instead of the call's own
        QJsonObject extra;             // further top-level keys of the reply frame, e.g. {"event": "x"}
        int copies = 1;                // send the reply this many times (duplicate ids)

        static Answer ok(QJsonValue value) { return make(Kind::ok, std::move(value)); }
        static Answer null() { return ok(QJsonValue::Null); }
        static Answer err(QJsonValue value) { return make(Kind::err, std::move(value)); }
        // Never answered unless the test later calls `reply`: covers late answers and no answer at all.
        static Answer hold() { return {}; }
        static Answer raw(QByteArray frame) {
            Answer answer = make(Kind::raw, {});
            answer.text = std::move(frame);
            return answer;
        }

        Answer withId(QJsonValue other) && {
            id = std::move(other);
            return std::move(*this);
        }
        Answer with(const QString& key, QJsonValue v) && {
            extra.insert(key, std::move(v));
            return std::move(*this);
        }
        Answer times(int n) && {
            copies = n;
            return std::move(*this);
        }

      private:
        static Answer make(Kind kind, QJsonValue value) {
            Answer answer;
            answer.kind = kind;
            answer.value = std::move(value);
            return answer;
        }
    };

    // One request frame as received.
    struct Call {
        int link = 0;   // which socket it came on (see `links`)
        QJsonValue id;  // as sent
        QString cmd;
        QJsonObject args;
        QByteArray frame;  // the whole frame, verbatim
    };

    struct HttpRequest {
        QByteArray method;
        QString path;                          // decoded path, without the query
        QByteArray rawQuery;                   // the query exactly as sent, still percent-encoded
        QUrlQuery query;                       // the same, decoded (values fully decoded)
        QMap<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };

    struct HttpAnswer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain";
        bool hold = false;  // never answer: the request hangs until the client gives up
    };

    explicit FakeServer(QObject* parent = nullptr);
    ~FakeServer() override;

    quint16 port() const;
    std::string address() const;      // "ws://127.0.0.1:<port>"
    std::string httpAddress() const;  // "http://127.0.0.1:<port>"

    // ---- The handshake (the first frame of every socket) ----
    // Every handshake is answered with this welcome object (default: {}), unless one of the rules below
    // applies.
    void welcome(QJsonObject frame);
    // When set, a handshake whose "token" differs is refused with "wrong token", and an HTTP request without
    // the header "Authorization: Bearer <token>" gets 401.
    void requireToken(QString token);
    // Answers every handshake with {"err": err} (e.g. "wrong token", "... serve protocol ...").
    void refuse(QJsonValue err);
    // Answers every handshake with this frame, verbatim (e.g. text that is not JSON).
    void greetRaw(QByteArray frame);
    // Reads handshakes and answers none of them.
    void staySilent();
    // Back to welcoming every handshake.
    void resetGreeting();
    const QList<QJsonObject>& handshakes() const { return handshakes_; }

    // ---- Calls ----
    // Every later call of `cmd` gets this answer. Calls without a rule go to the fallback, if set, else they
    // are held (see `reply`).
    void on(const QString& cmd, Answer answer);
    void on(const QString& cmd, std::function<Answer(const Call&)> answer);
    void otherwise(std::function<Answer(const Call&)> answer);
    // Answers a recorded call now (a late answer), on the socket it came from.
    void reply(const Call& call, const Answer& answer);
    const QList<Call>& calls() const { return calls_; }
    QList<Call> calls(const QString& cmd) const;
    // Takes over every frame after the handshake, unparsed and unrecorded: the answer frame, or nothing.
    // For benchmarks, where recording and JSON parsing would cost more than the thing measured.
    void respondRaw(std::function<std::optional<QByteArray>(const QByteArray& frame)> responder);
    // Echoes every message (handshake included) back as it came: the server of a bare WebSocket loop.
    void echo();

    // ---- Pushing frames to every open socket ----
    void push(const QString& event, const QJsonValue& payload);
    void sendText(const QByteArray& frame);
    void sendBinary(const QByteArray& frame);
    void sendFrame(FakePeer::Opcode opcode, const QByteArray& payload);
    // Bytes as they are, outside any framing: a frame cut short, a header announcing a message never sent.
    void sendRaw(const QByteArray& bytes);

    // ---- Sockets ----
    // Ends every open socket at once, without a close frame.
    void dropConnections();
    // Whether pings get their pong (default: yes).
    void answerPings(bool answer) { answerPings_ = answer; }
    int pings() const { return pings_; }
    // Hears each pong the island sends, with the payload of the ping it answers (see `sendFrame`).
    void onPong(std::function<void(const QByteArray& payload)> heard) { pongHeard_ = std::move(heard); }
    // Close codes received from the island, in order; -1 for a socket that ended without a close frame.
    const QList<int>& closeCodes() const { return closeCodes_; }
    // WebSocket sockets accepted so far, and how many are open now.
    int links() const { return links_; }
    int openLinks() const;

    // ---- HTTP ----
    // Answers requests for `path` ("/upload", "/file", ...) with this answer. Unscripted paths get 404.
    void onHttp(const QString& path, HttpAnswer answer);
    void onHttp(const QString& path, std::function<HttpAnswer(const HttpRequest&)> answer);
    const QList<HttpRequest>& httpRequests() const { return httpRequests_; }

  private:
    enum class Greeting { welcome, refuse, raw, silent };

    void accept();
    void onMessage(FakePeer& peer, FakePeer::Opcode opcode, const QByteArray& frame);
    void onHandshake(FakePeer& peer, const QByteArray& frame);
    void onCall(FakePeer& peer, const QByteArray& frame);
    void onHttpRequest(FakePeer& peer, const FakePeer::HttpHead& head, const QByteArray& body);
    void send(FakePeer& peer, const Call& call, const Answer& answer);
    QList<FakePeer*> openPeers() const;

    QTcpServer tcp_;
    int nextPeer_ = 1;
    QMap<int, FakePeer*> peers_;
    QMap<int, bool> greeted_;

    Greeting greeting_ = Greeting::welcome;
    QJsonObject welcome_;
    QJsonValue refusal_;
    QByteArray rawGreeting_;
    std::optional<QString> token_;
    bool echo_ = false;
    bool answerPings_ = true;
    std::function<void(const QByteArray&)> pongHeard_;

    QMap<QString, std::function<Answer(const Call&)>> rules_;
    std::function<Answer(const Call&)> fallback_;
    std::function<std::optional<QByteArray>(const QByteArray&)> rawResponder_;
    QMap<QString, std::function<HttpAnswer(const HttpRequest&)>> httpRules_;

    QList<QJsonObject> handshakes_;
    QList<Call> calls_;
    QList<HttpRequest> httpRequests_;
    QList<int> closeCodes_;
    int pings_ = 0;
    int links_ = 0;
};

}  // namespace island
