/*
 * Lets tests run links without a network: a FakeLink finds its ScriptedServer by address in a
 * process-wide map, and the two then call each other directly. connect() queues a handshake, which
 * enters the link in the server's open_ and points the link back at the server; detach() undoes
 * both sides. A call is numbered by the server, waits in waiting_ under that number and ends when
 * answered(), settle() or failAll() takes it out. connect(), stop() and destruction raise
 * generation_, so timers and queued steps of an earlier run do nothing.
 */
#include "island/store/fake_link.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPointer>
#include <algorithm>
#include <map>
#include <memory>

#include "island/connection/decode_reply.h"
#include "island/protocol/vorn_error.h"
#include "island/store/fake_image_links.h"
#include "island/support/deferred.h"

namespace island {

namespace {

std::map<std::string, ScriptedServer*>& servers() {
    static std::map<std::string, ScriptedServer*> all;
    return all;
}

// The Connection that links made from now on hand out, per server address (`serveImagesThrough`).
std::map<std::string, QPointer<Connection>>& imageServers() {
    // A QPointer turns null when its Connection is destroyed, so a link made after that hands out
    // null, not a dangling pointer.
    static std::map<std::string, QPointer<Connection>> all;
    return all;
}

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace

// server_ and connected_ are not the same state: server_ is set from the handshake on, even if the
// server stays silent, while connected_ needs a welcome. Calls and events go by connected_.
class FakeLink final : public Link {
  public:
    FakeLink(LinkSpec spec, Clock& clock)
        : spec_(std::move(spec)), clock_(clock), url_(spec_.url), token_(spec_.token) {
        if (auto found = imageServers().find(url_); found != imageServers().end()) images_ = found->second;
    }

    ~FakeLink() override {
        // The queued handshake step holds a plain `this`, so it is called off before anything
        // else. Pending calls then fail, as nothing could answer them any more.
        ++generation_;
        *alive_ = false;
        detach();
        failAll("Disconnected");
    }

    const std::string& url() const override { return url_; }
    const std::string& token() const override { return token_; }
    const std::optional<Welcome>& welcome() const override { return welcome_; }
    bool connected() const override { return connected_; }
    bool stopped() const override { return stopped_; }
    void setOnEvent(OnEvent onEvent) override { onEvent_ = std::move(onEvent); }
    void setOnState(OnState onState) override { onState_ = std::move(onState); }

    void connect() override {
        // Kept as a local copy, because the state handler run by report() may call connect() or
        // stop(); the numbers then differ and the rest of this run is given up.
        const int generation = ++generation_;
        detach();
        failAll("Reconnecting");
        reconnect_ = {};
        watchdog_ = {};
        stopped_ = false;
        // Asked again on each connect, retries included, so a moved server or a new token is
        // picked up. Without an answer the last address and token stay.
        if (spec_.refresh) {
            if (auto now = spec_.refresh()) {
                url_ = now->url;
                token_ = now->token;
            }
        }
        report(State::connecting(attempt_));
        if (generation != generation_) return;
        // Covers a server that takes the handshake and says nothing; welcomed() and fail() clear
        // it.
        watchdog_ = clock_.after(Connection::connectWatchdog, [this, generation] {
            if (generation == generation_ && !connected_)
                fail(generation, Connection::Problem::unreachable("The server did not answer"));
        });
        // Answered on a later turn of the event loop, as a socket's handshake is.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive = std::weak_ptr(alive_), generation] {
                // The order matters: generation_ belongs to the link and may be read only once
                // alive shows that the link still exists.
                if (auto live = alive.lock(); !live || !*live || generation != generation_) return;
                // Looked up on this turn, not in connect(), so a server made or destroyed in
                // between counts as it is now.
                auto server = servers().find(url_);
                if (server == servers().end()) {
                    fail(generation, Connection::Problem::unreachable("Could not connect"));
                    return;
                }
                server->second->handshake(*this);
            },
            Qt::QueuedConnection);
    }

    void stop() override {
        ++generation_;
        detach();
        failAll("Disconnected");
        reconnect_ = {};
        watchdog_ = {};
        stopped_ = true;
    }

    QCoro::Task<QByteArray> callRaw(std::string cmd, JSON::Object args, Duration timeout) override {
        if (!connected_ || !server_) throw VornError("Not connected");
        ScriptedServer& server = *server_;
        ScriptedServer::Call call;
        // Counted over all links of the server, starting at 1: two links that call in turn get 1,
        // 3 and 2, 4. That makes the number enough of a key for callers_.
        call.number = int(server.calls_.size()) + 1;
        call.cmd = QString::fromStdString(cmd);
        call.args =
            QJsonDocument::fromJson(QByteArray::fromStdString(JSON(std::move(args)).write())).object();
        server.calls_.append(call);

        Deferred<QByteArray> reply;
        // Entered before the rule is asked, since answered() drops a number it does not find here.
        // The entry and the local `reply` stand for one outcome, so the wait below outlasts the
        // entry's removal.
        Pending& pending = waiting_[call.number];
        pending.reply = reply;
        pending.timeout = clock_.after(timeout, [this, number = call.number, cmd] {
            settle(number, std::make_exception_ptr(VornError("The server took too long to answer " + cmd)));
        });
        // A command without a rule gives an empty function and is held, so it ends by its time-out
        // unless the test replies. The rule is a copy, which lets it replace itself through on()
        // while it runs.
        auto rule = server.rules_.value(call.cmd);
        const auto answer = rule ? rule(call) : ScriptedServer::Answer::hold();
        if (answer.kind == ScriptedServer::Answer::Kind::hold) {
            server.callers_[call.number] = this;
        } else {
            answered(call.number, server.answer(*this, call, answer));
        }
        co_return co_await reply;
    }

