#pragma once

namespace island {

// Under LeakSanitizer, makes the thread behind Qt's D-Bus connections now, its allocations left out of the
// leak check; elsewhere does nothing. A program calls it first in `main`.
//
// That thread is Qt's own: made on the first use of a bus and ended at exit by a global destructor, which
// waits only until the thread says it finished. The thread drops its own reference to its thread data
// afterwards, through a thread-specific destructor that never runs once QtCore has deleted its key, as it
// does at exit. Now and then, under load, the check at exit then finds that thread data (252 or 444 bytes,
// allocated in QThread's constructor for QDBusConnection's manager) with nothing pointing at it. It is made
// once a process, by Qt, and held by nothing of the program's.
void keepQtBusThreadOutOfLeakCheck();

}  // namespace island
