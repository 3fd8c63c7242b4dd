// Pull-request marks: one `pr_marks` call per project, throttled per project, polled while shown.
#include "island/store/store_internal.h"

namespace island {

namespace {
// Measured from the last real reply; at exactly 120 s an unforced load goes ahead.
constexpr Duration unforcedEvery = std::chrono::seconds(120);
constexpr Duration pollEvery = std::chrono::seconds(30);
}  // namespace

// Projects are asked one after another, each reply awaited before the next call. An empty `only`
// loads nothing, while a missing one means the server's `repos`.
QCoro::Task<> Store::loadMarks(QUuid server, bool force, std::optional<std::set<std::string>> only) {
    auto link = connection(server);
    if (!link) co_return;
    const auto paths = only ? *only : repos(server);
    for (const auto& path : paths) {
        const ProjectKey key{server, path};
        if (marking_.contains(key)) continue;  // one call per project in flight, forced or not
        if (!force) {
            auto at = marksAt_.find(key);
            if (at != marksAt_.end() && clock_.now() - at->second < unforcedEvery) continue;
        }
        // The key must be erased on each way out, or later loads would skip this project for good.
        marking_.insert(key);
        try {
            request::PrMarks marksOf{path};
            auto reply = co_await call(link, std::move(marksOf));
            // The connection may have changed during the wait; then this reply is dropped and the
            // remaining projects are not asked.
            if (!current(server, link)) {
                marking_.erase(key);
                co_return;
            }
            if (reply) {
                std::map<std::string, std::vector<PrMark>> byBranch;
                for (auto& mark : *reply) byBranch[mark.headRefName].push_back(std::move(mark));
                std::map<std::string, PrMark> chosen;
                for (const auto& [branch, group] : byBranch) {
                    // A branch for which `pickMark` gives nothing gets no entry.
                    if (auto mark = pickMark(group)) chosen.emplace(branch, std::move(*mark));
                }
                edit(marksPart_.marks_, Field::marks,
                     [&](auto& marks) { return store_detail::put(marks, key, std::move(chosen)); });
                // A null reply or an exception leaves the old time, so it does not delay the next
                // attempt.
                marksAt_[key] = clock_.now();
            }
        } catch (const std::exception&) {
            // The old marks stay; the next load may try again.
        }
        marking_.erase(key);
    }
}

QCoro::Task<> Store::pollMarks() {
    // A copy, because the list may change while `loadMarks` is awaited.
    const auto known = serversPart_.servers_;
    for (const auto& server : known) {
        auto state = serversPart_.serverState_.find(server.id);
        if (state == serversPart_.serverState_.end() ||
            state->second.kind != Connection::State::Kind::connected)
            continue;
        // Paths are gathered first because `loadMarks` edits `marks_`, which must not happen
        // during the iteration below.
        std::set<std::string> due;
        for (const auto& [key, branches] : marksPart_.marks_) {
            if (key.server != server.id) continue;
            const bool open = std::any_of(branches.begin(), branches.end(),
                                          [](const auto& entry) { return entry.second.state == "OPEN"; });
            auto at = marksAt_.find(key);
            const bool stale = at == marksAt_.end() || clock_.now() - at->second >= pollEvery;
            if (open && stale) due.insert(key.path);
        }
        // Forced, since a reading 30 s old would still fall under the 120 s limit.
        if (!due.empty()) co_await loadMarks(server.id, true, due);
    }
}

// Reads only what is already loaded and never calls the server; the mark is returned as a copy.
std::optional<PrMark> Store::prMark(const SessionKey& key, const SessionItem& item) const {
    auto branch =
        sessionBranch(item.branch, item.worktreeName, item.worktreeRemoved.value_or(false), std::nullopt);
    if (!branch) return std::nullopt;
    auto project = marksPart_.marks_.find(ProjectKey{key.server, item.projectPath});
    if (project == marksPart_.marks_.end()) return std::nullopt;
    auto mark = project->second.find(*branch);
    if (mark == project->second.end()) return std::nullopt;
    return mark->second;
}

}  // namespace island
