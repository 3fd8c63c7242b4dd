// island-view-snapshot: draws the island's sample views to PNG files for review (run it bare for its usage);
// `--redraw <folder>` draws the reference images the tests compare against.

#include "island/support/modules.h"
#include "island/ui/snapshot/program.h"
#include "island/views/snapshot/view_samples.h"

int main(int argc, char** argv) {
    // A tool of the build: the bots' faces come from the build's faces module, as in the tests.
    island::setModuleFolder(QStringLiteral(VORN_ISLAND_MODULE_FOLDER));
    return island::ui::snapshot::runSnapshotProgram(
        argc, argv, {"island-view-snapshot", island::views::snapshot::viewSamples()});
}
