#include "island/connection/connection.h"

#include <QNetworkInformation>
#include <algorithm>

#include "island/connection/routing.h"
#include "island/connection/socket_failure.h"
#include "island/protocol/vorn_error.h"

namespace island {

namespace {

constexpr std::string_view kBlanks = " \t";

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The text of a failure as waiting calls and the link's problem show it.
std::string describe(const std::exception& error) {
    if (const auto* vorn = dynamic_cast<const VornError*>(&error)) return vorn->message;
    return error.what();
}

}  // namespace

std::optional<QUrl> socketURL(const std::string& text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return std::nullopt;
    std::string address = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
    if (startsWith(address, "http://")) {
        address = "ws://" + address.substr(7);
    } else if (startsWith(address, "https://")) {
        address = "wss://" + address.substr(8);
    } else if (!startsWith(address, "ws://") && !startsWith(address, "wss://")) {
        address = "ws://" + address;
    }
    QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    return url;
}

Connection::Problem Connection::Problem::of(const std::exception& error) {
    if (const auto* vorn = dynamic_cast<const VornError*>(&error)) {
        const std::string& message = vorn->message;
        if (message == "wrong token") return auth();
        if (message.find("serve protocol") != std::string::npos) {
            return message.find("update the Vorn app") != std::string::npos ? serverNewer() : serverOlder();
        }
        return other(message);
    }
    if (const auto* socket = dynamic_cast<const SocketFailure*>(&error)) {
        // The network watcher is only consulted when the app loaded one; without it only the socket's
        // own kind of error says the machine is off the network.
        const auto* network = QNetworkInformation::instance();
        if (socket->code() == QAbstractSocket::NetworkError ||
            (network && network->reachability() == QNetworkInformation::Reachability::Disconnected)) {
            return offline();
        }
    }
    return unreachable(error.what());
}

Connection::Connection(QUuid serverId, std::string url, std::string token, Clock& clock, QObject* parent)
    : QObject(parent), serverId_(serverId), url_(std::move(url)), token_(std::move(token)), clock_(clock) {}

Connection::~Connection() {
    ++generation_;
    cancelSocket();
    drop("Disconnected");
}

void Connection::connect() {
    const int generation = ++generation_;
    cancelSocket();
    drop("Reconnecting");
    stopped_ = false;
    bool readNothing = false;
    if (refresh_) {
        if (std::optional<Address> address = refresh_()) {
            url_ = std::move(address->url);
            token_ = std::move(address->token);
        } else {
            readNothing = true;
        }
    }
    const std::optional<QUrl> address = socketURL(url_);
    if (!address && readNothing) {
        // The address comes from files that may be half-written or not written yet: read them again soon.
        report(State::waiting(Problem::badAddress(), clock_.now() + addressRetry));
        if (generation != generation_) return;
        reconnect_ = clock_.after(addressRetry, [this, generation] {
            if (generation == generation_) connect();
        });
        return;
    }
    if (!address) {
        stopped_ = true;
        report(State::failed(Problem::badAddress()));
        return;
    }
    open(*address, generation);
}

void Connection::stop() {
    ++generation_;
    cancelSocket();
    drop("Disconnected");
}

void Connection::open(const QUrl& address, int generation) {
    auto* socket = new WebSocket(largestMessage, this);
    // One path for everything the socket says, in the order it says it; each callback carries the
    // generation of this connect and is ignored once another connect or stop came.
    QObject::connect(socket, &WebSocket::connected, this, [this, generation] { sendHandshake(generation); });
    QObject::connect(socket, &WebSocket::messageReceived, this,
                     [this, generation](const QByteArray& bytes) { receive(generation, bytes); });
    QObject::connect(socket, &WebSocket::failed, this,
                     [this, generation](QAbstractSocket::SocketError code, const QString& description) {
                         // A message of no known kind is the server's fault, not the network's.
                         if (description == QLatin1String(websocket::unreadableFrame)) {
                             fail(generation, VornError(websocket::unreadableFrame));
                         } else {
                             fail(generation, SocketFailure(code, description.toStdString()));
                         }
                     });
    socket_ = socket;

    report(State::connecting(attempt_));
    if (generation != generation_) return;  // the observer opened or stopped the link meanwhile
    socket->open(address);
    watchdog_ = clock_.after(connectWatchdog, [this, generation] {
        if (generation == generation_ && !connected_) {
            fail(generation,
                 SocketFailure(QAbstractSocket::SocketTimeoutError, "The server did not answer in time"),
                 /*broken=*/false);
        }
    });
}

// Forgets the current socket, with every timer of its generation. A socket that still works is told the
// island is going away; a broken one is simply let go.
void Connection::cancelSocket(bool broken) {
    watchdog_.cancel();
    ping_.cancel();
    reconnect_.cancel();
    greeted_ = false;
    upSince_.reset();
    pinged_ = false;
    WebSocket* socket = socket_;
    socket_ = nullptr;
    if (!socket) return;
    socket->disconnect(this);
    if (broken) {
        socket->abort();
    } else {
        socket->close(websocket::goingAway);
    }
    socket->deleteLater();
}

void Connection::sendHandshake(int generation) {
    if (generation != generation_ || !socket_) return;
    JSON::Object handshake{{"v", 1}, {"token", token_}};
    if (client_) handshake.emplace("client", *client_);
    if (via_) handshake.emplace("via", *via_);
    sendText(JSON(std::move(handshake)).write());
}

void Connection::receive(int generation, QByteArray bytes) {
    if (generation != generation_) return;
    if (!greeted_) {
        greeted_ = true;
        answerHandshake(generation, bytes);
    } else {
        deliver(bytes);
    }
}

void Connection::answerHandshake(int generation, const QByteArray& bytes) {
    try {
        const Head head = decode<Head>(bytes);
        if (head.err) throw VornError(head.err->message());
    } catch (const std::exception& error) {
        fail(generation, error, /*broken=*/false);
        return;
    }
    try {
        welcome_ = decode<Welcome>(bytes);
    } catch (const std::exception&) {
        welcome_.reset();
    }
    watchdog_.cancel();
    connected_ = true;
    upSince_ = clock_.now();
    retry_ = firstRetry;
    attempt_ = 0;
    report(State::connected());
    if (generation != generation_) return;
    schedulePing(generation);
}

void Connection::deliver(const QByteArray& bytes) {
    const std::optional<Routing> head = readRouting(bytes);
    if (!head) return;  // a frame the link cannot place is dropped; the link stays up
    if (head->id) {
        // A reply, even when it also names an event. Nobody waits for it when it came too late or its id was
        // never issued.
        const auto pending = waiting_.find(int(*head->id));
        if (pending == waiting_.end() || *head->id != pending->first) return;
        Deferred<QByteArray> reply = pending->second.reply;
        waiting_.erase(pending);
        reply.resolve(bytes);
    } else if (head->event) {
        auto onEvent = onEvent_;
        onEvent(*head->event, bytes);
    }
}

void Connection::fail(int generation, const std::exception& error, bool broken) {
    if (generation != generation_ || !socket_) return;
    cancelSocket(broken);
    drop(describe(error));
    Problem problem = Problem::of(error);
    if (!problem.retries()) {
        stopped_ = true;
        report(State::failed(std::move(problem)));
        return;
    }
    const Duration delay = retry_;
    retry_ = std::min(2 * retry_, longestRetry);
    ++attempt_;
    report(State::waiting(std::move(problem), clock_.now() + delay));
    if (generation != generation_) return;
    reconnect_ = clock_.after(delay, [this, generation] {
        if (generation == generation_) connect();
    });
}

void Connection::schedulePing(int generation) {
    ping_ = clock_.after(pingInterval, [this, generation] { ping(generation); });
}

// Pings, unless the last ping shows the link dead: nothing arrived whole since (a pong, or any other
// frame; part of a message is nothing), or bytes that waited then have not moved since, so the peer reads nothing.
void Connection::ping(int generation) {
    if (generation != generation_ || !socket_) return;
    const bool heard = socket_->received() != receivedAtPing_;
    const bool stuck = unsentAtPing_ && socket_->sent() == sentAtPing_;
    if (pinged_ && (!heard || stuck)) {
        fail(generation, SocketFailure(QAbstractSocket::SocketTimeoutError, "The server stopped answering"));
        return;
    }
    pinged_ = true;
    receivedAtPing_ = socket_->received();
    sentAtPing_ = socket_->sent();
    unsentAtPing_ = socket_->unsent() > 0;
    socket_->ping();
    schedulePing(generation);
}

QCoro::Task<QByteArray> Connection::callRaw(std::string cmd, JSON::Object args, Duration timeout) {
    if (!connected_ || !socket_) throw VornError("Not connected");
    if (waiting_.size() >= mostWaiting) throw VornError("Too many calls are waiting for the server");
    const int id = nextId_++;
    requestText_.clear();
    ValueWriter<Call>::write(requestText_, Call{id, cmd, std::move(args)});
    Deferred<QByteArray> reply;
    Pending& pending = waiting_[id];
    pending.reply = reply;
    pending.timeout = clock_.after(timeout, [this, id, cmd] {
        settle(id, std::make_exception_ptr(VornError("The server took too long to answer " + cmd)));
    });
    if (!sendText(requestText_)) {
        settle(id, std::make_exception_ptr(VornError(socket_->errorString().toStdString())));
    }
    co_return co_await std::move(reply);
}

// Sends one text frame. Requests are written into one buffer that lives as long as the link, so a large
// request costs no fresh memory on every call; one that grew past a few megabytes is let go afterwards.
bool Connection::sendText(std::string_view text) {
    const bool sent = socket_->sendText(text);
    constexpr std::size_t keepUpTo = 4 << 20;
    if (requestText_.capacity() > keepUpTo) requestText_ = std::string();
    return sent;
}

// Fails one waiting call, when it still waits; whichever of reply, send failure, time-out and drop comes
// first takes it out of `waiting_`, and the others find nothing.
void Connection::settle(int id, std::exception_ptr error) {
    const auto pending = waiting_.find(id);
    if (pending == waiting_.end()) return;
    Deferred<QByteArray> reply = pending->second.reply;
    waiting_.erase(pending);
    reply.fail(std::move(error));
}

void Connection::drop(const std::string& reason) {
    connected_ = false;
    auto calls = std::exchange(waiting_, {});
    for (auto& [id, pending] : calls) pending.reply.fail(VornError(reason));
}

void Connection::report(const State& state) {
    auto onState = onState_;
    onState(state);
}

}  // namespace island
