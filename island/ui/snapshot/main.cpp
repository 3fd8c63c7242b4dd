// island-snapshot: draws the view layer's sample views to PNG files for review (run it bare for its usage).

#include "island/ui/snapshot/program.h"

int main(int argc, char** argv) {
    using namespace island::ui::snapshot;
    return runSnapshotProgram(argc, argv, {"island-snapshot", samples(), animationSamples()});
}
