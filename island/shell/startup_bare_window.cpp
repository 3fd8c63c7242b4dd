// The start-up measure's baseline: a bare Qt program that shows one 300 x 30 window and waits.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(300, 30);
    window.show();
    return QApplication::exec();
}
