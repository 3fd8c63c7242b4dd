#pragma once

#include <QObject>

namespace island {

// The observed fields of the Store, for observers that care which one changed.
enum class StoreField {
    servers,
    serverState,
    items,
    transcripts,
    asks,
    queued,
    sends,
    boatAlerts,
    projects,
    marks,
    unsent,
    switches,
    cloneProgress,
    draftsRevision,
    routinesRevision,
    lastError,
    online,
    loadErrors,
    transcriptErrors,
    serverRead,
    olderErrors,
    tasks,
    serving,
    stallCards,
    bots,
    listed,
    botsRead,
    awaitingShares,
    lost,
    covered,
    previews,
    olderLoading,
};

// One part of the Store's picture: it holds some of the observed fields and says when one of them changed.
// A view reads the parts it shows and listens to them alone; only the Store writes them.
class StorePart : public QObject {
    Q_OBJECT
  public:
    ~StorePart() override;

  signals:
    void changed(StoreField field);
};

}  // namespace island