    Connection* connection() override { return images_; }

    // Scripted as a call named "upload" with the path and name, answered with the server's path.
    QCoro::Task<std::string> upload(std::string path, std::string name) override {
        JSON::Object args;
        args["path"] = std::move(path);
        args["name"] = std::move(name);
        auto reply = co_await callRaw("upload", std::move(args), std::chrono::seconds(60));
        co_return co_await decodeReply<std::string>(std::move(reply));
    }

  private:
    friend class ScriptedServer;
    struct Pending {
        Deferred<QByteArray> reply;
        Timer timeout;
    };

    // What the link was made with, as a link's Connection stays the same for its life.
    QPointer<Connection> images_;

    void welcomed(std::optional<Welcome> welcome) {
        // The retry wait starts over here, so a loss after a good handshake waits the shortest
        // time again. All state is set before report(), as the handler may make calls at once.
        watchdog_ = {};
        connected_ = true;
        attempt_ = 0;
        retry_ = Connection::firstRetry;
        welcome_ = std::move(welcome);
        report(State::connected());
    }

    void refused(const std::string& text) { fail(generation_, Connection::Problem::of(VornError(text))); }

    void broken() { fail(generation_, Connection::Problem::unreachable("The connection was lost")); }

    void event(const std::string& name, const QByteArray& frame) {
        if (!connected_) return;
        // Copied so that a handler that calls setOnEvent() does not destroy the function it is
        // running in.
        auto onEvent = onEvent_;
        onEvent(name, frame);
    }

    void answered(int number, QByteArray bytes) {
        auto pending = waiting_.find(number);
        // The call has ended already, say by its time-out. A held call that timed out is still in
        // the server's callers_, so a later reply() gets this far and is dropped.
        if (pending == waiting_.end()) return;
        auto reply = pending->second.reply;
        // Taken out before it is resolved, so a caller that resumes at once and calls again finds
        // waiting_ in order.
        waiting_.erase(pending);
        reply.resolve(std::move(bytes));
    }

    void settle(int number, std::exception_ptr error) {
        auto pending = waiting_.find(number);
        if (pending == waiting_.end()) return;
        auto reply = pending->second.reply;
        waiting_.erase(pending);
        reply.fail(std::move(error));
    }

    // The run of one link ends: calls fail, and the link waits and retries or gives up, as a Connection does.
    void fail(int generation, Connection::Problem problem) {
        if (generation != generation_) return;
        // Detached before the calls fail, so a caller that tries again at once gets "Not
        // connected" instead of reaching the old server.
        detach();
        failAll(problem.text.empty() ? "Disconnected" : problem.text);
        watchdog_ = {};
        if (!problem.retries()) {
            stopped_ = true;
            report(State::failed(std::move(problem)));
            return;
        }
        // The wait is taken before it is doubled: 1 s after the first failure, then 2, 4, 8 and
        // 16, and then 30, as 32 is over the cap.
        const Duration delay = retry_;
        retry_ = std::min(2 * retry_, Connection::longestRetry);
        ++attempt_;
        report(State::waiting(std::move(problem), clock_.now() + delay));
        // The handler may have connected or stopped the link itself; a retry timer set now would
        // replace the one of that newer run or wake a stopped link.
        if (generation != generation_) return;
        reconnect_ = clock_.after(delay, [this, generation] {
            if (generation == generation_) connect();
        });
    }

    void detach() {
        connected_ = false;
        if (!server_) return;
        server_->open_.erase(this);
        // Held calls of this link are forgotten with it, so reply() finds no link for them and
        // callers_ keeps no pointer to a link that may be going away.
        for (auto call = server_->callers_.begin(); call != server_->callers_.end();) {
            call = call.value() == this ? server_->callers_.erase(call) : std::next(call);
        }
        server_ = nullptr;
    }

    void failAll(const std::string& reason) {
        // Emptied first, so calls made by a caller that resumes during the loop go into a fresh
        // map and are not failed with the old ones.
        auto calls = std::exchange(waiting_, {});
        for (auto& [number, pending] : calls) pending.reply.fail(VornError(reason));
    }

    void report(const State& state) {
        // Copied for the same reason as in event(). connect() and fail() compare generation_ after
        // this returns, since the handler can start another run.
        auto onState = onState_;
        onState(state);
    }

