#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "island/connection/web_socket.h"
#include "island/protocol/frames.h"
#include "island/protocol/json.h"
#include "island/support/clock.h"
#include "island/support/deferred.h"

namespace island {

// The WebSocket address of a stored server address: blanks and tabs trimmed, "http://" and "https://"
// turned into "ws://" and "wss://", a bare host and port given "ws://". Nothing when no URL with a host
// comes out. Uploads and image requests derive the HTTP side of the same host from it.
std::optional<QUrl> socketURL(const std::string& text);

// The island's link to one server: one WebSocket at a time, opened with a handshake that carries the
// server's token, on which the island sends numbered calls and the server answers them and pushes events.
//
// It keeps itself alive: a ping every 25 s, a connect abandoned after 12 s, and after a failure a reconnect
// after 1, 2, 4, 8, 16, then every 30 s. A link on which no whole message or pong arrived for a whole ping
// period after a ping (the bytes of a message still arriving do not count), or whose unsent bytes the peer
// left untouched for as long, is broken: it is closed and
// retried like any other failure. Every answered handshake starts the waits again from 1 s. A refused token, a server of another protocol version or an unusable address end the link until
// `connect()` is called again; but while `refresh` reads nothing and the address the link holds is unusable
// (its files are not written yet, or half-written), the link reads again every `addressRetry` instead. Its health is reported through `onState`; it never shows
// anything itself.
//
// Everything runs on the main thread. Every `connect()` and `stop()` starts a new generation: timers and
// socket callbacks of an older one find themselves out of date and end without touching the link.
class Connection : public QObject {
    Q_OBJECT
  public:
    // Why a link is down.
    struct Problem {
        enum class Kind { unreachable, other, offline, auth, serverOlder, serverNewer, badAddress };
        Kind kind = Kind::unreachable;
        std::string text;  // the description, for `unreachable` and `other`

        static Problem unreachable(std::string text) { return {Kind::unreachable, std::move(text)}; }
        static Problem other(std::string text) { return {Kind::other, std::move(text)}; }
        static Problem offline() { return {Kind::offline, {}}; }
        static Problem auth() { return {Kind::auth, {}}; }
        static Problem serverOlder() { return {Kind::serverOlder, {}}; }
        static Problem serverNewer() { return {Kind::serverNewer, {}}; }
        static Problem badAddress() { return {Kind::badAddress, {}}; }

        // What a failure means for the link: a server's refusal (a VornError) by its text, a socket's
        // failure by its kind.
        static Problem of(const std::exception& error);

        // Whether the link tries again after this problem.
        bool retries() const {
            return kind == Kind::unreachable || kind == Kind::other || kind == Kind::offline;
        }
        bool operator==(const Problem&) const = default;
    };

    // The health of the link, as reported through `onState`.
    struct State {
        enum class Kind { connecting, waiting, failed, connected };
        Kind kind = Kind::connecting;
        int attempt = 0;   // connecting: failures since the link last stayed up
        Problem problem;   // waiting, failed
        WallTime until{};  // waiting: when the next attempt starts

        static State connecting(int attempt) { return {Kind::connecting, attempt, {}, {}}; }
        static State waiting(Problem problem, WallTime until) {
            return {Kind::waiting, 0, std::move(problem), until};
        }
        static State failed(Problem problem) { return {Kind::failed, 0, std::move(problem), {}}; }
        static State connected() { return {Kind::connected, 0, {}, {}}; }
        bool operator==(const State&) const = default;
    };

    // The address and token to connect with, as `refresh` reads them anew before each connect.
    struct Address {
        std::string url;
        std::string token;
    };

    // The longest message the socket accepts.
    static constexpr qint64 largestMessage = 64 * 1024 * 1024;
    static constexpr Duration connectWatchdog = std::chrono::seconds(12);
    static constexpr Duration pingInterval = std::chrono::seconds(25);
    static constexpr Duration firstRetry = std::chrono::seconds(1);
    static constexpr Duration longestRetry = std::chrono::seconds(30);
    static constexpr Duration defaultTimeout = std::chrono::seconds(60);
    static constexpr Duration addressRetry = std::chrono::seconds(2);
    // The most calls that may wait for their replies at once; a server that holds its replies cannot make
    // the island pile up more.
    static constexpr std::size_t mostWaiting = 256;

