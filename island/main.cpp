// vorn-island. Until the shell lands it runs headless: an event loop with no window.
#include <QGuiApplication>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName("vorn-island");
    return QGuiApplication::exec();
}
