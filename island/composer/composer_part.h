#pragma once

#include <QObject>

namespace island {

class Composer;

// One part of the Composer's state: it holds some of the observed fields and says when one of them changed,
// so a view reads and listens to only the parts it shows. The Composer runs the operations that write them;
// the actions a part offers go to its Composer.
//
// Every write follows the Composer's rule: a write that leaves a field as it was notifies nobody, a write
// that changes it emits the part's `changed` (and the Composer's).
class ComposerPart : public QObject {
    Q_OBJECT
  public:
    ~ComposerPart() override;

  signals:
    void changed();

  protected:
    explicit ComposerPart(Composer& composer) : composer_(composer) {}

    Composer& composer_;

  private:
    friend class Composer;
    void notify() { emit changed(); }
};

}  // namespace island