    // An idle link; it opens nothing until `connect()`.
    Connection(QUuid serverId, std::string url, std::string token, Clock& clock = systemClock(),
               QObject* parent = nullptr);
    ~Connection() override;

    const QUuid& serverId() const { return serverId_; }
    const std::string& url() const { return url_; }
    const std::string& token() const { return token_; }
    const std::optional<std::string>& client() const { return client_; }
    const std::optional<std::string>& via() const { return via_; }
    // The answer to the last answered handshake.
    const std::optional<Welcome>& welcome() const { return welcome_; }
    // The current socket's handshake was answered and the link is up.
    bool connected() const { return connected_; }
    // The link failed for good and is not retried until `connect()`.
    bool stopped() const { return stopped_; }
    // When the current link's handshake was answered; nothing while it is down.
    std::optional<WallTime> upSince() const { return upSince_; }
    Clock& clock() const { return clock_; }

    // Called at every connect to read address and token anew; answering nothing keeps the old ones.
    void setRefresh(std::function<std::optional<Address>()> refresh) { refresh_ = std::move(refresh); }
    // The handshake's "client" and "via" values.
    void setClient(std::optional<std::string> client) { client_ = std::move(client); }
    void setVia(std::optional<std::string> via) { via_ = std::move(via); }
    // Receives every event: its name and the bytes of the whole frame, in the order they arrive.
    void setOnEvent(std::function<void(const std::string&, const QByteArray&)> onEvent) {
        onEvent_ = std::move(onEvent);
    }
    // Receives every change of health, in order.
    void setOnState(std::function<void(const State&)> onState) { onState_ = std::move(onState); }

    // Opens the link anew, whatever its state; calls still waiting fail with "Reconnecting".
    void connect();
    // Closes the link without reporting anything; calls still waiting fail with "Disconnected".
    void stop();

    // Sends one request and answers the bytes of the whole reply frame (its "id" and "ok" or "err"; read it
    // with `decodeReply`). Fails with "Not connected" when the link is not up, with "The server took too
    // long to answer <cmd>" after `timeout`, with "Too many calls are waiting for the server" while
    // `mostWaiting` calls wait, and with the reason when the link goes down first.
    QCoro::Task<QByteArray> callRaw(std::string cmd, JSON::Object args, Duration timeout = defaultTimeout);

    // Sends a local file to the server's "/upload" under `name` and answers the server's text for it (the
    // path to use from then on). Fails with "Not an address: <url>" and "The upload was refused (<status>)",
    // or with the transfer's own error.
    QCoro::Task<std::string> upload(QString file, std::string name);

  private:
    struct Pending {
        Deferred<QByteArray> reply;
        Timer timeout;
    };

    void open(const QUrl& address, int generation);
    void cancelSocket(bool broken = false);
    void sendHandshake(int generation);
    bool sendText(std::string_view text);
    void receive(int generation, QByteArray bytes);
    void answerHandshake(int generation, const QByteArray& bytes);
    void deliver(const QByteArray& bytes);
    // The run of one socket ends: calls fail, and the link waits and retries or gives up.
    void fail(int generation, const std::exception& error, bool broken = true);
    void schedulePing(int generation);
    void ping(int generation);
    void settle(int id, std::exception_ptr error);
    void drop(const std::string& reason);
    void report(const State& state);

    QUuid serverId_;
    std::string url_;
    std::string token_;
    Clock& clock_;
    std::function<std::optional<Address>()> refresh_;
    std::optional<Welcome> welcome_;
    std::optional<std::string> client_;
    std::optional<std::string> via_;
    std::function<void(const std::string&, const QByteArray&)> onEvent_ = [](const std::string&,
                                                                             const QByteArray&) {};
    std::function<void(const State&)> onState_ = [](const State&) {};

    QPointer<WebSocket> socket_;
    bool greeted_ = false;  // the current socket's first frame has been read
    bool connected_ = false;
    bool stopped_ = false;
    std::optional<WallTime> upSince_;
    // What the socket had received and sent at the last ping, and whether bytes then waited unsent.
    bool pinged_ = false;
    quint64 receivedAtPing_ = 0;
    quint64 sentAtPing_ = 0;
    bool unsentAtPing_ = false;
    int attempt_ = 0;
    int generation_ = 0;
    Duration retry_ = firstRetry;
    int nextId_ = 1;
    std::map<int, Pending> waiting_;
    std::string requestText_;

    Timer watchdog_;
    Timer ping_;
    Timer reconnect_;
};

}  // namespace island
