#pragma once

#include <QCoro/QCoroTask>
#include <QUuid>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "island/protocol/live_state.h"
#include "island/protocol/server.h"
#include "island/store/keyed.h"

namespace island {

class Defaults;
class Keychain;
class ServersPart;

// Relayed machines: the machines a direct server shares become servers of their own, reached through it.
// When the same machine is also linked directly (its twin), only one path to it is kept: the direct one while
// it works, the relayed one while the direct one is lost.
//
// Only a store without a home server has one; the island's store reaches other machines through the desktop
// app's links instead and never makes it.
class Relay {
  public:
    // `forget` forgets a server and everything held for it.
    Relay(std::shared_ptr<const bool> alive, ServersPart& servers, Keychain& keychain, Defaults& defaults,
          std::function<void(const QUuid&)> forget);

    // The identity each relayed machine's handshake gave, kept in the settings across runs.
    const std::unordered_map<Via, std::string>& identities() const { return identities_; }
    // The machines each direct server shares, as it last told.
    const ServerMap<std::vector<Sharing::Machine>>& shared() const { return shared_; }

    // A link came up. Answers whether its server stays: a relayed machine that is also reached directly, over
    // a link that is up, is forgotten.
    QCoro::Task<bool> connected(QUuid id);
    // Reads the machines a direct server shares.
    QCoro::Task<> loadShared(QUuid id);
    // Makes the machines `parent` shares servers of their own.
    QCoro::Task<> share(QUuid parent, std::vector<Sharing::Machine> machines);
    // Looks at every shared list again, once the current turn is over: a link was lost or came back.
    void reshare();
    void forgotten(const QUuid& id) { shared_.erase(id); }

  private:
    // Machine identity (derived from a token) -> the direct server that the token belongs to.
    using Twins = std::unordered_map<std::string, QUuid>;
    QCoro::Task<Twins> directTwins();
    bool twinUp(const Via& via, const Twins& twins) const;
    bool holdBack(const Via& via, const Twins& twins) const;
    bool isDirect(const QUuid& id) const;
    std::unordered_map<Via, std::string> savedIdentities() const;
    void saveIdentities();

    std::shared_ptr<const bool> alive_;
    ServersPart& servers_;
    Keychain& keychain_;
    Defaults& defaults_;
    std::function<void(const QUuid&)> forget_;

    ServerMap<std::vector<Sharing::Machine>> shared_;
    std::unordered_map<Via, std::string> identities_;
    bool resharing_ = false;
};

}  // namespace island
