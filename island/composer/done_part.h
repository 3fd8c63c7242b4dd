#pragma once

#include <QCoro/QCoroTask>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "island/composer/composer_part.h"
#include "island/protocol/keys.h"
#include "island/protocol/waiting_task.h"
#include "island/store/keyed.h"

namespace island {

// The done pill: the finished tasks, their notes and waiting tasks, and the hover that keeps it open.
class DonePart : public ComposerPart {
  public:
    // What its actions need beyond its own fields (the Store, a server, the shell or other parts), given at
    // construction: the Composer implements it, and the part never reaches the Composer itself.
    class Actions {
      public:
        virtual void setDone(std::vector<SessionKey> done) = 0;
        virtual void setDoneHovered(bool hovered) = 0;
        virtual SessionKey taskKey(const SessionKey& listed, const std::string& taskId) const = 0;
        virtual QCoro::Task<std::optional<std::string>> mergeWaiting(SessionKey listed, WaitingTask task,
                                                                     std::string method) = 0;
        virtual void openDoneInApp(SessionKey key) = 0;

      protected:
        ~Actions() = default;
    };

    explicit DonePart(Actions& actions) : actions_(actions) {}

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
    void openDoneInApp(SessionKey key);

    // ---- The Composer's ----
    // The finished sessions listed; notes, waiting tasks and merge failures of sessions no longer listed go.
    void putDone(std::vector<SessionKey> done);
    bool putHovered(bool hovered) { return assign(doneHovered_, hovered); }
    // Records the session's note and waiting tasks (none keeps what was recorded for it) and answers the
    // finished sessions with it first.
    std::vector<SessionKey> record(const SessionKey& key, std::optional<std::string> note,
                                   std::optional<std::vector<WaitingTask>> rows);
    // Sessions that finished while the user could not have seen them (the island shown, or an ask card up):
    // they stay on the pill when the island opens. Not observed.
    void putUnseen(const SessionKey& key, bool unseen);
    void clearUnseen() { unseenDone_.clear(); }
    // The listed sessions less those seen, or none when every one is unseen.
    std::optional<std::vector<SessionKey>> unseenOnly() const;
    // A finish arrived while the island was shown: its announcement waits.
    void holdDone() { heldDone_ = true; }
    // Whether an announcement was waiting; it waits no longer.
    bool takeHeldDone() { return std::exchange(heldDone_, false); }
    // The pill's countdown: a new number stops any countdown started before it.
    int newClock() { return ++doneClock_; }
    bool clockIs(int clock) const { return doneClock_ == clock; }
    bool anyMerging() const { return !merging_.empty(); }
    // Looking a finished session's note up in the index: each id's newest search holds, older ones give way.
    int startFinding(const std::string& id);
    bool finding(const std::string& id, int search) const;
    void stopFinding(const std::string& id) { finding_.erase(id); }
    // Starts a merge of the task; false while one runs. Its last failure is forgotten.
    bool startMerge(const std::string& taskId);
    // The merge failed for this reason, kept while a finished session lists the task.
    void mergeFailed(const std::string& taskId, const std::string& why);
    // The merge went through: the task leaves the session `listed`. Answers whether the session has no
    // waiting task left.
    bool merged(const SessionKey& listed, const std::string& taskId);

  private:
    Actions& actions_;
    // A failure is shown on its task's card; once no finished session lists the task it has nowhere to show.
    void forgetMergeErrors();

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
