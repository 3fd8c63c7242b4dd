// Asks: the order of the ask cards, the card shown now, announcing new asks, and answering them. An answer
// keeps its card until the server took it; an answer that did not reach the agent brings the card back
// with the reason.

#include <algorithm>
#include <climits>

#include "island/composer/composer.h"
#include "island/composer/composer_calls.h"
#include "island/protocol/ask_types.h"

namespace island {

namespace {

// The Store's sessions with asks in a fixed order (by id, then server), so asks that first appear together
// are always ordered the same way.
std::vector<const std::pair<const SessionKey, std::vector<AgentEvent>>*> inOrder(
    const SessionMap<std::vector<AgentEvent>>& asks) {
    std::vector<const std::pair<const SessionKey, std::vector<AgentEvent>>*> entries;
    for (const auto& entry : asks) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
        if (a->first.id != b->first.id) return a->first.id < b->first.id;
        return a->first.server.toString() < b->first.server.toString();
    });
    return entries;
}

std::string permissionLabel(const PermissionRequest& request, const std::string& optionId) {
    const auto option = std::find_if(request.options.begin(), request.options.end(),
                                     [&](const PermissionOption& o) { return o.id == optionId; });
    if (option == request.options.end()) return "Allowed once";
    const std::string kind = option->kind.value_or("");
    if (kind == "once") return "Allowed once";
    if (kind == "always_rule" || kind == "always_directory" || kind == "switch_mode") return "Always allowed";
    if (kind == "deny" || option->behavior == "deny") return "Denied";
    return "Allowed once";
}

}  // namespace

// ---- Reading the cards ----

std::vector<AgentEvent> Composer::waitingAsks(const SessionKey& key) const {
    std::vector<AgentEvent> waiting;
    const auto found = store_.asks().find(key);
    if (found == store_.asks().end()) return waiting;
    for (const auto& event : found->second) {
        const auto* id = requestId(event);
        if (!id || !asksPart_.dismissed(*id)) waiting.push_back(event);
    }
    return waiting;
}

std::vector<SessionKey> Composer::attention() const {
    struct Placed {
        SessionKey key;
        std::size_t place;
    };
    // Once over every ask: a session's place is its earliest card in the order, looked up, not searched.
    std::vector<Placed> placed;
    const std::optional<Ask>& leaving = asksPart_.leaving();
    for (const auto& [key, events] : store_.asks()) {
        // An ask for a session the index does not list changes nothing on screen: it waits until the
        // index lists the session, and a flood of asks for sessions that do not exist never shows.
        if (!store_.items().contains(key)) continue;
        bool hasCard = false;
        std::size_t place = SIZE_MAX;
        for (const auto& event : events) {
            const auto* id = requestId(event);
            if (!id) {
                hasCard = hasCard || !leaving || event.id != leaving->event.id;
                continue;
            }
            if (!asksPart_.dismissed(*id) && (!leaving || event.id != leaving->event.id)) hasCard = true;
            if (const auto at = asksPart_.place(*id)) place = std::min(place, *at);
        }
        if (hasCard) placed.push_back({key, place});
    }
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.place != b.place) return a.place < b.place;
        if (a.key.id != b.key.id) return a.key.id < b.key.id;
        return a.key.server.toString() < b.key.server.toString();
    });
    std::vector<SessionKey> keys;
    keys.reserve(placed.size());
    for (auto& entry : placed) keys.push_back(std::move(entry.key));
    return keys;
}

const AgentEvent* Composer::firstWaiting(const SessionKey& key) const {
    const auto found = store_.asks().find(key);
    if (found == store_.asks().end()) return nullptr;
    for (const auto& event : found->second) {
        const auto* id = requestId(event);
        if (!id || !asksPart_.dismissed(*id)) return &event;
    }
    return nullptr;
}

