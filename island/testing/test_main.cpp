// Shared main of every island test program: a QApplication so that tests of views, fonts and sockets all
// have their event loop, with the offscreen platform unless a display is asked for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QNetworkAccessManager>

#include "island/support/leak_check.h"
#include "island/support/modules.h"

int main(int argc, char** argv) {
    island::keepQtBusThreadOutOfLeakCheck();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    island::setModuleFolder(QStringLiteral(VORN_ISLAND_MODULE_FOLDER));
    const int result = RUN_ALL_TESTS();
    // A network access manager that goes with the application leaves its cached connections behind (they
    // live on its own thread, which it stops first), and LeakSanitizer would blame whichever test ran last
    // over HTTP. Cleared first, they go while that thread still runs.
    for (auto* network : app.findChildren<QNetworkAccessManager*>()) network->clearConnectionCache();
    return result;
}
