#pragma once

#include <QCoro/QCoroTask>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "island/composer/composer_part.h"
#include "island/protocol/keys.h"
#include "island/protocol/waiting_task.h"
#include "island/store/keyed.h"

namespace island {

// The done pill: the finished tasks, their notes and waiting tasks, and the hover that keeps it open.
class DonePart : public ComposerPart {
  public:
    using ComposerPart::ComposerPart;

    const std::vector<SessionKey>& done() const { return done_; }
    const SessionMap<std::string>& notes() const { return notes_; }
    const SessionMap<std::vector<WaitingTask>>& waiting() const { return waiting_; }
    bool doneHovered() const { return doneHovered_; }
    // A merge of the waiting task with this id is running. Kept here rather than in the task's card, so a
    // card that collapses or comes back while its merge runs neither offers Merge again nor loses the answer.
    bool merging(const std::string& taskId) const { return merging_.contains(taskId); }
    // Why the last merge of the task failed, until its next merge starts or the task leaves the pill.
    std::optional<std::string> mergeError(const std::string& taskId) const;

    void setDone(std::vector<SessionKey> done);
    void setDoneHovered(bool hovered);
    SessionKey taskKey(const SessionKey& listed, const std::string& taskId) const;
    QCoro::Task<std::optional<std::string>> mergeWaiting(SessionKey listed, WaitingTask task,
                                                         std::string method);
    void openDoneInApp(const SessionKey& key);

  private:
    friend class Composer;
    std::vector<SessionKey> done_;
    SessionMap<std::string> notes_;
    SessionMap<std::vector<WaitingTask>> waiting_;
    bool doneHovered_ = false;
    std::set<std::string> merging_;
    std::map<std::string, std::string> mergeErrors_;
    SessionSet unseenDone_;
    bool heldDone_ = false;
    int doneClock_ = 0;
    // The newest note of each session id still looked for in the index: an older search gives way.
    std::map<std::string, int> finding_;
    int findings_ = 0;
};

}  // namespace island
