#pragma once

#include <QString>
#include <optional>

#include "island/protocol/bot_types.h"

namespace island::orbs {

// The face script loaded in a JavaScript engine of its own. The engine (Qt Qml) lives in the faces module,
// loaded with the first face drawn, so a first frame without one never maps it.
class FaceScript {
  public:
    virtual ~FaceScript() = default;
    // `botFace(id, avatar, size)` run within the budget: the text it returned, or nothing when it threw,
    // returned no text or ran out of time.
    virtual std::optional<QString> draw(const QString& id, const std::optional<BotAvatar>& avatar,
                                        int size) = 0;
};

}  // namespace island::orbs
