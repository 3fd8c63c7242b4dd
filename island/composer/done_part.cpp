// The actions the part offers its views: each is the Composer's operation, which may reach into other parts.

#include "island/composer/done_part.h"

#include "island/composer/composer.h"

namespace island {

std::optional<std::string> DonePart::mergeError(const std::string& taskId) const {
    const auto error = mergeErrors_.find(taskId);
    if (error == mergeErrors_.end()) return std::nullopt;
    return error->second;
}

void DonePart::setDone(std::vector<SessionKey> done) {
    composer_.setDone(std::move(done));
}
void DonePart::setDoneHovered(bool hovered) {
    composer_.setDoneHovered(hovered);
}
SessionKey DonePart::taskKey(const SessionKey& listed, const std::string& taskId) const {
    return composer_.taskKey(listed, taskId);
}
QCoro::Task<std::optional<std::string>> DonePart::mergeWaiting(SessionKey listed, WaitingTask task,
                                                               std::string method) {
    return composer_.mergeWaiting(std::move(listed), std::move(task), std::move(method));
}
void DonePart::openDoneInApp(const SessionKey& key) {
    composer_.openDoneInApp(key);
}

}  // namespace island
