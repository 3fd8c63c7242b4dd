#pragma once

#include <vector>

#include "island/protocol/bot_types.h"
#include "island/store/keyed.h"
#include "island/store/store_part.h"

namespace island {

// Each server's bots and a preview of each bot's newest chat.
class BotsPart : public StorePart {
  public:
    const ServerMap<std::vector<Bot>>& bots() const { return bots_; }
    // Servers whose bots were read (or failed to read) at least once.
    const ServerSet& botsRead() const { return botsRead_; }
    const SessionMap<BotPreview>& previews() const { return previews_; }

  private:
    friend class Store;
    ServerMap<std::vector<Bot>> bots_;
    ServerSet botsRead_;
    SessionMap<BotPreview> previews_;
};

}  // namespace island
