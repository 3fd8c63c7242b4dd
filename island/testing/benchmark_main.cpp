// Shared main of the island's benchmark programs that draw: a QApplication (fonts, images and painters need
// one), with the offscreen platform unless a display is asked for. Options go to Google Benchmark.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "island/support/modules.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    island::setModuleFolder(QStringLiteral(VORN_ISLAND_MODULE_FOLDER));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
