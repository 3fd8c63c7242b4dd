#pragma once

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <vector>

#include "island/protocol/bot_types.h"
#include "island/store/keyed.h"
#include "island/store/store_part.h"

namespace island {

class IndexPart;
class ServersPart;

// Each server's bots and a preview of each bot's newest chat. A session is a bot chat when its project is a
// bot's folder.
class BotsPart : public StorePart {
  public:
    BotsPart(std::shared_ptr<const bool> alive, const ServersPart& servers, const IndexPart& index);

    const ServerMap<std::vector<Bot>>& bots() const { return bots_; }
    // Servers whose bots were read (or failed to read) at least once.
    const ServerSet& botsRead() const { return botsRead_; }
    const SessionMap<BotPreview>& previews() const { return previews_; }

    // The bot whose folder is the session's project, when there is one: the session is a bot chat.
    std::optional<Bot> bot(const SessionKey& key) const;
    // The keys of a bot's chats on a server, oldest first.
    std::vector<SessionKey> botChat(const QUuid& server, const Bot& bot) const;

    QCoro::Task<> load(QUuid server);
    QCoro::Task<> loadPreviews(QUuid server);
    void dropServer(const QUuid& server);

  private:
    const ServersPart& servers_;
    const IndexPart& index_;

    ServerMap<std::vector<Bot>> bots_;
    ServerSet botsRead_;
    SessionMap<BotPreview> previews_;
};

}  // namespace island