std::optional<Ask> Composer::ask() const {
    if (!islandPart_.shown() && asksPart_.leaving()) return asksPart_.leaving();
    if (!asksPart_.cardsFirst() && asksPart_.busy()) return std::nullopt;
    const auto sessions = attention();
    if (sessions.empty()) return std::nullopt;
    const bool tabListed = asksPart_.askTab() &&
                           std::find(sessions.begin(), sessions.end(), *asksPart_.askTab()) != sessions.end();
    const SessionKey& key = tabListed ? *asksPart_.askTab() : sessions.front();
    const AgentEvent* waiting = firstWaiting(key);
    if (!waiting) return std::nullopt;
    return Ask{key, *waiting};
}

void Composer::settleBusy() {
    const bool busy = voicePart_.dictation() != Dictation::idle || !draftPart_.rows().empty() ||
                      !typingPart_.typing().empty() || targetsPart_.listShown() || picksPart_.openMenu();
    asksPart_.putBusy(busy);
}

// ---- When the asks change ----

void Composer::scheduleAsks() {
    // A burst of changes within one turn of the event loop is looked at once, after it.
    if (!asksPart_.markPending()) return;
    QMetaObject::invokeMethod(
        this, [this] { asksChanged(); }, Qt::QueuedConnection);
}

void Composer::asksChanged() {
    asksPart_.clearPending();
    std::vector<std::string> all;
    for (const auto* entry : inOrder(store_.asks())) {
        if (!store_.items().contains(entry->first)) continue;  // no card until the index lists the session
        for (const auto& event : entry->second) {
            if (const auto* id = requestId(event)) all.push_back(*id);
        }
    }
    const bool noneShowing = asksPart_.allDismissed();
    const std::vector<std::string> fresh = asksPart_.reorder(all);
    if (attention().size() < 2) asksPart_.setAsksListed(false);
    asksPart_.keepListed(all, !fresh.empty());
    const bool anyShown = asksPart_.anyShown(all);

    if (!fresh.empty()) {
        if (islandPart_.shown()) {
            if (asksPart_.busy() || draftPart_.sent()) asksPart_.holdAsk();
        } else {
            announce(true);
        }
        coverDone();
        donePart_.newClock();
    }
    if (!anyShown && !noneShowing) {
        // The last card went away (answered elsewhere, or dismissed).
        if (islandPart_.shown() && !asksPart_.busy() && !draftPart_.sent() &&
            !(targetsPart_.target() && targetsPart_.target()->isNew()))
            hide();
        if (!islandPart_.shown()) {
            donePart_.clearUnseen();
            if (!donePart_.done().empty()) startDoneClock();
        }
    }
    pillChanged();
}

void Composer::announce(bool sound) {
    if (sound && !vornInFront()) sounds_.play(Cue::done);
    const int glow = asksPart_.glow();
    later([this, glow]() -> QCoro::Task<> {
        co_await pause(std::chrono::seconds(2));
        asksPart_.endGlow(glow);
    });
}

// ---- The user's choices ----

void Composer::dismissAsks(std::optional<SessionKey> key) {
    std::vector<std::string> ids;
    for (const auto& [session, events] : store_.asks()) {
        if (key && session != *key) continue;
        for (const auto& event : events) {
            if (const auto* id = requestId(event)) ids.push_back(*id);
        }
    }
    asksPart_.dismiss(ids);
    if (!key || asksPart_.askTab() == key) asksPart_.setAskTab(std::nullopt);
    asksPart_.setAsksListed(false);
    if (attention().empty() && !asksPart_.busy()) hide();
    pillChanged();
}

void Composer::askCardShown() {
    if (!islandPart_.shown() || !asksPart_.takeHeldAsk()) return;
    if (!vornInFront()) sounds_.play(Cue::done);
}

void Composer::pickOption(int index) {
    if (draftPart_.sent()) return;
    if (asksPart_.asksListed() && attention().size() > 1) return;
    if (voicePart_.dictation() == Dictation::starting || voicePart_.dictation() == Dictation::recording)
        return;
    const auto card = ask();
    if (!card) return;
    if (card->event.payload.as<QuestionsRequest>()) {
        asksPart_.chooseDigit(index);
    } else if (const auto* permission = card->event.payload.as<PermissionRequest>()) {
        if (index < 0 || std::size_t(index) >= permission->options.size()) return;
        // The answer goes in a later turn: it stays bound to the card the key was pressed on.
        later([this, card = *card, id = permission->options[std::size_t(index)].id] {
            return respondTo(card, id);
        });
    }
}

