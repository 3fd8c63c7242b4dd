#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "island/connection/connection.h"
#include "island/protocol/frames.h"
#include "island/protocol/json.h"
#include "island/support/clock.h"

namespace island {

// One server as the Store sees it: a link that comes and goes, pushes events and answers calls. The island
// runs it over a `Connection`; the store's tests run it over a scripted fake on a manual clock, so they need
// no socket. Calls are made through the typed requests of requests.h (`Store` reads each reply as the
// request's own reply type); `callRaw` is the one door they all go through.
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

    // One request; answers the bytes of the whole reply frame, or throws what made the call fail.
    virtual QCoro::Task<QByteArray> callRaw(std::string cmd, JSON::Object args, Duration timeout) = 0;
    // Sends a local file to the server under `name`; answers the path the server keeps it under.
    virtual QCoro::Task<std::string> upload(std::string path, std::string name) = 0;
    // The Connection behind the link, whose server loads images; none for links that are not one.
    virtual Connection* connection() { return nullptr; }
};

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
