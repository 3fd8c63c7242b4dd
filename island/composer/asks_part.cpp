// The actions the part offers its views: each is the Composer's operation, which may reach into other parts.

#include "island/composer/asks_part.h"

#include "island/composer/composer.h"

namespace island {

std::optional<std::string> AsksPart::answerError(const std::string& requestId) const {
    const auto found = answerErrors_.find(requestId);
    if (found == answerErrors_.end()) return std::nullopt;
    return found->second;
}
std::vector<SessionKey> AsksPart::attention() const {
    return composer_.attention();
}
std::optional<Ask> AsksPart::ask() const {
    return composer_.ask();
}
std::vector<AgentEvent> AsksPart::waitingAsks(const SessionKey& key) const {
    return composer_.waitingAsks(key);
}
void AsksPart::setAskTab(std::optional<SessionKey> tab) {
    composer_.setAskTab(std::move(tab));
}
void AsksPart::setAsksListed(bool listed) {
    composer_.setAsksListed(listed);
}
void AsksPart::submit() {
    composer_.submit();
}
void AsksPart::dismissAsks(const std::optional<SessionKey>& key) {
    composer_.dismissAsks(key);
}
void AsksPart::askCardShown() {
    composer_.askCardShown();
}
void AsksPart::pickOption(int index) {
    composer_.pickOption(index);
}
QCoro::Task<> AsksPart::respond(std::string optionId) {
    return composer_.respond(std::move(optionId));
}
QCoro::Task<> AsksPart::answer(std::map<std::string, std::string> answers) {
    return composer_.answer(std::move(answers));
}
QCoro::Task<> AsksPart::respond(Ask card, std::string optionId) {
    return composer_.respond(std::move(card), std::move(optionId));
}
QCoro::Task<> AsksPart::answer(Ask card, std::map<std::string, std::string> answers) {
    return composer_.answer(std::move(card), std::move(answers));
}

}  // namespace island
