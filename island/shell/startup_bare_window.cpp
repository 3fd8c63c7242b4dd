// The start-up measure's baselines: a bare Qt program that shows one 300 x 30 window and waits, or with
// `--text`, one the panel's size (568 x 680) that draws a line of text, so the font database is read and a
// panel-sized picture is painted as the island's first frame needs.
#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <cstring>

namespace {

class TextWindow final : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawText(QPointF(24, 40), QStringLiteral("What should we build today?"));
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QWidget bare;
    TextWindow withText;
    QWidget& window = text ? static_cast<QWidget&>(withText) : bare;
    window.resize(text ? QSize(568, 680) : QSize(300, 30));
    window.show();
    return QApplication::exec();
}
