/*
 * Keeps, per project, the pull request to show for each branch, and carries a merge through to the
 * session that asked for it. Loading asks a server for a project's pull requests, picks one per
 * branch and stores the result with the time; polling reloads projects that still have an open
 * one. Merging reloads the project, then may archive the session and remove its worktree. The
 * coroutines can find the store changed after each await, so they take arguments by value, copy
 * what they iterate over and fetch the link again.
 */
#include "island/store/marks_part.h"

#include <algorithm>

#include "island/store/index_part.h"
#include "island/store/servers_part.h"
#include "island/store/store_internal.h"

namespace island {

namespace {

// Both ages count from a project's last successful load: an unforced load skips a project younger
// than the first, and polling waits for the second.
constexpr Duration unforcedEvery = std::chrono::seconds(120);
constexpr Duration pollEvery = std::chrono::seconds(30);

// What a `merge_pr` reply says. Only an explicit success counts: true (the server merged and settled the
// task itself) or an object whose "merged" is true (merged; the island settles the task). A false, a null
// or anything else is no merge, and nothing may be archived or removed on its account.
enum class MergeOutcome { settled, merged, notMerged };

MergeOutcome outcomeOf(const JSON& reply) {
    if (reply == JSON(true)) return MergeOutcome::settled;
    if (const auto* object = reply.ifObject()) {
        auto merged = object->find("merged");
        if (merged != object->end() && merged->second == JSON(true)) return MergeOutcome::merged;
    }
    return MergeOutcome::notMerged;
}

}  // namespace

// With a worktree named "fix", no recorded branch and nothing observed, this gives "worktree-fix";
// once that worktree is removed it gives nothing, because only the recorded branch counts then. An
// empty observed name is treated as not observed.
std::optional<std::string> sessionBranch(const std::optional<std::string>& branch,
                                         const std::optional<std::string>& worktreeName, bool worktreeRemoved,
                                         const std::optional<std::string>& observed) {
    if (worktreeRemoved) return branch;
    if (observed && !observed->empty()) return observed;
    if (branch) return branch;
    if (worktreeName) return "worktree-" + *worktreeName;
    return std::nullopt;
}

// The first mark stands until a better one comes: an open one beats one that is not, and an open
// non-draft beats an open draft. Ties keep the earlier mark, so CLOSED, OPEN draft, OPEN, OPEN
// picks the third. An empty list gives nothing.
std::optional<PrMark> pickMark(const std::vector<PrMark>& marks) {
    std::optional<PrMark> candidate;
    for (const auto& mark : marks) {
        if (!candidate) {
            candidate = mark;
            continue;
        }
        if (mark.state != "OPEN") continue;
        if (candidate->state != "OPEN" || (candidate->isDraft && !mark.isDraft)) candidate = mark;
    }
    return candidate;
}

MarksPart::MarksPart(std::shared_ptr<const bool> alive, Clock& clock, const ServersPart& servers,
                     const IndexPart& index)
    : StorePart(std::move(alive)), clock_(clock), servers_(servers), index_(index) {}

// Reads only what is already loaded and asks no server. No observed branch is passed, so the
// session's recorded branch or worktree name decides.
std::optional<PrMark> MarksPart::prMark(const SessionKey& key, const SessionItem& item) const {
    auto branch =
        sessionBranch(item.branch, item.worktreeName, item.worktreeRemoved.value_or(false), std::nullopt);
    if (!branch) return std::nullopt;
    auto project = marks_.find(ProjectKey{key.server, item.projectPath});
    if (project == marks_.end()) return std::nullopt;
    auto mark = project->second.find(*branch);
    if (mark == project->second.end()) return std::nullopt;
    return mark->second;
}

QCoro::Task<> MarksPart::load(QUuid server, bool force, std::optional<std::set<std::string>> only) {
    auto link = servers_.connection(server);
    if (!link) co_return;
    const auto paths = only ? *only : index_.repos(server);
    for (const auto& path : paths) {
        const ProjectKey key{server, path};
        if (marking_.contains(key)) continue;  // one call per project in flight, forced or not
        if (!force) {
            auto at = marksAt_.find(key);
            if (at != marksAt_.end() && clock_.now() - at->second < unforcedEvery) continue;
        }
        // Entered before the await, so a load that starts during the wait skips this project. Each
        // path that goes on using this object must erase the key again, or the project would never
        // be reloaded; `OwnerGone` is not caught here and leaves without touching the members.
        marking_.insert(key);
        try {
            request::PrMarks marksOf{path};
            auto reply = co_await call(link, std::move(marksOf));
            // The server's link may have been replaced during the wait; a reply from the old one
            // is dropped.
            if (!servers_.current(server, link)) {
                marking_.erase(key);
                co_return;
            }
            // Without a value in the reply, both the marks and the time stay as they were, so the
            // next unforced load is not held off.
            if (reply) {
                std::map<std::string, std::vector<PrMark>> byBranch;
                for (auto& mark : *reply) byBranch[mark.headRefName].push_back(std::move(mark));
                // Built from this reply alone, so a branch whose pull request is no longer listed
                // has no entry in it.
                std::map<std::string, PrMark> chosen;
                for (const auto& [branch, group] : byBranch) {
                    if (auto mark = pickMark(group)) chosen.emplace(branch, std::move(*mark));
                }
                edit(marks_, StoreField::marks,
                     [&](auto& marks) { return store_detail::put(marks, key, std::move(chosen)); });
                marksAt_[key] = clock_.now();
            }
        } catch (const std::exception&) {
            // The old marks stay; the next load may try again.
        }
        marking_.erase(key);
    }
}

QCoro::Task<> MarksPart::poll() {
    const auto known = servers_.servers();
    for (const auto& server : known) {
        if (!servers_.isUp(server.id)) continue;
        // Collected in full before the await below, because `load` edits `marks_` and that could
        // invalidate this loop's iterators.
        std::set<std::string> due;
        for (const auto& [key, branches] : marks_) {
            if (key.server != server.id) continue;
            const bool open = std::any_of(branches.begin(), branches.end(),
                                          [](const auto& entry) { return entry.second.state == "OPEN"; });
            auto at = marksAt_.find(key);
            const bool stale = at == marksAt_.end() || clock_.now() - at->second >= pollEvery;
            if (open && stale) due.insert(key.path);
        }
        // Forced because polling is quicker than the unforced limit: marks 45 seconds old are due
        // here, yet an unforced load would skip them as younger than 120.
        if (!due.empty()) co_await load(server.id, true, due);
    }
}

// Answers nothing on success and a text to show on failure. Once the server has merged, trouble in
// the reload or in settling is not reported as a failed merge.
QCoro::Task<std::optional<std::string>> MarksPart::merge(QUuid server, std::string taskId, std::string cwd,
                                                         std::int64_t number, std::string branch,
                                                         std::string method) {
    request::MergePr merge{cwd, number, std::move(method), taskId};
    auto link = servers_.connection(server);
    if (!link) co_return std::optional<std::string>("Not connected");
    JSON reply;
    try {
        reply = co_await call(link, std::move(merge));
    } catch (const std::exception& error) {
        co_return std::optional(store_detail::describe(error));
    }
    const MergeOutcome outcome = outcomeOf(reply);
    if (outcome == MergeOutcome::notMerged)
        co_return std::optional<std::string>("The server did not merge the pull request.");
    std::set<std::string> project{cwd};
    co_await load(server, true, std::move(project));
    if (outcome == MergeOutcome::merged) co_await settle(server, std::move(taskId), std::move(branch));
    co_return std::nullopt;
}

// Every settling step is best effort: its failure leaves the merge done.
QCoro::Task<> MarksPart::settle(QUuid server, std::string taskId, std::string branch) {
    auto found = index_.items().find(SessionKey{server, taskId});
    if (found == index_.items().end()) co_return;
    // A copy, since the index may change during the awaits below and leave `found` dangling.
    const SessionItem entry = found->second;
    if (entry.archived.value_or(false) || entry.status == "in_progress") co_return;

    std::optional<std::string> ownBranch;
    if (entry.worktreeRemoved.value_or(false)) {
        ownBranch = sessionBranch(entry.branch, entry.worktreeName, true, std::nullopt);
    } else {
        // While the worktree exists, the server is asked which branch is checked out, as it may
        // differ from the recorded one. If that can't be learned, nothing is archived or removed.
        auto now = servers_.connection(server);
        if (!now) co_return;
        try {
            request::WorkStatusOf where{entry.cwd};
            auto status = co_await call(now, std::move(where));
            if (!status.branch) co_return;
            ownBranch = sessionBranch(entry.branch, entry.worktreeName, false, status.branch);
        } catch (const std::exception&) {
            co_return;
        }
    }
    if (!ownBranch || *ownBranch != branch) co_return;  // not this session's pull request

    // The link is looked up anew before each step, as it may have changed during the last await. A
    // failed archive does not stop the worktree steps.
    if (auto now = servers_.connection(server)) {
        try {
            request::SetSessionFlags archive{taskId, true};
            co_await call(now, std::move(archive));
        } catch (const std::exception&) {
        }
    }
    if (!entry.worktreeName || entry.worktreeRemoved.value_or(false)) co_return;

    std::optional<WorktreeDisposition> disposition;
    if (auto now = servers_.connection(server)) {
        try {
            request::WorktreeDispositionOf ask{taskId};
            disposition = co_await call(now, std::move(ask));
        } catch (const std::exception&) {
        }
    }
    // Removal needs a definite answer. An existing worktree with changed files or unpushed commits
    // is kept: 0 changed files but 2 unpushed commits is enough to stop here.
    if (!disposition) co_return;
    if (disposition->exists && (disposition->changedFiles != 0 || disposition->unpushedCommits != 0))
        co_return;
    if (auto now = servers_.connection(server)) {
        try {
            request::RemoveSessionWorktree remove{taskId};
            co_await call(now, std::move(remove));
        } catch (const std::exception&) {
        }
    }
}

// Forgetting the times and the calls in flight too means that a server added again under the same
// id can load at once, with no project skipped as fresh or busy.
void MarksPart::dropServer(const QUuid& server) {
    auto ofServer = [&](const auto& entry) { return entry.first.server == server; };
    edit(marks_, StoreField::marks, [&](auto& marks) { return std::erase_if(marks, ofServer) > 0; });
    std::erase_if(marksAt_, ofServer);
    std::erase_if(marking_, [&](const ProjectKey& key) { return key.server == server; });
}

}  // namespace island
