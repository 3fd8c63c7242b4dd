#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>
#include <utility>

namespace island {

class Link;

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

// One part of the Store's picture: it holds some of the observed fields with the operations that write them,
// and says when one of them changed. A view is handed the part as const, reads what it shows and listens to
// it alone; the Store runs the operations.
//
// Every write follows one rule: a write that leaves a field as it was notifies nobody, a write that changes
// it emits `changed`; `transcripts` and `asks` notify on every write. `written` follows every write, changed
// or not.
//
// Operations that call a server suspend; when they resume after the Store is gone they end quietly.
class StorePart : public QObject {
    Q_OBJECT
  public:
    ~StorePart() override;

  signals:
    void changed(StoreField field);
    void written(StoreField field);

  protected:
    // `alive` is the Store's: false once it is being destroyed.
    explicit StorePart(std::shared_ptr<const bool> alive) : alive_(std::move(alive)) {}

    template <typename T>
    void assign(T& slot, T value, StoreField field) {
        const bool differs = !(slot == value);
        if (differs) slot = std::move(value);
        wrote(field, differs);
    }
    // Changes a field in place; `change` answers whether anything changed.
    template <typename T, typename F>
    void edit(T& slot, StoreField field, F&& change) {
        wrote(field, change(slot));
    }

    // One server call (a request of requests.h), its reply read as the request's reply type off the main
    // thread. Throws what the link or the reading throws; when the Store is gone by the time either
    // finishes, ends the calling operation quietly. Defined in store_internal.h.
    template <typename R>
    QCoro::Task<typename R::Reply> call(std::shared_ptr<Link> link, R request) const;
    // Starts a detached task on the main thread that ends quietly when the Store is gone.
    template <typename F>
    void later(F start) const;

    const std::shared_ptr<const bool>& alive() const { return alive_; }

  private:
    void wrote(StoreField field, bool differs);

    std::shared_ptr<const bool> alive_;
};

}  // namespace island