    LinkSpec spec_;
    Clock& clock_;
    std::string url_;
    std::string token_;
    std::optional<Welcome> welcome_;
    // Handlers that do nothing, so event() and report() can call them before the owner has set its
    // own.
    OnEvent onEvent_ = [](const std::string&, const QByteArray&) {};
    OnState onState_ = [](const State&) {};
    ScriptedServer* server_ = nullptr;
    bool connected_ = false;
    bool stopped_ = false;
    int generation_ = 0;
    int attempt_ = 0;
    Duration retry_ = Connection::firstRetry;
    std::map<int, Pending> waiting_;
    Timer watchdog_;
    Timer reconnect_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

ScriptedServer::ScriptedServer() {
    static int next = 1;
    // Numbers are not used twice in a process, so a link to a destroyed server finds nothing
    // rather than a newer server.
    address_ = "fake://" + std::to_string(next++);
    servers()[address_] = this;
}

ScriptedServer::~ScriptedServer() {
    // Unregistered before the links break, so their retries cannot find this server. The loop
    // needs a copy because broken() leads to detach(), which erases from open_.
    servers().erase(address_);
    imageServers().erase(address_);
    const auto open = open_;
    for (auto* link : open) link->broken();
}

void ScriptedServer::refuse(QString err) {
    greeting_ = Greeting::refuse;
    refusal_ = std::move(err);
}

void ScriptedServer::staySilent() {
    greeting_ = Greeting::silent;
}

void ScriptedServer::resetGreeting() {
    greeting_ = Greeting::welcome;
}

void ScriptedServer::handshake(FakeLink& link) {
    QJsonObject frame{{"token", QString::fromStdString(link.token_)}};
    if (link.spec_.client) frame.insert("client", QString::fromStdString(*link.spec_.client));
    if (link.spec_.via) frame.insert("via", QString::fromStdString(*link.spec_.via));
    handshakes_.append(frame);
    ++accepted_;
    // Joined before the greeting is acted on, because refused() takes the link out again through
    // detach(). A refused handshake thus counts in links() but not in openLinks(), while a silent
    // one stays in both.
    open_.insert(&link);
    link.server_ = this;
    switch (greeting_) {
        case Greeting::welcome:
            link.welcomed(decode<Welcome>(compact(welcome_)));
            break;
        case Greeting::refuse:
            link.refused(refusal_.toStdString());
            break;
        case Greeting::silent:
            break;
    }
}

// Replaces an earlier rule for the command; calls that are already held go on waiting.
void ScriptedServer::on(const QString& cmd, Answer answer) {
    rules_[cmd] = [answer](const Call&) { return answer; };
}

void ScriptedServer::on(const QString& cmd, std::function<Answer(const Call&)> answer) {
    rules_[cmd] = std::move(answer);
}

QByteArray ScriptedServer::answer(FakeLink&, const Call& call, const Answer& answer) {
    switch (answer.kind) {
        case Answer::Kind::ok:
            return compact({{"id", call.number}, {"ok", answer.value}});
        case Answer::Kind::err:
            return compact({{"id", call.number}, {"err", answer.value}});
        case Answer::Kind::raw:
        case Answer::Kind::hold:
            break;
    }
    // Raw bytes go out untouched. The call is found by the number passed beside them, so an id
    // inside the frame plays no part in that.
    return answer.text;
}

void ScriptedServer::reply(const Call& call, const Answer& reply) {
    // The entry is removed with the first answer, so a second reply() to the same call finds no
    // link and does nothing.
    auto* link = callers_.value(call.number);
    if (!link) return;
    callers_.remove(call.number);
    link->answered(call.number, answer(*link, call, reply));
}

QList<ScriptedServer::Call> ScriptedServer::calls(const QString& cmd) const {
    QList<Call> matching;
    for (const auto& call : calls_) {
        if (call.cmd == cmd) matching.append(call);
    }
    return matching;
}

void ScriptedServer::push(const QString& event, const QJsonValue& payload) {
    pushRaw(event, compact({{"event", event}, {"payload", payload}}));
}

void ScriptedServer::pushRaw(const QString& event, const QByteArray& frame) {
    // Handlers may close links or open new ones. The copy keeps the loop valid, the check below
    // skips a link that closed meanwhile, and one opened during delivery does not get this event.
    const auto open = open_;
    for (auto* link : open) {
        if (open_.contains(link)) link->event(event.toStdString(), frame);
    }
}

void ScriptedServer::dropConnections() {
    const auto open = open_;
    for (auto* link : open) link->broken();
}

void serveImagesThrough(ScriptedServer& server, Connection* images) {
    imageServers()[server.address()] = images;
}

MakeLink fakeLinks(Clock& clock) {
    // The clock is held by reference, in this function and in the links it makes, so it must
    // outlive them all.
    return [&clock](LinkSpec spec) -> std::shared_ptr<Link> {
        return std::make_shared<FakeLink>(std::move(spec), clock);
    };
}

}  // namespace island
