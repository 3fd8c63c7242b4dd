// The target list and the keys that move through it.

#include <algorithm>

#include "island/composer/composer.h"
#include "island/composer/composer_calls.h"
#include "island/platform/defaults.h"

namespace island {

// Built anew on each call from the Store, the time and the search text, so a position is good only
// for the list it was found in. Callers keep one list for the whole step.
std::vector<Listed> Composer::listed() const {
    return listTasks(store_.items(), clock_.now(), targetsPart_.search(), [this](const SessionKey& key) {
        const auto bot = store_.bot(key);
        return bot ? std::optional<std::string>(bot->name) : std::nullopt;
    });
}

// Leaves the list open for an existing session, since move() picks one at each step. A new session
// closes it, loads the picks and is not remembered, having no id yet.
void Composer::pick(Target target) {
    setTarget(target);
    picksPart_.setOpenMenu(std::nullopt);
    if (target.isNew()) {
        targetsPart_.setListShown(false);
        draftPart_.putSent(false);
        islandPart_.countOpening();
        later([this] { return loadPicks(); });
        return;
    }
    targetsPart_.remember(target.session->id);
}

void Composer::opened() {
    draftPart_.putSent(false);
    asksPart_.newVisit();
    islandPart_.setKeyed(true);
    islandPart_.countOpening();
    setNotice(std::nullopt);
    targetsPart_.setListShown(false);

    // A target is kept if it is a new session or still in the Store. Otherwise the last used
    // session is taken if listed, then the first in the list, then a new session.
    const bool keep = targetsPart_.target() && (targetsPart_.target()->isNew() ||
                                                store_.items().contains(*targetsPart_.target()->session));
    if (!keep) {
        const auto list = listed();
        const auto last = std::find_if(list.begin(), list.end(), [this](const Listed& row) {
            return targetsPart_.lastUsed() && row.key->id == *targetsPart_.lastUsed();
        });
        if (last != list.end()) {
            setTarget(Target::of(*last->key));
        } else if (!list.empty()) {
            setTarget(Target::of(*list.front().key));
        } else {
            setTarget(Target::newSession());
        }
    }
    // setTarget() was used above instead of pick(), so the loading that pick() starts for a new
    // session has to be started here.
    if (targetsPart_.target()->isNew()) later([this] { return loadPicks(); });
    notifyOpened();
}

void Composer::notifyOpened() {
    // The desktop app is only told; its answer and any failure are of no use to the island.
    if (!store_.linked(server_)) return;
    later([this]() -> QCoro::Task<> {
        try {
            co_await call(server_, request::IslandOpened());
        } catch (const std::exception&) {
        }
    });
}

// The app names a session by id alone, without its server, so the first item with that id is
// taken. No link, a failed call or an answer that is no text leaves the target as it was.
QCoro::Task<> Composer::adoptAppSelection() {
    if (!store_.linked(server_)) co_return;
    JSON selected;
    try {
        selected = co_await call(server_, request::SelectedSession());
    } catch (const std::exception&) {
        co_return;
    }
    const auto* id = selected.ifString();
    if (!id) co_return;
    for (const auto& [key, item] : store_.items()) {
        if (key.id == *id) {
            pick(Target::of(key));
            co_return;
        }
    }
}

bool Composer::arrowsMoveList() const {
    // Only a card on screen takes the arrows; an ask held back while the user works leaves them to the list.
    return !ask() && !picksPart_.openMenu() && islandPart_.field() &&
           (targetsPart_.listShown() || typingPart_.typing().empty());
}

// Opening the list goes to its first row whatever the step. After that the step is held to the
// ends: in a list of three, +1 from position 2 stays at 2. A target not in the list also leads to
// the first row.
void Composer::move(int step) {
    const auto list = listed();
    std::size_t position = 0;
    if (!targetsPart_.listShown()) {
        targetsPart_.setListShown(true);
        if (list.empty()) return;
    } else {
        if (list.empty()) return;
        const auto current = std::find_if(list.begin(), list.end(), [this](const Listed& row) {
            return targetsPart_.target() && targetsPart_.target()->session &&
                   *targetsPart_.target()->session == *row.key;
        });
        if (current != list.end()) {
            // Signed on purpose: -1 from position 0 must give -1 for the clamp to raise, not a
            // huge unsigned number.
            const long moved = long(current - list.begin()) + long(step);
            position = std::size_t(std::clamp(moved, 0L, long(list.size()) - 1));
        }
    }
    pick(Target::of(*list[position].key));
}

// Keeps a target that is in the list and otherwise takes the first row. The opening is counted
// here because pick() counts one only for a new session.
void Composer::choose() {
    const auto list = listed();
    const bool listedTarget = std::any_of(list.begin(), list.end(), [this](const Listed& row) {
        return targetsPart_.target() && targetsPart_.target()->session &&
               *targetsPart_.target()->session == *row.key;
    });
    if (!list.empty() && !listedTarget) pick(Target::of(*list.front().key));
    targetsPart_.setListShown(false);
    islandPart_.countOpening();
}

// One layer closes per call, from the viewer to the menu to the list; the island hides when none
// is open.
void Composer::escape() {
    if (islandPart_.viewing()) {
        islandPart_.setViewing(std::nullopt);
    } else if (picksPart_.openMenu()) {
        picksPart_.setOpenMenu(std::nullopt);
    } else if (targetsPart_.listShown()) {
        targetsPart_.setListShown(false);
    } else {
        hide();
    }
}

}  // namespace island
