// The desktop app's names for linked machines; showing a session there is the Composer's operation.

#include "island/composer/links_part.h"

namespace island {

std::string LinksPart::qualified(const std::string& path, const QUuid& server, const QUuid& local) const {
    if (server == local) return path;
    for (const auto& [machine, id] : machineIds_) {
        if (id == server) return "vorn://" + machine + path;
    }
    return path;
}

QUuid LinksPart::machineId(const std::string& machine) {
    auto known = machineIds_.find(machine);
    if (known == machineIds_.end()) known = machineIds_.emplace(machine, QUuid::createUuid()).first;
    return known->second;
}

QCoro::Task<> LinksPart::showInApp(SessionKey key) {
    return actions_.showInApp(std::move(key));
}

}  // namespace island
