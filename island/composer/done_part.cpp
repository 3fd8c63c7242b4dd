// The done pill's own state: the finished sessions with their notes and waiting tasks, the merges running
// and failed. When the pill rises and collapses, and merging itself, are the Composer's.

#include "island/composer/done_part.h"

#include <algorithm>

namespace island {

// The new list goes in first because `listed` searches `done_`; filtering before that would judge
// notes and tasks by the old sessions.
void DonePart::putDone(std::vector<SessionKey> done) {
    assign(done_, std::move(done));
    const auto listed = [this](const SessionKey& key) {
        return std::find(done_.begin(), done_.end(), key) != done_.end();
    };
    SessionMap<std::string> notes;
    for (const auto& [key, note] : notes_) {
        if (listed(key)) notes.emplace(key, note);
    }
    assign(notes_, std::move(notes));
    SessionMap<std::vector<WaitingTask>> waiting;
    for (const auto& [key, tasks] : waiting_) {
        if (listed(key)) waiting.emplace(key, tasks);
    }
    assign(waiting_, std::move(waiting));
    // Has to come last: it looks for task ids in `waiting_`, which has just been cut down to the
    // listed sessions.
    forgetMergeErrors();
}

// Searches by task id across the sessions, so a failure stays as long as at least one of them
// still lists that task.
void DonePart::forgetMergeErrors() {
    const auto listed = [this](const std::string& id) {
        for (const auto& [key, tasks] : waiting_) {
            for (const auto& task : tasks) {
                if (task.id == id) return true;
            }
        }
        return false;
    };
    auto errors = mergeErrors_;
    std::erase_if(errors, [&](const auto& error) { return !listed(error.first); });
    assign(mergeErrors_, std::move(errors));
}

// Stores the note and tasks but leaves `done_` alone: the new order is only returned. With A, B, C
// listed, recording C answers C, A, B. An entry recorded here for a session not in the list passed
// to the next putDone is dropped there.
std::vector<SessionKey> DonePart::record(const SessionKey& key, std::optional<std::string> note,
                                         std::optional<std::vector<WaitingTask>> rows) {
    // Works out a table's new content for `key`: the given value wins, else the old one stays. An
    // empty task list still counts as given, so it replaces the old tasks, while nullopt keeps
    // them.
    const auto kept = [&key](auto& table, auto given) {
        auto copy = table;
        if (!given) {
            const auto old = table.find(key);
            if (old != table.end()) given = old->second;
        }
        if (given)
            copy[key] = *given;
        else
            copy.erase(key);
        return copy;
    };
    auto notes = kept(notes_, std::move(note));
    auto waiting = kept(waiting_, std::move(rows));
    assign(notes_, std::move(notes));
    assign(waiting_, std::move(waiting));
    std::vector<SessionKey> done{key};
    for (const auto& listed : done_) {
        if (listed != key) done.push_back(listed);
    }
    return done;
}

void DonePart::putUnseen(const SessionKey& key, bool unseen) {
    if (unseen)
        unseenDone_.insert(key);
    else
        unseenDone_.erase(key);
}

std::optional<std::vector<SessionKey>> DonePart::unseenOnly() const {
    // True for an empty list as well, so an empty pill also answers nullopt. That differs from an
    // empty vector, which means sessions are listed and all were seen. With A and B listed and
    // only B unseen, the answer is B alone.
    const bool allUnseen = std::all_of(done_.begin(), done_.end(),
                                       [&](const SessionKey& key) { return unseenDone_.contains(key); });
    if (allUnseen) return std::nullopt;
    std::vector<SessionKey> kept;
    for (const auto& key : done_) {
        if (unseenDone_.contains(key)) kept.push_back(key);
    }
    return kept;
}

int DonePart::startFinding(const std::string& id) {
    // One counter serves all ids and is not reset by stopFinding, so a search from before a stop
    // cannot pass for a later one. Starting twice for the same id gives 1, then 2, and from then
    // on finding(id, 1) is false.
    const int search = ++findings_;
    finding_[id] = search;
    return search;
}

bool DonePart::finding(const std::string& id, int search) const {
    const auto found = finding_.find(id);
    return found != finding_.end() && found->second == search;
}

bool DonePart::startMerge(const std::string& taskId) {
    // The id stays in `merging_` until mergeFailed or merged removes it, so each start that
    // returns true must end in one of them; otherwise later merges of the task are refused.
    if (merging_.contains(taskId)) return false;
    auto merging = merging_;
    merging.insert(taskId);
    assign(merging_, std::move(merging));
    auto errors = mergeErrors_;
    errors.erase(taskId);
    assign(mergeErrors_, std::move(errors));
    return true;
}

void DonePart::mergeFailed(const std::string& taskId, const std::string& why) {
    auto merging = merging_;
    merging.erase(taskId);
    assign(merging_, std::move(merging));
    auto errors = mergeErrors_;
    errors[taskId] = why;
    assign(mergeErrors_, std::move(errors));
    // The task may have left the pill while its merge ran; this drops the failure just stored if
    // no session lists it.
    forgetMergeErrors();
}

bool DonePart::merged(const SessionKey& listed, const std::string& taskId) {
    // The running mark goes before the early return below, so it is cleared even when the session
    // has left the pill meanwhile.
    auto merging = merging_;
    merging.erase(taskId);
    assign(merging_, std::move(merging));
    auto waiting = waiting_;
    const auto tasks = waiting.find(listed);
    if (tasks == waiting.end()) return false;
    std::erase_if(tasks->second, [&](const WaitingTask& t) { return t.id == taskId; });
    // Taken before the move, since `tasks` points into the local copy. The session keeps its entry
    // even when its task list is now empty.
    const bool none = tasks->second.empty();
    assign(waiting_, std::move(waiting));
    return none;
}

std::optional<std::string> DonePart::mergeError(const std::string& taskId) const {
    const auto error = mergeErrors_.find(taskId);
    if (error == mergeErrors_.end()) return std::nullopt;
    return error->second;
}

// Passes the request to the Composer; `done_` itself changes only in putDone. The methods below
// forward in the same way.
void DonePart::setDone(std::vector<SessionKey> done) {
    actions_.setDone(std::move(done));
}
void DonePart::setDoneHovered(bool hovered) {
    actions_.setDoneHovered(hovered);
}
SessionKey DonePart::taskKey(const SessionKey& listed, const std::string& taskId) const {
    return actions_.taskKey(listed, taskId);
}
QCoro::Task<std::optional<std::string>> DonePart::mergeWaiting(SessionKey listed, WaitingTask task,
                                                               std::string method) {
    return actions_.mergeWaiting(std::move(listed), std::move(task), std::move(method));
}
void DonePart::openDoneInApp(SessionKey key) {
    actions_.openDoneInApp(std::move(key));
}

}  // namespace island
