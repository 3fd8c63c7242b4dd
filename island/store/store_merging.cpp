// Merging a finished task's pull request, then settling the task: archiving the session when the merged
// branch is its own and removing its worktree when nothing would be lost.
#include "island/store/store_internal.h"

namespace island {

namespace {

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

QCoro::Task<bool> Store::mergeTask(QUuid server, std::string taskId, std::string cwd, std::int64_t number,
                                   std::string branch, std::string method) {
    request::MergePr merge{cwd, number, std::move(method), taskId};
    auto link = connection(server);
    if (!link) {
        assign(lastError_, std::optional<std::string>("Not connected"), Field::lastError);
        co_return false;
    }
    JSON reply;
    try {
        reply = co_await call(link, std::move(merge));
    } catch (const std::exception& error) {
        assign(lastError_, std::optional(store_detail::describe(error)), Field::lastError);
        co_return false;
    }
    const MergeOutcome outcome = outcomeOf(reply);
    if (outcome == MergeOutcome::notMerged) {
        assign(lastError_, std::optional<std::string>("The server did not merge the pull request."),
               Field::lastError);
        co_return false;
    }
    std::set<std::string> project{cwd};
    co_await loadMarks(server, true, std::move(project));
    if (outcome == MergeOutcome::settled) co_return true;

    auto found = indexPart_.items_.find(SessionKey{server, taskId});
    if (found == indexPart_.items_.end()) co_return true;
    const SessionItem entry = found->second;
    if (entry.archived.value_or(false) || entry.status == "in_progress") co_return true;

    // Every settling step is best effort: its failure leaves the merge done.
    std::optional<std::string> ownBranch;
    if (entry.worktreeRemoved.value_or(false)) {
        ownBranch = sessionBranch(entry.branch, entry.worktreeName, true, std::nullopt);
    } else {
        auto now = connection(server);
        if (!now) co_return true;
        try {
            request::WorkStatusOf where{entry.cwd};
            auto status = co_await call(now, std::move(where));
            if (!status.branch) co_return true;
            ownBranch = sessionBranch(entry.branch, entry.worktreeName, false, status.branch);
        } catch (const std::exception&) {
            co_return true;
        }
    }
    if (!ownBranch || *ownBranch != branch) co_return true;  // not this session's pull request

    if (auto now = connection(server)) {
        try {
            request::SetSessionFlags archive{taskId, true};
            co_await call(now, std::move(archive));
        } catch (const std::exception&) {
        }
    }
    if (!entry.worktreeName || entry.worktreeRemoved.value_or(false)) co_return true;

    std::optional<WorktreeDisposition> disposition;
    if (auto now = connection(server)) {
        try {
            request::WorktreeDispositionOf ask{taskId};
            disposition = co_await call(now, std::move(ask));
        } catch (const std::exception&) {
        }
    }
    if (!disposition) co_return true;
    if (disposition->exists && (disposition->changedFiles != 0 || disposition->unpushedCommits != 0))
        co_return true;
    if (auto now = connection(server)) {
        try {
            request::RemoveSessionWorktree remove{taskId};
            co_await call(now, std::move(remove));
        } catch (const std::exception&) {
        }
    }
    co_return true;
}

}  // namespace island
