#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "island/protocol/waiting_task.h"

namespace island {

// A session the desktop app saw finish, with its note and the tasks still waiting in it.
struct FinishedSession {
    QString key;  // the session id
    std::optional<QString> note;
    std::optional<std::vector<WaitingTask>> rows;
};

// The island's cache folder, where the desktop app hands over what happens outside the server protocol:
// `done/` (one note file per finished session, named by its id and optionally "." and more), `waiting/`
// (`<session id>.json`, the session's waiting tasks) and `events-pid` (the island's process id).
//
// Everything here touches the disk: call it off the main thread.
class HandOffFolder {
  public:
    explicit HandOffFolder(QString root);
    // $XDG_CACHE_HOME/com.tessik.vorn.island
    static QString defaultRoot();

    QString doneDir() const { return root_ + "/done"; }
    QString waitingDir() const { return root_ + "/waiting"; }
    QString eventsMarker() const { return root_ + "/events-pid"; }

    // Creates `done/` and writes `events-pid` atomically; failures are ignored, start-up goes on. The file is
    // replaced, never written through: a link in its place is replaced by the file, its target left alone.
    void prepare(qint64 pid) const;
    // Removes `events-pid` when it still names this process (a newer instance may have written its own).
    void release(qint64 pid) const;

    // Notes and waiting records are small; past these sizes a note is cut and a record gives no rows.
    static constexpr qint64 noteLimit = 64 * 1024;
    static constexpr qint64 recordLimit = 1024 * 1024;

    // Consumes every note in `done/`, oldest first: each note is deleted once read, and a non-empty note
    // takes its session's waiting file along. A note that cannot be read counts as empty; a waiting file
    // that is missing, unreadable or not a list of waiting tasks gives no rows and is still removed.
    // Symbolic links are never followed, so a note can only hand over what is inside the folder, and only
    // regular files are read.
    std::vector<FinishedSession> takeFinished() const;

  private:
    QString root_;
};

}  // namespace island
