#pragma once

#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "island/connection/connection.h"
#include "island/protocol/server.h"
#include "island/store/keyed.h"
#include "island/store/link.h"
#include "island/store/store_part.h"
#include "island/support/clock.h"

namespace island {

class Keychain;
class Reachability;

// The servers the Store knows, the link to each, and the health of those links: a server down for 10 s is
// lost, and only a link that stays up 10 s ends its outage (a server that answers the handshake and drops at
// once keeps counting from when it first went down).
class ServersPart : public StorePart {
  public:
    // The current address and token of a server, read anew before every connect.
    using Read = std::function<std::optional<Link::Address>()>;

    // What the Store hears from the links.
    struct Hooks {
        // An event a server pushed: the server, the event's name, its whole frame.
        std::function<void(const QUuid&, const std::string&, const QByteArray&)> event;
        // A link's handshake was answered.
        std::function<void(const QUuid&)> up;
        // A server was lost or came back.
        std::function<void()> health;
    };

    ServersPart(std::shared_ptr<const bool> alive, Clock& clock, Keychain& keychain, MakeLink makeLink);
    ~ServersPart() override;

    const std::vector<Server>& servers() const { return servers_; }
    const ServerMap<Connection::State>& serverState() const { return serverState_; }
    bool online() const { return online_; }
    // Direct servers whose shared machines are not read yet.
    const ServerSet& awaitingShares() const { return awaitingShares_; }
    // Servers down for 10 s and more, or refused.
    const ServerSet& lost() const { return lost_; }
    // Direct servers whose machine is also reached through another server.
    const ServerSet& covered() const { return covered_; }
    const std::optional<QUuid>& home() const { return home_; }

    // ---- Lookups ----
    const Server* find(const QUuid& id) const;
    bool isHome(const QUuid& id) const { return home_ && *home_ == id; }
    std::shared_ptr<Link> connection(const QUuid& id) const;
    // The connection whose server loads the images of `id`'s sessions; none without a link or for a link
    // that is not one.
    Connection* imageServer(const QUuid& id) const;
    // Whether `link` is still the link of `server`: a reply that comes over a link that was replaced, or of a
    // server that was forgotten, is out of date and changes nothing.
    bool current(const QUuid& server, const std::shared_ptr<Link>& link) const;
    bool isUp(const QUuid& id) const;
    // The label of the machine a server runs on: nothing for the home server, "Server" for an unknown id.
    std::optional<std::string> machine(const QUuid& id) const;
    std::string name(const QUuid& id) const;
    std::vector<Server> live() const;

    // ---- Operations ----
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    void setHome(const Server& server);
    // Lists `server` last, or renames it when it is listed.
    void list(const Server& server);
    // Lists a relayed server after its parent and the machines that parent already brought, so each parent's
    // group keeps the order in which its machines arrived.
    void listRelayed(const Server& server);
    void rename(const QUuid& id, const std::string& name);
    void unlist(const QUuid& id);
    // Starts the server's link (replacing any) and connects it; `read` answers its address, and a link with
    // no token read waits for the keychain's.
    void start(const Server& server, Read read, std::optional<std::string> client);
    // Stops the server's link and forgets its health.
    void drop(const QUuid& id);
    // Stops every link, for good: the Store is going.
    void stopAll();
    // Gives links that are down a fresh count and reconnects them (all that are not connected when `now`).
    void resume(bool now);
    // Follows the network: when it returns, every link that is down connects at once.
    void watch(Reachability& reachability);
    void sharesRead(const QUuid& id);
    void setCovered(ServerSet covered);

  private:
    // The address and token a link last connected with, kept so that a read that answers nothing keeps
    // them (and so that a token from the keychain can stand in before the first connect).
    struct LastAddress {
        std::string url;
        std::string token;
    };
    QCoro::Task<> connectWithKeychainToken(Server server, std::shared_ptr<Link> link,
                                           std::shared_ptr<LastAddress> last);
    void track(const QUuid& id, const Connection::State& state);
    void countDown(const QUuid& id);
    void markLost(const QUuid& id);

    Clock& clock_;
    Keychain& keychain_;
    MakeLink makeLink_;
    Hooks hooks_;

    std::vector<Server> servers_;
    ServerMap<Connection::State> serverState_;
    bool online_ = true;
    ServerSet awaitingShares_;
    ServerSet lost_;
    ServerSet covered_;
    std::optional<QUuid> home_;

    ServerMap<std::shared_ptr<Link>> links_;
    ServerMap<WallTime> downSince_;  // when each server's current outage began
    ServerMap<Timer> countdowns_;    // the 10 s count of each server that went down
    ServerMap<Timer> steady_;        // the 10 s a link must stay up to end its outage
};

}  // namespace island
