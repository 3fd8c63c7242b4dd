// Saving the draft as a draft of the desktop app.

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <set>

#include "island/composer/composer.h"
#include "island/composer/composer_calls.h"
#include "island/protocol/picks.h"

namespace island {

// Counts whole milliseconds since the epoch and formats them in UTC, so 1500 ms becomes
// 1970-01-01T00:00:01.500Z whatever the machine's own time zone. The test fixture builds its
// session times with it too.
std::string Composer::stamp(WallTime time) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// Checks whether a draft may be saved, fills the request from the picks (new session) or from the
// stored session, sends it, then takes the saved input off the island. The early exits are silent
// except for attachments and a missing project, which set a notice.
QCoro::Task<> Composer::saveDraft() {
    const std::string text = prompt();
    if (voicePart_.dictation() != Dictation::idle || draftPart_.sending() || draftPart_.saving()) co_return;
    if (std::any_of(draftPart_.rows().begin(), draftPart_.rows().end(),
                    [](const Row& row) { return row.pending; }))
        co_return;
    if (QString::fromStdString(text).trimmed().isEmpty()) co_return;
    if (!targetsPart_.target()) co_return;
    if (!draftPart_.attachments().empty()) {
        setNotice("Drafts hold text only. Remove the images to save one.");
        co_return;
    }
    // From here on each exit has to drop this flag again: while it is up, the check at the top
    // turns a second save away.
    draftPart_.putSaving(true);
    request::CreateDraft draft;
    draft.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
    draft.prompt = text;
    draft.created = stamp(clock_.now());
    if (targetsPart_.target()->isNew()) {
        if (!picksPart_.checkout()) {
            setNotice("Pick a project first.");
            draftPart_.putSaving(false);
            co_return;
        }
        // Effort picks are kept per model id. A model without one passes nullopt, and usableEffort
        // settles what the draft gets.
        std::optional<std::string> effort;
        if (const auto current = picksPart_.model()) {
            const auto pick = picksPart_.effortPicks().find(current->id);
            effort = Picks::usableEffort(*current, pick == picksPart_.effortPicks().end()
                                                       ? std::nullopt
                                                       : std::optional(pick->second));
        }
        draft.projectPath =
            linksPart_.qualified(picksPart_.checkout()->project.path, picksPart_.checkout()->server, server_);
        draft.harness = picksPart_.harness();
        draft.model = picksPart_.modelId();
        draft.effort = effort;
        draft.permissionMode = Picks::stanceFor(picksPart_.harness(), picksPart_.stance());
        draft.fast = false;
        draft.useWorktree = picksPart_.worktree();
    } else {
        // The store may no longer list the targeted session. The save then ends without a notice
        // and the input stays.
        const auto found = store_.items().find(*targetsPart_.target()->session);
        if (found == store_.items().end()) {
            draftPart_.putSaving(false);
            co_return;
        }
        const SessionItem& item = found->second;
        draft.projectPath =
            linksPart_.qualified(item.projectPath, targetsPart_.target()->session->server, server_);
        draft.harness = item.harness;
        draft.model = item.model;
        if (item.effort) draft.effort = *item.effort;
        draft.permissionMode = item.permissionMode;
        draft.fast = item.fast.value_or(false);
        // A session whose worktree was removed still counts as a worktree session.
        draft.useWorktree = item.worktreeName.has_value() || item.worktreeRemoved.value_or(false);
    }
    // Taken before the call suspends, as rows and typing can change while it is out.
    std::set<QUuid> saved;
    for (const auto& row : draftPart_.rows()) saved.insert(row.id);
    const std::string savedTyping = typingPart_.typing();

    try {
        co_await call(server_, std::move(draft));
    } catch (const std::exception& error) {
        setNotice(error.what());
        draftPart_.putSaving(false);
        co_return;
    }
    // Only what was saved leaves: rows and text added while the save was out stay.
    auto rows = draftPart_.rows();
    // With rows A and B saved and C added during the call, only C remains.
    std::erase_if(rows, [&](const Row& row) { return saved.contains(row.id); });
    setRows(std::move(rows));
    setNotice(std::nullopt);
    // All or nothing: if "ab" was saved and the field now reads "abc", the whole "abc" stays.
    if (typingPart_.typing() == savedTyping) setTyping({});
    flash("Saved as draft");
    draftPart_.putSaving(false);
}

}  // namespace island
