/*
 * Accepts loopback sockets, wraps each in a FakePeer and answers what the peers hand up by rules
 * stored beforehand. Unless echo is on, a peer's first WebSocket message is its handshake and
 * later ones are calls matched by command; HTTP requests are matched by path. Handshakes, parsed
 * calls and HTTP requests are recorded before they are answered, so a held one can still be
 * inspected. The peer id ties the state together: it keys the peers and the greeted flags, and
 * each call stores it so a late reply finds its socket.
 */
#include "island/testing/fake_server.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QUrl>

namespace island {

FakeServer::FakeServer(QObject* parent) : QObject(parent) {
    connect(&tcp_, &QTcpServer::newConnection, this, &FakeServer::accept);
    // Port 0 lets the system pick a free port, so `port()` has a useful value only once this has
    // succeeded.
    if (!tcp_.listen(QHostAddress::LocalHost, 0)) qFatal("FakeServer: cannot listen on loopback");
}

FakeServer::~FakeServer() {
    const QList<FakePeer*> peers = peers_.values();  // aborting takes a peer out of `peers_`
    // Aborting here runs the closed handlers while the maps and lists they change still exist; the
    // peers are children, which QObject would delete only after those members are gone.
    for (FakePeer* peer : peers) peer->abort();
}

quint16 FakeServer::port() const {
    return tcp_.serverPort();
}
std::string FakeServer::address() const {
    return "ws://127.0.0.1:" + std::to_string(port());
}
std::string FakeServer::httpAddress() const {
    return "http://127.0.0.1:" + std::to_string(port());
}

void FakeServer::welcome(QJsonObject frame) {
    greeting_ = Greeting::welcome;
    welcome_ = std::move(frame);
}
void FakeServer::requireToken(QString token) {
    token_ = std::move(token);
}
void FakeServer::refuse(QJsonValue err) {
    greeting_ = Greeting::refuse;
    refusal_ = std::move(err);
}
void FakeServer::greetRaw(QByteArray frame) {
    greeting_ = Greeting::raw;
    rawGreeting_ = std::move(frame);
}
void FakeServer::staySilent() {
    greeting_ = Greeting::silent;
}
void FakeServer::resetGreeting() {
    // Only the mode goes back: the last welcome object and a required token stay in force.
    greeting_ = Greeting::welcome;
}

void FakeServer::on(const QString& cmd, Answer answer) {
    // A fixed answer is wrapped as a function so that both overloads share one map; a later rule
    // for the same command replaces the earlier one.
    rules_.insert(cmd, [answer = std::move(answer)](const Call&) { return answer; });
}
void FakeServer::on(const QString& cmd, std::function<Answer(const Call&)> answer) {
    rules_.insert(cmd, std::move(answer));
}
void FakeServer::otherwise(std::function<Answer(const Call&)> answer) {
    fallback_ = std::move(answer);
}
void FakeServer::respondRaw(std::function<std::optional<QByteArray>(const QByteArray&)> responder) {
    rawResponder_ = std::move(responder);
}
void FakeServer::echo() {
    echo_ = true;
}

QList<FakeServer::Call> FakeServer::calls(const QString& cmd) const {
    QList<Call> matching;
    for (const Call& call : calls_) {
        if (call.cmd == cmd) matching.append(call);
    }
    return matching;
}

void FakeServer::reply(const Call& call, const Answer& answer) {
    // A peer that has closed is no longer in the map, so a reply to its call is dropped silently.
    if (FakePeer* peer = peers_.value(call.link)) send(*peer, call, answer);
}

void FakeServer::push(const QString& event, const QJsonValue& payload) {
    QJsonObject frame{{"event", event}, {"payload", payload}};
    sendText(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}
void FakeServer::sendText(const QByteArray& frame) {
    sendFrame(FakePeer::text, frame);
}
void FakeServer::sendBinary(const QByteArray& frame) {
    sendFrame(FakePeer::binary, frame);
}
void FakeServer::sendFrame(FakePeer::Opcode opcode, const QByteArray& payload) {
    for (FakePeer* peer : openPeers()) peer->sendFrame(opcode, payload);
}

void FakeServer::sendRaw(const QByteArray& bytes) {
    for (FakePeer* peer : openPeers()) peer->sendRaw(bytes);
}

void FakeServer::dropConnections() {
    // Holds upgraded sockets only; a plain HTTP request in progress is left alone.
    const QList<FakePeer*> peers = openPeers();
    for (FakePeer* peer : peers) peer->abort();
}

int FakeServer::openLinks() const {
    return static_cast<int>(openPeers().size());
}

void FakeServer::onHttp(const QString& path, HttpAnswer answer) {
    httpRules_.insert(path, [answer = std::move(answer)](const HttpRequest&) { return answer; });
}
void FakeServer::onHttp(const QString& path, std::function<HttpAnswer(const HttpRequest&)> answer) {
    httpRules_.insert(path, std::move(answer));
}

QList<FakePeer*> FakeServer::openPeers() const {
    QList<FakePeer*> open;
    for (FakePeer* peer : peers_) {
        // A socket counts from its upgrade on, so pushed frames also reach one that has not sent
        // its handshake yet.
        if (peer->isWebSocket() && peer->isOpen()) open.append(peer);
    }
    return open;
}

void FakeServer::accept() {
    while (QTcpSocket* socket = tcp_.nextPendingConnection()) {
        // Ids start at 1 and are not reused, so an old call or greeted flag cannot match a newer
        // socket.
        const int id = nextPeer_++;
        FakePeer::Handlers handlers;
        handlers.http = [this](FakePeer& peer, const FakePeer::HttpHead& head, const QByteArray& body) {
            onHttpRequest(peer, head, body);
        };
        handlers.message = [this](FakePeer& peer, FakePeer::Opcode opcode, const QByteArray& frame) {
            onMessage(peer, opcode, frame);
        };
        handlers.ping = [this](FakePeer& peer) {
            ++pings_;
            if (answerPings_) peer.sendFrame(FakePeer::pong, {});
        };
        handlers.pong = [this](FakePeer&, const QByteArray& payload) {
            if (pongHeard_) pongHeard_(payload);
        };
        handlers.closed = [this](FakePeer& peer, int code) {
            closeCodes_.append(code);
            peers_.remove(peer.id());
            // Deleted later because the peer itself is calling this handler.
            peer.deleteLater();
        };
        auto* peer = new FakePeer(id, socket, std::move(handlers), this);
        peers_.insert(id, peer);
    }
}

void FakeServer::onMessage(FakePeer& peer, FakePeer::Opcode opcode, const QByteArray& frame) {
    // Comes first, so in echo mode nothing is recorded and `links_` does not grow.
    if (echo_) {
        peer.sendFrame(opcode, frame);
        return;
    }
    // An unknown id reads as false. The link is counted at this first message, so `openLinks()`
    // can briefly exceed `links()` after an upgrade.
    if (!greeted_.value(peer.id())) {
        greeted_.insert(peer.id(), true);
        ++links_;
        onHandshake(peer, frame);
        return;
    }
    if (rawResponder_) {
        if (auto answer = rawResponder_(frame)) peer.sendFrame(FakePeer::text, *answer);
        return;
    }
    onCall(peer, frame);
}

void FakeServer::onHandshake(FakePeer& peer, const QByteArray& frame) {
    // A frame that is not a JSON object becomes an empty object and is recorded all the same.
    const QJsonObject handshake = QJsonDocument::fromJson(frame).object();
    handshakes_.append(handshake);
    auto answer = [&](const QJsonObject& object) {
        peer.sendFrame(FakePeer::text, QJsonDocument(object).toJson(QJsonDocument::Compact));
    };
    // A wrong token overrides every greeting but silence. A missing or non-string token reads as
    // an empty string. The socket stays open after the refusal, and its next message is treated as
    // a call.
    if (token_ && greeting_ != Greeting::silent && handshake.value("token").toString() != *token_) {
        answer({{"err", "wrong token"}});
        return;
    }
    switch (greeting_) {
        case Greeting::welcome:
            answer(welcome_);
            break;
        case Greeting::refuse:
            answer({{"err", refusal_}});
            break;
        case Greeting::raw:
            peer.sendFrame(FakePeer::text, rawGreeting_);
            break;
        case Greeting::silent:
            break;
    }
}

void FakeServer::onCall(FakePeer& peer, const QByteArray& frame) {
    const QJsonObject object = QJsonDocument::fromJson(frame).object();
    Call call{peer.id(), object.value("id"), object.value("cmd").toString(), object.value("args").toObject(),
              frame};
    // Recorded before the rule runs, so a rule function already finds this call in `calls()`.
    calls_.append(call);
    const auto rule = rules_.constFind(call.cmd);
    if (rule != rules_.constEnd()) {
        send(peer, call, (*rule)(call));
    } else if (fallback_) {
        send(peer, call, fallback_(call));
    }
}

void FakeServer::send(FakePeer& peer, const Call& call, const Answer& answer) {
    QByteArray frame;
    switch (answer.kind) {
        case Answer::Kind::hold:
            return;
        case Answer::Kind::raw:
            frame = answer.text;
            break;
        case Answer::Kind::ok:
        case Answer::Kind::err: {
            // The extra keys go in first, so the id and the result win over extras of the same
            // name. For a call with id 7, ok(5) with the extra "event": "x" gives
            // {"event":"x","id":7,"ok":5}; withId(8) would put 8 there.
            QJsonObject object = answer.extra;
            object.insert("id", answer.id.value_or(call.id));
            object.insert(answer.kind == Answer::Kind::ok ? "ok" : "err", answer.value);
            frame = QJsonDocument(object).toJson(QJsonDocument::Compact);
        }
    }
    // Applies to raw frames too; zero copies send nothing.
    for (int i = 0; i < answer.copies; ++i) peer.sendFrame(FakePeer::text, frame);
}

void FakeServer::onHttpRequest(FakePeer& peer, const FakePeer::HttpHead& head, const QByteArray& body) {
    HttpRequest request;
    request.method = head.method;
    // Split before decoding, so an encoded question mark stays in the path: "/a%3Fb?x=1" gives the
    // path "/a?b" and the raw query "x=1".
    const qsizetype question = head.target.indexOf('?');
    request.path = QUrl::fromPercentEncoding(question < 0 ? head.target : head.target.left(question));
    request.rawQuery = question < 0 ? QByteArray() : head.target.mid(question + 1);
    request.query.setQuery(QString::fromLatin1(request.rawQuery));
    request.headers = head.headers;
    request.body = body;
    httpRequests_.append(request);

    // Checked before the path rules, so an unscripted path without the right token gets 401, not
    // 404.
    if (token_ && head.headers.value("authorization") != "Bearer " + token_->toUtf8()) {
        peer.respond(401, "wrong token");
        return;
    }
    const auto rule = httpRules_.constFind(request.path);
    if (rule == httpRules_.constEnd()) {
        peer.respond(404, "not found");
        return;
    }
    const HttpAnswer answer = (*rule)(request);
    if (answer.hold) return;
    peer.respond(answer.status, answer.body, answer.contentType);
}

}  // namespace island
