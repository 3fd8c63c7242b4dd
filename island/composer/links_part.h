#pragma once

#include <QCoro/QCoroTask>
#include <QUuid>
#include <map>
#include <string>
#include <utility>

#include "island/composer/composer_part.h"
#include "island/protocol/keys.h"

namespace island {

// The desktop app's links: the machines the desktop app links the island to, and showing a session there.
class LinksPart : public ComposerPart {
  public:
    // What its actions need beyond its own fields (the Store, a server, the shell or other parts), given at
    // construction: the Composer implements it, and the part never reaches the Composer itself.
    class Actions {
      public:
        virtual QCoro::Task<> showInApp(SessionKey key) = 0;

      protected:
        ~Actions() = default;
    };

    explicit LinksPart(Actions& actions) : actions_(actions) {}

    // Machine ids of linked servers, by server id as the desktop app names them.
    const std::map<std::string, QUuid>& machineIds() const { return machineIds_; }

    // A path as the desktop app names it on `server`: "vorn://<machine id>/path" on a linked machine, the
    // path itself on the local server `local` or one the desktop app does not link.
    std::string qualified(const std::string& path, const QUuid& server, const QUuid& local) const;

    QCoro::Task<> showInApp(SessionKey key);

    // The Composer's. Not observed: the ids only name servers the Store follows.
    void setMachineIds(std::map<std::string, QUuid> ids) { machineIds_ = std::move(ids); }
    // The id of the linked machine `machine`, made on first sight and kept for the run, so two readings of
    // the links never give one machine two ids.
    QUuid machineId(const std::string& machine);

  private:
    Actions& actions_;
    std::map<std::string, QUuid> machineIds_;
};

}  // namespace island
