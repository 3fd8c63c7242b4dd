// The done pill: finished sessions with their notes and waiting tasks, when the pill rises and collapses,
// and merging a waiting task's pull request from it. Also which pill, if any, is up.

#include <algorithm>

#include "island/composer/composer.h"
#include "island/composer/composer_calls.h"

namespace island {

namespace {

constexpr Duration doneTime = std::chrono::seconds(6);
constexpr int findTries = 20;
constexpr Duration findPause = std::chrono::milliseconds(500);

// A folder written "vorn://<machine id>/path" names the path on that machine.
std::string withoutMachine(const std::string& path) {
    static constexpr std::string_view prefix = "vorn://";
    if (path.rfind(prefix, 0) != 0) return path;
    const auto slash = path.find('/', prefix.size());
    if (slash == prefix.size()) return path;  // no machine id
    return slash == std::string::npos ? std::string() : path.substr(slash);
}

}  // namespace

void Composer::setDone(std::vector<SessionKey> done) {
    donePart_.putDone(std::move(done));
    if (donePart_.done().empty() && donePart_.doneHovered()) setDoneHovered(false);
    pillChanged();
}

void Composer::setDoneHovered(bool hovered) {
    const bool was = donePart_.doneHovered();
    donePart_.putHovered(hovered);
    // The pill stays a full period after the pointer leaves it.
    if (was && !hovered) startDoneClock();
}

void Composer::startDoneClock() {
    const int clock = donePart_.newClock();
    later([this, clock]() -> QCoro::Task<> {
        co_await pause(doneTime);
        // A running merge holds the pill up: its answer is shown on the pill.
        if (!donePart_.clockIs(clock) || donePart_.doneHovered() || islandPart_.shown() ||
            !attention().empty() || donePart_.anyMerging())
            co_return;
        setDone({});
    });
}

void Composer::finished(const std::string& id, std::optional<std::string> note,
                        std::optional<std::vector<WaitingTask>> rows) {
    // The newest note of a session is the one looked for; an older search still running gives way to it.
    const int generation = donePart_.startFinding(id);
    findFinished(id, std::move(note), std::move(rows), generation);
}

bool Composer::current(const std::string& id, int generation) const {
    return donePart_.finding(id, generation);
}

void Composer::findFinished(std::string id, std::optional<std::string> note,
                            std::optional<std::vector<WaitingTask>> rows, int generation) {
    // Looked up on each server, not searched for through the whole index.
    const auto find = [this](const std::string& id) -> std::optional<SessionKey> {
        for (const Server& server : store_.servers()) {
            SessionKey key{server.id, id};
            if (store_.items().contains(key)) return key;
        }
        return std::nullopt;
    };
    auto key = find(id);
    if (!key) {
        // The index may not have heard of the session yet: look again for about 10 s.
        later([this, id, note = std::move(note), rows = std::move(rows), generation,
               find]() mutable -> QCoro::Task<> {
            for (int tries = 0; tries < findTries; ++tries) {
                co_await pause(findPause);
                if (!current(id, generation)) co_return;
                if (find(id)) {
                    findFinished(id, std::move(note), std::move(rows), generation);
                    co_return;
                }
            }
            if (current(id, generation)) donePart_.stopFinding(id);
        });
        return;
    }
    if (!current(id, generation)) return;
    donePart_.stopFinding(id);

    setDone(donePart_.record(*key, std::move(note), std::move(rows)));
    donePart_.putUnseen(*key, islandPart_.shown() || !attention().empty());
    if (islandPart_.shown()) {
        // Announced when the island hides.
        donePart_.holdDone();
        donePart_.newClock();
    } else {
        announce(true);
        startDoneClock();
    }
}

SessionKey Composer::taskKey(const SessionKey& listed, const std::string& taskId) const {
    for (const auto& [key, item] : store_.items()) {
        if (key.id != taskId) continue;
        const auto state = store_.serverState().find(key.server);
        if (state != store_.serverState().end() && state->second.kind == Connection::State::Kind::connected)
            return key;
    }
    return SessionKey{listed.server, taskId};
}

QCoro::Task<std::optional<std::string>> Composer::mergeWaiting(SessionKey listed, WaitingTask task,
                                                               std::string method) {
    if (!task.pr) co_return std::nullopt;
    // One merge of a task at a time: a second press while the first runs starts nothing.
    if (!donePart_.startMerge(task.id)) co_return std::nullopt;

    const SessionKey key = taskKey(listed, task.id);
    const auto item = store_.items().find(key);
    const std::string cwd =
        item != store_.items().end() ? item->second.projectPath.str() : withoutMachine(task.projectPath);
    const auto alive = alive_;
    // The merge's own answer, never the Store's shared last error, which another merge may have written.
    auto failure =
        co_await store_.mergeTask(key.server, task.id, cwd, task.pr->number, task.pr->headRefName, method);
    if (!*alive) co_return std::nullopt;
    if (failure) {
        if (failure->empty()) failure = "Couldn't merge.";
        // Only a task still on the pill keeps its failure.
        donePart_.mergeFailed(task.id, *failure);
    } else if (donePart_.merged(listed, task.id)) {
        auto done = donePart_.done();
        std::erase(done, listed);
        setDone(std::move(done));
    }
    // The pill was held up while merges ran; it now goes a full period after the last one answered.
    if (!donePart_.anyMerging() && !donePart_.done().empty() && !donePart_.doneHovered() &&
        !islandPart_.shown())
        startDoneClock();
    co_return failure;
}

bool Composer::hasPill() const {
    const auto& alerts = store_.boatAlerts();
    const bool boat = std::any_of(alerts.begin(), alerts.end(),
                                  [this](const BoatAlert& a) { return !boatsPart_.isDismissed(a); });
    return !attention().empty() || !donePart_.done().empty() || boat;
}

bool Composer::donePillUp() const {
    const auto& alerts = store_.boatAlerts();
    const bool boat = std::any_of(alerts.begin(), alerts.end(),
                                  [this](const BoatAlert& a) { return !boatsPart_.isDismissed(a); });
    return !islandPart_.shown() && attention().empty() && !boat && !donePart_.done().empty();
}

}  // namespace island
