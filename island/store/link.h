#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "island/connection/connection.h"
#include "island/connection/decode_reply.h"
#include "island/protocol/frames.h"
#include "island/protocol/json.h"
#include "island/support/clock.h"

namespace island {

// Whether the owner of an operation (the Store, the Composer) is still there: false once it is being
// destroyed. One flag per owner, shared with every operation it starts.
using Alive = std::shared_ptr<const bool>;

// Thrown into an operation that resumes after its owner was destroyed. It is not a std::exception, so the
// operations' own error handling (which records failures as texts) lets it pass, and the detached task that
// started the operation ends quietly without touching its owner.
struct OwnerGone {};

// One server as the Store sees it: a link that comes and goes, pushes events and answers calls. The island
// runs it over a `Connection`; the store's tests run it over a scripted fake on a manual clock, so they need
// no socket. Every call is a typed request (requests.h, composer_requests.h: a type naming its command,
// time-out, arguments and reply type) sent through `Link::call`, the one door to a server.
class Link {
  public:
    using State = Connection::State;
    using Address = Connection::Address;
    using OnEvent = std::function<void(const std::string&, const QByteArray&)>;
    using OnState = std::function<void(const State&)>;

    virtual ~Link() = default;

    // The address and token the link was made with.
    virtual const std::string& url() const = 0;
    virtual const std::string& token() const = 0;
    // The answer to the last answered handshake.
    virtual const std::optional<Welcome>& welcome() const = 0;
    virtual bool connected() const = 0;
    // Failed for good: not retried until `connect()`.
    virtual bool stopped() const = 0;

    // Opens the link anew; calls still waiting fail.
    virtual void connect() = 0;
    // Closes the link without reporting anything; calls still waiting fail.
    virtual void stop() = 0;

    // Every event in the order it arrives (its name and the whole frame), and every change of health.
    virtual void setOnEvent(OnEvent onEvent) = 0;
    virtual void setOnState(OnState onState) = 0;

    // Sends a local file to the server under `name`; answers the path the server keeps it under.
    virtual QCoro::Task<std::string> upload(std::string path, std::string name) = 0;
    // The Connection behind the link, whose server loads images; none for links that are not one.
    virtual Connection* connection() { return nullptr; }

    // One request over `link`, its reply read as the request's reply type off the main thread. Throws what
    // the link or the reading throws; throws `OwnerGone` instead once `alive` is false when either finishes.
    // Build the request as a named value before awaiting its call: GCC 12 copies a braced temporary written
    // inside a `co_await` expression bit by bit into the callee and destroys both, so a string in the request
    // is freed twice (or, held in place, freed from the caller's frame).
    template <typename R>
    static QCoro::Task<typename R::Reply> call(std::shared_ptr<Link> link, R request, Alive alive);

  protected:
    // One request as sent; answers the bytes of the whole reply frame, or throws what made the call fail.
    // Reached only through `call`.
    virtual QCoro::Task<QByteArray> callRaw(std::string cmd, JSON::Object args, Duration timeout) = 0;
};

template <typename R>
QCoro::Task<typename R::Reply> Link::call(std::shared_ptr<Link> link, R request, Alive alive) {
    using T = typename R::Reply;
    QByteArray bytes;
    try {
        bytes = co_await link->callRaw(R::cmd, request.args(), request.timeout);
    } catch (...) {
        if (!*alive) throw OwnerGone{};
        throw;
    }
    if (!*alive) throw OwnerGone{};
    // A request whose reply is read with what only its caller has (see ListSessionIndexItems) gets the frame.
    if constexpr (std::is_same_v<T, QByteArray>) {
        co_return bytes;
    } else {
        try {
            T value = co_await decodeReply<T>(std::move(bytes));
            if (!*alive) throw OwnerGone{};
            co_return value;
        } catch (const OwnerGone&) {
            throw;
        } catch (...) {
            if (!*alive) throw OwnerGone{};
            throw;
        }
    }
}

// What a link is made from.
struct LinkSpec {
    QUuid server;
    std::string url;
    std::string token;
    std::optional<std::string> client;  // the handshake's "client"
    std::optional<std::string> via;     // the handshake's "via": the machine reached through `url`
    // Read at every connect; answering nothing keeps the last address and token.
    std::function<std::optional<Link::Address>()> refresh;
};

using MakeLink = std::function<std::shared_ptr<Link>(LinkSpec spec)>;

// The island's links: each a `Connection` on `clock`.
MakeLink connectionLinks(Clock& clock);

}  // namespace island
