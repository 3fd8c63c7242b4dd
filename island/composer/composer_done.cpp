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
    assign(donePart_, donePart_.done_, std::move(done));
    // Notes and waiting tasks belong to listed sessions only.
    const auto listed = [this](const SessionKey& key) {
        return std::find(donePart_.done_.begin(), donePart_.done_.end(), key) != donePart_.done_.end();
    };
    SessionMap<std::string> notes;
    for (const auto& [key, note] : donePart_.notes_) {
        if (listed(key)) notes.emplace(key, note);
    }
    assign(donePart_, donePart_.notes_, std::move(notes));
    SessionMap<std::vector<WaitingTask>> waiting;
    for (const auto& [key, tasks] : donePart_.waiting_) {
        if (listed(key)) waiting.emplace(key, tasks);
    }
    assign(donePart_, donePart_.waiting_, std::move(waiting));
    forgetMergeErrors();
    if (donePart_.done_.empty() && donePart_.doneHovered_) setDoneHovered(false);
    pillChanged();
}

void Composer::forgetMergeErrors() {
    // A failure is shown on its task's card; once no finished session lists the task it has nowhere to show.
    const auto listed = [this](const std::string& id) {
        for (const auto& [key, tasks] : donePart_.waiting_) {
            for (const auto& task : tasks) {
                if (task.id == id) return true;
            }
        }
        return false;
    };
    auto errors = donePart_.mergeErrors_;
    std::erase_if(errors, [&](const auto& error) { return !listed(error.first); });
    assign(donePart_, donePart_.mergeErrors_, std::move(errors));
}

void Composer::setDoneHovered(bool hovered) {
    const bool was = donePart_.doneHovered_;
    assign(donePart_, donePart_.doneHovered_, hovered);
    // The pill stays a full period after the pointer leaves it.
    if (was && !hovered) startDoneClock();
}

void Composer::startDoneClock() {
    const int clock = ++donePart_.doneClock_;
    later([this, clock]() -> QCoro::Task<> {
        co_await pause(doneTime);
        // A running merge holds the pill up: its answer is shown on the pill.
        if (donePart_.doneClock_ != clock || donePart_.doneHovered_ || islandPart_.shown() ||
            !attention().empty() || !donePart_.merging_.empty())
            co_return;
        setDone({});
    });
}

void Composer::finished(const std::string& id, std::optional<std::string> note,
                        std::optional<std::vector<WaitingTask>> rows) {
    // The newest note of a session is the one looked for; an older search still running gives way to it.
    const int generation = ++donePart_.findings_;
    donePart_.finding_[id] = generation;
    findFinished(id, std::move(note), std::move(rows), generation);
}

bool Composer::current(const std::string& id, int generation) const {
    const auto search = donePart_.finding_.find(id);
    return search != donePart_.finding_.end() && search->second == generation;
}

void Composer::findFinished(std::string id, std::optional<std::string> note,
                            std::optional<std::vector<WaitingTask>> rows, int generation) {
    const auto find = [this](const std::string& id) -> std::optional<SessionKey> {
        for (const auto& [key, item] : store_.items()) {
            if (key.id == id) return key;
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
            if (current(id, generation)) donePart_.finding_.erase(id);
        });
        return;
    }
    if (!current(id, generation)) return;
    donePart_.finding_.erase(id);

    const auto kept = [](auto& table, const SessionKey& key, auto given) {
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
    auto notes = kept(donePart_.notes_, *key, std::move(note));
    auto waiting = kept(donePart_.waiting_, *key, std::move(rows));
    std::vector<SessionKey> done{*key};
    for (const auto& listed : donePart_.done_) {
        if (listed != *key) done.push_back(listed);
    }
    assign(donePart_, donePart_.notes_, std::move(notes));
    assign(donePart_, donePart_.waiting_, std::move(waiting));
    setDone(std::move(done));

    if (islandPart_.shown() || !attention().empty())
        donePart_.unseenDone_.insert(*key);
    else
        donePart_.unseenDone_.erase(*key);
    if (islandPart_.shown()) {
        // Announced when the island hides.
        donePart_.heldDone_ = true;
        ++donePart_.doneClock_;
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
    if (donePart_.merging_.contains(task.id)) co_return std::nullopt;
    auto merging = donePart_.merging_;
    merging.insert(task.id);
    assign(donePart_, donePart_.merging_, std::move(merging));
    auto errors = donePart_.mergeErrors_;
    errors.erase(task.id);
    assign(donePart_, donePart_.mergeErrors_, std::move(errors));

    const SessionKey key = taskKey(listed, task.id);
    const auto item = store_.items().find(key);
    const std::string cwd =
        item != store_.items().end() ? item->second.projectPath.str() : withoutMachine(task.projectPath);
    const auto alive = alive_;
    // The merge's own answer, never the Store's shared last error, which another merge may have written.
    auto failure =
        co_await store_.mergeTask(key.server, task.id, cwd, task.pr->number, task.pr->headRefName, method);
    if (!*alive) co_return std::nullopt;
    merging = donePart_.merging_;
    merging.erase(task.id);
    assign(donePart_, donePart_.merging_, std::move(merging));
    if (failure) {
        if (failure->empty()) failure = "Couldn't merge.";
        // Only a task still on the pill keeps its failure.
        errors = donePart_.mergeErrors_;
        errors[task.id] = *failure;
        assign(donePart_, donePart_.mergeErrors_, std::move(errors));
        forgetMergeErrors();
    } else {
        auto waiting = donePart_.waiting_;
        if (const auto tasks = waiting.find(listed); tasks != waiting.end()) {
            std::erase_if(tasks->second, [&](const WaitingTask& t) { return t.id == task.id; });
            const bool none = tasks->second.empty();
            assign(donePart_, donePart_.waiting_, std::move(waiting));
            if (none) {
                auto done = donePart_.done_;
                std::erase(done, listed);
                setDone(std::move(done));
            }
        }
    }
    // The pill was held up while merges ran; it now goes a full period after the last one answered.
    if (donePart_.merging_.empty() && !donePart_.done_.empty() && !donePart_.doneHovered_ &&
        !islandPart_.shown())
        startDoneClock();
    co_return failure;
}

bool Composer::hasPill() const {
    const auto& alerts = store_.boatAlerts();
    const bool boat =
        std::any_of(alerts.begin(), alerts.end(), [this](const BoatAlert& a) { return !isDismissed(a); });
    return !attention().empty() || !donePart_.done_.empty() || boat;
}

bool Composer::donePillUp() const {
    const auto& alerts = store_.boatAlerts();
    const bool boat =
        std::any_of(alerts.begin(), alerts.end(), [this](const BoatAlert& a) { return !isDismissed(a); });
    return !islandPart_.shown() && attention().empty() && !boat && !donePart_.done_.empty();
}

}  // namespace island
