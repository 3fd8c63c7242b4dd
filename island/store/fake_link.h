#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "island/store/link.h"
#include "island/support/clock.h"

namespace island {

class FakeLink;

// A server for the store's tests, reached through `fakeLinks` links instead of a socket: no port, no real
// time. Its links follow the rules of a real link on the test's clock: a handshake is answered on the next
// turn of the event loop, a dropped link waits 1, 2, 4 ... 30 s before it connects again, a call that gets
// no answer fails after its time-out.
//
// Like `FakeServer`, it records every handshake and call as sent and answers each call as the test
// scripted it: ok, err, null, raw bytes, or held until the test answers it with `reply`.
//
//     ScriptedServer server;
//     server.on("list_projects", ScriptedServer::Answer::ok(QJsonArray{}));
//     Store store(..., Store::Services{clock, keychain, defaults, reachability, fakeLinks(clock)});
//     server.push("session_title", QJsonObject{{"sessionId", "s"}, {"title", "T"}});
class ScriptedServer {
  public:
    struct Answer {
        enum class Kind { ok, err, hold, raw };
        Kind kind = Kind::hold;
        QJsonValue value;
        QByteArray text;  // for `raw`: the reply frame as sent

        static Answer ok(QJsonValue value) { return {Kind::ok, std::move(value), {}}; }
        static Answer null() { return ok(QJsonValue::Null); }
        static Answer err(QJsonValue value) { return {Kind::err, std::move(value), {}}; }
        static Answer hold() { return {}; }
        static Answer raw(QByteArray frame) { return {Kind::raw, {}, std::move(frame)}; }
    };

    struct Call {
        int number = 0;  // in the order of all calls to this server
        QString cmd;
        QJsonObject args;
    };

    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // The address its links are made with: "fake://<n>".
    std::string address() const { return address_; }

    // ---- Handshakes ----
    void welcome(QJsonObject frame) { welcome_ = std::move(frame); }
    // Refuses every handshake with this error ("wrong token" ends the link for good).
    void refuse(QString err);
    // Answers no handshake: links wait until their connect gives up after 12 s.
    void staySilent();
    void resetGreeting();
    // The handshake of every connect: "token", and "client" and "via" when the link has them.
    const QList<QJsonObject>& handshakes() const { return handshakes_; }

    // ---- Calls ----
    void on(const QString& cmd, Answer answer);
    void on(const QString& cmd, std::function<Answer(const Call&)> answer);
    // Answers a held call now; a call whose link went meanwhile is not answered.
    void reply(const Call& call, const Answer& answer);
    const QList<Call>& calls() const { return calls_; }
    QList<Call> calls(const QString& cmd) const;

    // ---- Links ----
    // Delivers an event to every open link, at once.
    void push(const QString& event, const QJsonValue& payload);
    // Delivers an event whose frame is these bytes as they are (text no JSON writer would make).
    void pushRaw(const QString& event, const QByteArray& frame);
    // Ends every open link, as a socket that breaks: each waits and connects again.
    void dropConnections();
    int links() const { return accepted_; }
    int openLinks() const { return int(open_.size()); }

  private:
    friend class FakeLink;
    enum class Greeting { welcome, refuse, silent };

    QByteArray answer(FakeLink& link, const Call& call, const Answer& answer);
    void handshake(FakeLink& link);

    std::string address_;
    Greeting greeting_ = Greeting::welcome;
    QJsonObject welcome_;
    QString refusal_;
    QMap<QString, std::function<Answer(const Call&)>> rules_;
    QList<QJsonObject> handshakes_;
    QList<Call> calls_;
    QMap<int, FakeLink*> callers_;  // which link made each held call
    std::set<FakeLink*> open_;
    int accepted_ = 0;
};

// Makes links that reach the ScriptedServer whose address they are given; an address no server has never
// connects.
MakeLink fakeLinks(Clock& clock);

}  // namespace island