QCoro::Task<> Composer::respond(std::string optionId) {
    const auto card = ask();
    if (!card) co_return;
    co_await respondTo(*card, std::move(optionId));
}

QCoro::Task<> Composer::answer(std::map<std::string, std::string> answers) {
    const auto card = ask();
    if (!card) co_return;
    co_await answerTo(*card, std::move(answers));
}

QCoro::Task<> Composer::respondTo(Ask card, std::string optionId) {
    const auto* permission = card.event.payload.as<PermissionRequest>();
    if (!permission || !waiting(card)) co_return;
    const int visit = asksPart_.visit();
    const std::string label = permissionLabel(*permission, optionId);
    if (!beginAnswer(card)) co_return;
    const auto alive = alive_;
    const auto failure = co_await store_.respond(card.key, permission->requestId, std::move(optionId));
    if (*alive) endAnswer(card, label, visit, failure);
}

QCoro::Task<> Composer::answerTo(Ask card, std::map<std::string, std::string> answers) {
    const auto* questions = card.event.payload.as<QuestionsRequest>();
    if (!questions || !waiting(card)) co_return;
    const int visit = asksPart_.visit();
    if (!beginAnswer(card)) co_return;
    const auto alive = alive_;
    const auto failure = co_await store_.answer(card.key, questions->requestId, std::move(answers));
    if (*alive) endAnswer(card, "Sent", visit, failure);
}

bool Composer::waiting(const Ask& card) const {
    // An answer given on a card that was decided elsewhere or dismissed meanwhile is for nothing the user
    // sees now: it must not answer whichever request took the card's place.
    const auto asks = waitingAsks(card.key);
    return std::any_of(asks.begin(), asks.end(), [&](const AgentEvent& e) { return e.id == card.event.id; });
}

bool Composer::beginAnswer(const Ask& card) {
    // A key press and a click on the same card: the first answer goes, the second is not sent.
    return asksPart_.beginAnswer(*requestId(card.event));
}

void Composer::endAnswer(const Ask& card, const std::string& label, int visit,
                         const std::optional<std::string>& failure) {
    asksPart_.endAnswer(*requestId(card.event));
    if (failure) {
        keepIfRefused(card, *failure);
    } else {
        closeOnLastCard(card, label, visit);
    }
}

void Composer::closeOnLastCard(const Ask& card, const std::string& label, int visit) {
    // Counted and flashed only once the server took the answer, so the island never hides over an answer
    // still on its way.
    if (visit != asksPart_.visit()) return;
    const int answered = asksPart_.countAnswer();
    if (asksPart_.busy()) return;
    const auto others = attention();
    if (std::any_of(others.begin(), others.end(), [&](const SessionKey& k) { return k != card.key; })) return;
    const auto left = waitingAsks(card.key);
    if (std::any_of(left.begin(), left.end(), [&](const AgentEvent& e) { return e.id != card.event.id; }))
        return;
    // The last card anywhere: it stays drawn while the island hides.
    asksPart_.putLeaving(card);
    sounds_.play(Cue::send);
    flash(answered < 2 ? label : std::to_string(answered) + " answered");
}

void Composer::keepIfRefused(const Ask& card, const std::string& failure) {
    if (!waiting(card)) return;
    // The answer did not reach the agent: the card comes back, saying why.
    asksPart_.refuse(*requestId(card.event), failure);
    if (islandPart_.shown()) return;
    // The island went away meanwhile: it comes back on this card, announced as a new ask would be.
    asksPart_.setAskTab(card.key);
    asksPart_.setCardsFirst(true);
    present();
    announce(true);
    pillChanged();
}

}  // namespace island
