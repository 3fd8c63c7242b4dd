#pragma once

#include <QFileSystemWatcher>
#include <QThreadPool>

#include "island/platform/defaults.h"

namespace island {

// Settings kept as one JSON object in a file (by default `vorn-island/defaults.json` in the XDG config
// folder), shared with the desktop app. The file is read once when the object is made; afterwards every
// change is saved on a worker thread, one save after the other, each writing only its key into the file as
// it is at that moment, and a change that another program makes to the file is read back on a worker
// thread and applied on the main thread. A file that is missing reads as no settings; one that is damaged
// (not JSON, or not an object) gives every entry that still reads on its own, and is first kept aside as
// `defaults.json.bad` (`.bad-2` and on when that exists), so no save takes what it held with it. A save
// that fails is reported (`saveFailed`), and the temporaries of saves that were cut short are removed when
// the file is first read.
class FileDefaults final : public Defaults {
    Q_OBJECT
  public:
    explicit FileDefaults(QString path = defaultPath(), QObject* parent = nullptr);
    ~FileDefaults() override;

    static QString defaultPath();
    const QString& path() const { return path_; }

    // Blocks until every save started so far has reached the file; for shutdown and tests.
    void flush();

  protected:
    void written(const QString& key) override;

  private:
    void watch();
    void reread();

    QString path_;
    QFileSystemWatcher watcher_;
    QThreadPool saves_;  // one thread: saves land in the order they were made
    int pendingSaves_ = 0;
    int readGeneration_ = 0;
};

}  // namespace island
