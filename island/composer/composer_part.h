#pragma once

#include <QObject>
#include <utility>

namespace island {

// One part of the Composer's state: it holds some of the observed fields with the operations that write
// them, and says when one of them changed, so a view reads and listens to only the parts it shows.
//
// A part offers two kinds of operation. Its actions (`setMode`, `pick`, `respond`, ...) are what views and
// the shell do; an action that reaches into other parts goes through the part's `Actions`, given at
// construction and implemented by the Composer, which runs it as a short sequence of the parts'
// operations. A part never names the Composer: the arrows run from the Composer to its parts. Its writes (`put...` and the other operations documented as the
// Composer's) change this part's own fields and nothing beyond them: the Composer runs them as steps of its
// operations, and a view calling one would skip what the Composer does around it.
//
// Every write follows one rule, kept here: a write that leaves a field as it was notifies nobody, a write
// that changes it emits the part's `changed` (which the Composer repeats as its own).
class ComposerPart : public QObject {
    Q_OBJECT
  public:
    ~ComposerPart() override;

  signals:
    void changed();

  protected:
    ComposerPart() = default;

    // Stores a value; notifies only when it differs. Answers whether it did.
    template <typename T>
    bool assign(T& slot, T value) {
        if (slot == value) return false;
        slot = std::move(value);
        emit changed();
        return true;
    }
    // Changes a field in place; `change` answers whether anything changed, and only then is it announced.
    template <typename T, typename F>
    bool edit(T& slot, F&& change) {
        if (!change(slot)) return false;
        emit changed();
        return true;
    }
    template <typename T>
    void bump(T& counter) {
        ++counter;
        emit changed();
    }
    // For the few fields that announce every write (the lost cut, the refused extension).
    void notify() { emit changed(); }
};

}  // namespace island
