// The cards' own state: their order, dismissals, answers on their way and refused, the glow. Reading the
// cards from the Store, announcing and answering are the Composer's.

#include "island/composer/asks_part.h"

#include <algorithm>
#include <unordered_set>

namespace island {

// Holds each ask as a request id in several containers that have to agree. `reorder` rebuilds the
// order and its index from the Store's list and reports which ids are new; `keepListed` prunes
// dismissals and refusals against such a list. An answer is bracketed by `beginAnswer` and
// `endAnswer`, with `refuse` recording why one failed. Work that needs more than these fields is
// forwarded to `actions_`. With no cards in the order, `allDismissed` is true.
bool AsksPart::allDismissed() const {
    return std::all_of(askOrder_.begin(), askOrder_.end(),
                       [this](const std::string& id) { return dismissed_.contains(id); });
}

// Consults only the dismissals, so an id that has no place in the order yet counts as shown; an
// empty list gives false.
bool AsksPart::anyShown(const std::vector<std::string>& requestIds) const {
    return std::any_of(requestIds.begin(), requestIds.end(),
                       [this](const std::string& id) { return !dismissed_.contains(id); });
}

std::optional<std::size_t> AsksPart::place(const std::string& requestId) const {
    const auto found = askPlaces_.find(requestId);
    if (found == askPlaces_.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> AsksPart::reorder(const std::vector<std::string>& all) {
    const std::unordered_set<std::string> listed(all.begin(), all.end());
    std::vector<std::string> fresh;
    std::unordered_set<std::string> seen;
    for (const auto& id : all) {
        // `seen` drops ids repeated within `all`, so one request can't take two places. With order
        // [a, b] and `all` [c, b, c], `fresh` is [c], the order becomes [b, c] and the places b=0,
        // c=1.
        if (!askPlaces_.contains(id) && seen.insert(id).second) fresh.push_back(id);
    }
    std::vector<std::string> order;
    order.reserve(askOrder_.size() + fresh.size());
    for (const auto& id : askOrder_) {
        if (listed.contains(id)) order.push_back(id);
    }
    order.insert(order.end(), fresh.begin(), fresh.end());
    std::unordered_map<std::string, std::size_t> places;
    places.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) places.try_emplace(order[i], i);
    // Replaced before the order, because assigning the order can notify, and a listener calling
    // `place` must already get indices that match it.
    askPlaces_ = std::move(places);
    assign(askOrder_, std::move(order));
    return fresh;
}

void AsksPart::keepListed(const std::vector<std::string>& all, bool freshAsk) {
    const std::unordered_set<std::string> listed(all.begin(), all.end());
    std::set<std::string> dismissed;
    if (!freshAsk) {
        for (const auto& id : dismissed_) {
            if (listed.contains(id)) dismissed.insert(id);
        }
    }
    // The new set is built aside and compared as a whole, so pruning that removes nothing notifies
    // nobody. After a fresh ask it is empty.
    assign(dismissed_, std::move(dismissed));
    std::map<std::string, std::string> errors;
    for (const auto& [id, why] : answerErrors_) {
        if (listed.contains(id)) errors.emplace(id, why);
    }
    assign(answerErrors_, std::move(errors));
}

void AsksPart::dismiss(const std::vector<std::string>& requestIds) {
    dismissed_.insert(requestIds.begin(), requestIds.end());
    notify();
}

bool AsksPart::markPending() {
    // The old flag is the answer: the first call gives true, later ones false until
    // `clearPending`.
    return !std::exchange(asksPending_, true);
}

int AsksPart::glow() {
    // Each glow takes the next number. If a first glow gets 1 and a second 2, `endGlow(1)` does
    // nothing and only `endGlow(2)` turns the glow off.
    const int glow = ++glowClock_;
    assign(glowing_, true);
    return glow;
}

void AsksPart::endGlow(int glow) {
    if (glowClock_ == glow) assign(glowing_, false);
}

void AsksPart::chooseDigit(int index) {
    assign(digit_, index);
    // Pressing the same digit twice leaves `digit_` equal, which notifies nobody; the count still
    // moves, so the second press is noticed.
    bump(digits_);
}

void AsksPart::newVisit() {
    answered_ = 0;
    // The number lets an answer begun in an earlier visit be told from one given in this one.
    // Neither write here notifies.
    ++visit_;
}

void AsksPart::putLeaving(std::optional<Ask> card) {
    leaving_ = std::move(card);
    notify();
}

bool AsksPart::beginAnswer(const std::string& requestId) {
    // The insert doubles as the test: a request already in the set leaves everything untouched,
    // the earlier refusal included.
    if (!answering_.insert(requestId).second) return false;
    notify();
    if (answerErrors_.contains(requestId)) {
        // Edited as a copy, since `assign` needs the old map intact to see that something changed.
        auto errors = answerErrors_;
        errors.erase(requestId);
        assign(answerErrors_, std::move(errors));
    }
    return true;
}

void AsksPart::endAnswer(const std::string& requestId) {
    answering_.erase(requestId);
    notify();
}

void AsksPart::refuse(const std::string& requestId, const std::string& why) {
    auto errors = answerErrors_;
    // A later reason replaces the earlier one for the same request; the same reason again changes
    // nothing.
    errors[requestId] = why;
    assign(answerErrors_, std::move(errors));
}

std::optional<std::string> AsksPart::answerError(const std::string& requestId) const {
    const auto found = answerErrors_.find(requestId);
    if (found == answerErrors_.end()) return std::nullopt;
    return found->second;
}
std::vector<SessionKey> AsksPart::attention() const {
    return actions_.attention();
}
std::optional<Ask> AsksPart::ask() const {
    return actions_.ask();
}
std::vector<AgentEvent> AsksPart::waitingAsks(const SessionKey& key) const {
    return actions_.waitingAsks(key);
}
void AsksPart::dismissAsks(std::optional<SessionKey> key) {
    actions_.dismissAsks(std::move(key));
}
void AsksPart::askCardShown() {
    actions_.askCardShown();
}
void AsksPart::pickOption(int index) {
    actions_.pickOption(index);
}
// Hands back the task of `actions_` without awaiting it, so this is no coroutine itself and the
// argument moves straight into the callee.
QCoro::Task<> AsksPart::respond(std::string optionId) {
    return actions_.respond(std::move(optionId));
}
QCoro::Task<> AsksPart::answer(std::map<std::string, std::string> answers) {
    return actions_.answer(std::move(answers));
}
QCoro::Task<> AsksPart::respond(Ask card, std::string optionId) {
    return actions_.respond(std::move(card), std::move(optionId));
}
QCoro::Task<> AsksPart::answer(Ask card, std::map<std::string, std::string> answers) {
    return actions_.answer(std::move(card), std::move(answers));
}

}  // namespace island
