// The sounds module: the cues and the keep-awake output with Qt Multimedia and the sound server's client,
// which the island loads when it first needs a sound (see modules.h).
#include "island/platform/qt_sounds.h"
#include "island/support/module_build.h"

extern "C" {

__attribute__((visibility("default"))) extern const char vorn_island_module_build[] = VORN_MODULE_BUILD;

__attribute__((visibility("default"))) island::Sounds* vorn_island_make_sounds() {
    return new island::QtSounds;
}
}
