// vorn-drag-files X Y FILE...: a small window at X,Y on the screen whose left press starts a drag of the
// files' URLs, for desktop tests that drop files on the island (xdotool cannot drag from one program to
// another: a drop needs a source that speaks the drag-and-drop protocol). It prints "ready" once the window
// is shown, then, when the drag ends, "copy" if the target said it would take the files or "ignored" if it
// did not, and leaves 3 s later (the target reads the files' addresses after the drop).
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DragSource final : public QWidget {
  public:
    explicit DragSource(QList<QUrl> urls)
        : QWidget(nullptr,
                  Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint),
          urls_(std::move(urls)) {
        setAutoFillBackground(true);
        QPalette shade = palette();
        shade.setColor(QPalette::Window, QColor(0xd0, 0x60, 0x20));
        setPalette(shade);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(urls_);
        drag->setMimeData(data);
        const Qt::DropAction result = drag->exec(Qt::CopyAction);
        std::printf("%s\n", result == Qt::CopyAction ? "copy" : "ignored");
        std::fflush(stdout);
        // The drop is sent before the target reads the files' addresses, which it asks this window for:
        // stay a while to answer.
        QTimer::singleShot(3000, qApp, &QApplication::quit);
    }

  private:
    QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: vorn-drag-files X Y FILE...\n");
        return 2;
    }
    QList<QUrl> urls;
    for (qsizetype i = 3; i < arguments.size(); ++i) {
        urls.push_back(QUrl::fromLocalFile(QFileInfo(arguments[i]).absoluteFilePath()));
    }
    DragSource source(urls);
    source.setGeometry(arguments[1].toInt(), arguments[2].toInt(), 60, 60);
    source.show();
    QTimer::singleShot(200, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return QApplication::exec();
}
