#pragma once

#include <QCoro/QCoroTask>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "island/protocol/pull_request_types.h"
#include "island/protocol/session_types.h"
#include "island/store/keyed.h"
#include "island/store/store_part.h"
#include "island/support/clock.h"

namespace island {

class IndexPart;
class ServersPart;

// The one mark to show for a branch with several pull requests: the first open one that is not a draft,
// else the first open one, else the first.
std::optional<PrMark> pickMark(const std::vector<PrMark>& marks);

// The branch a session works on: the recorded branch once its worktree is removed, else the branch the
// server observes in its folder, else its recorded branch, else "worktree-" and its worktree's name.
std::optional<std::string> sessionBranch(const std::optional<std::string>& branch,
                                         const std::optional<std::string>& worktreeName, bool worktreeRemoved,
                                         const std::optional<std::string>& observed);

// The pull-request mark of each branch, by project, and merging a task's pull request. Marks are read with
// one `pr_marks` call per project, at most one in flight per project, and an unforced read of a project read
// in the last 120 s is skipped.
class MarksPart : public StorePart {
  public:
    MarksPart(std::shared_ptr<const bool> alive, Clock& clock, const ServersPart& servers,
              const IndexPart& index);

    const ProjectMap<std::map<std::string, PrMark>>& marks() const { return marks_; }
    // The pull-request mark of the session's branch, if its project has one.
    std::optional<PrMark> prMark(const SessionKey& key, const SessionItem& item) const;

    // Reads the marks of `only` (else of every project of the server's sessions).
    QCoro::Task<> load(QUuid server, bool force, std::optional<std::set<std::string>> only);
    // Reads the marks of projects that have an open pull request and were not read for 30 s.
    QCoro::Task<> poll();
    // Merges a task's pull request, then settles the task: archives the session when the merged branch is its
    // own and removes its worktree when nothing would be lost. Answers the failure's text, or nothing when the
    // server merged.
    QCoro::Task<std::optional<std::string>> merge(QUuid server, std::string taskId, std::string cwd,
                                                  std::int64_t number, std::string branch,
                                                  std::string method);
    void dropServer(const QUuid& server);

  private:
    QCoro::Task<> settle(QUuid server, std::string taskId, std::string branch);

    Clock& clock_;
    const ServersPart& servers_;
    const IndexPart& index_;

    ProjectMap<std::map<std::string, PrMark>> marks_;
    ProjectMap<WallTime> marksAt_;
    std::unordered_set<ProjectKey> marking_;
};

}  // namespace island
