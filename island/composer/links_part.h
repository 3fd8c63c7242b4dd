#pragma once

#include <QCoro/QCoroTask>
#include <QUuid>
#include <map>
#include <string>

#include "island/composer/composer_part.h"
#include "island/protocol/keys.h"

namespace island {

// The desktop app's links: the machines the desktop app links the island to, and showing a session there.
class LinksPart : public ComposerPart {
  public:
    using ComposerPart::ComposerPart;

    // Machine ids of linked servers, by server id as the desktop app names them.
    const std::map<std::string, QUuid>& machineIds() const { return machineIds_; }

    QCoro::Task<> showInApp(SessionKey key);

  private:
    friend class Composer;
    std::map<std::string, QUuid> machineIds_;
};

}  // namespace island
