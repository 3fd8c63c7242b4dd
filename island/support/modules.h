#pragma once

#include <QString>

namespace island {

// The island's own modules: shared objects installed with the program (`<name>.so` in `lib/vorn-island`
// beside `bin`) that hold what a run needs late or never, with the libraries they bring (the cues' audio,
// the keychain's Secret Service, the bot faces' script engine), so that none of it is mapped and relocated
// before the first frame. A module is loaded only from the program's own folder, never from a path that the
// environment or any input names, and only when it carries the program's version.

// Where modules are looked for; set once at start (main, from where the running program lies; a test
// program, to the build's folder) before any module is opened.
void setModuleFolder(const QString& folder);

// The module `name` (`<folder>/<name>.so`), opened on its first use and kept for the life of the process;
// nullptr, with one warning, when it is missing, will not load or belongs to another build. Any thread.
void* openModule(const char* name);

// The address of `symbol` in an open module, or nullptr.
void* moduleSymbol(void* module, const char* symbol);

}  // namespace island
