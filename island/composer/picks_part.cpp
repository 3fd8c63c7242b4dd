// The actions the part offers its views: each is the Composer's operation, which may reach into other parts.

#include "island/composer/picks_part.h"

#include <algorithm>

#include "island/composer/composer.h"
#include "island/protocol/dates.h"

namespace island {

std::optional<Checkout> PicksPart::lastUsedCheckout(const std::vector<Checkout>& list) {
    if (list.empty()) return std::nullopt;
    // By the instants the times name, however each server writes them (whole seconds or milliseconds, any
    // offset); a time that does not read counts as never. The earlier one wins a tie.
    std::vector<WallTime> times;
    times.reserve(list.size());
    for (const auto& checkout : list)
        times.push_back(readDate(checkout.project.lastSelected).value_or(WallTime::min()));
    const auto last = std::max_element(times.begin(), times.end());
    return list[std::size_t(last - times.begin())];
}

std::string PicksPart::groupKey(const Checkout& checkout) {
    return checkout.project.remote ? *checkout.project.remote : checkout.id();
}

QUuid PicksPart::pickedServer() const {
    return composer_.pickedServer();
}
bool PicksPart::worktree() const {
    return composer_.worktree();
}
std::string PicksPart::modelId() const {
    return composer_.modelId();
}
std::optional<Model> PicksPart::model() const {
    return composer_.model();
}
std::vector<Model> PicksPart::shortlist() const {
    return composer_.shortlist();
}
std::vector<Checkout> PicksPart::siblings() const {
    return composer_.siblings();
}
std::vector<std::vector<Checkout>> PicksPart::projectGroups() const {
    return composer_.projectGroups();
}
bool PicksPart::showsMachine() const {
    return composer_.showsMachine();
}
std::string PicksPart::checkoutLabel(const Checkout& checkout, bool fullPath) const {
    return composer_.checkoutLabel(checkout, fullPath);
}
void PicksPart::setHarness(std::string harness) {
    composer_.setHarness(std::move(harness));
}
void PicksPart::setStance(std::string stance) {
    composer_.setStance(std::move(stance));
}
void PicksPart::setWorktree(bool on) {
    composer_.setWorktree(on);
}
void PicksPart::setOpenMenu(std::optional<MenuID> menu) {
    composer_.setOpenMenu(menu);
}
void PicksPart::pickCheckout(const Checkout& checkout) {
    composer_.pickCheckout(checkout);
}
void PicksPart::pickModel(const std::string& id) {
    composer_.pickModel(id);
}
void PicksPart::pickEffort(const std::string& effort, const std::string& modelId) {
    composer_.pickEffort(effort, modelId);
}
void PicksPart::nextAgent() {
    composer_.nextAgent();
}
void PicksPart::nextModel() {
    composer_.nextModel();
}
void PicksPart::nextEffort() {
    composer_.nextEffort();
}
void PicksPart::nextProject() {
    composer_.nextProject();
}
QCoro::Task<> PicksPart::loadPicks() {
    return composer_.loadPicks();
}
QCoro::Task<> PicksPart::loadModels() {
    return composer_.loadModels();
}

}  // namespace island
