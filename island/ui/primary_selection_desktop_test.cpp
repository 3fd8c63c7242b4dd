// The primary selection on a real X11 desktop: scripts/test runs this inside a private Xvfb. Another client
// (xclip) offers the text a middle click pastes into a field and reads what a selection in the field
// offered, so the platform's selection is proven as other applications meet it.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>

#include "island/testing/desktop_island.h"
#include "island/testing/pump.h"
#include "island/ui/host.h"
#include "island/ui/node.h"
#include "island/ui/text_field.h"

namespace island::ui {
namespace {

// xclip run to its end, the event loop turning meanwhile (this process may be the one it asks).
QString xclip(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start("xclip", arguments);
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(pumpUntil([&] { return process.state() == QProcess::NotRunning; })) << "xclip did not finish";
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct FieldWindow {
    ManualClock clock;
    QString text = "hello world";
    std::optional<int> focus = 0;
    Host host;

    FieldWindow()
        : host(
              [this] {
                  auto bound = Binding<QString>([this] { return text; }, [this](QString now) { text = now; });
                  auto focused = Binding<std::optional<int>>([this] { return focus; },
                                                             [this](std::optional<int> now) { focus = now; });
                  return TextField(bound, {.focused = focusBinding(focused, 0)})
                      .frame(
                          {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading});
              },
              clock) {
        host.resize(300, 40);
        host.rebuild();
    }
    void send(QEvent& event) { QCoreApplication::sendEvent(&host, &event); }
};

TEST(PrimarySelection, TheDesktopHasOne) {
    EXPECT_TRUE(PrimarySelection::defaultValue().has_value());
}

TEST(PrimarySelection, AMiddleClickPastesWhatAnotherApplicationSelected) {
    xclip({"-in", "-selection", "primary"}, "pasted ");
    FieldWindow window;
    QPointF start(1, 5);
    QMouseEvent press(QEvent::MouseButtonPress, start, window.host.mapToGlobal(start), Qt::MiddleButton,
                      Qt::MiddleButton, Qt::NoModifier);
    window.send(press);
    EXPECT_EQ(window.text, "pasted hello world");
}

TEST(PrimarySelection, AnotherApplicationReadsWhatTheFieldSelected) {
    FieldWindow window;
    window.clock.advance(Host::frameInterval);
    QKeyEvent selectWord(QEvent::KeyPress, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    window.send(selectWord);
    EXPECT_EQ(xclip({"-out", "-selection", "primary"}), "world");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString()) << "the clipboard is left alone";
}

}  // namespace
}  // namespace island::ui

int main(int argc, char** argv) {
    return island::desktopTestMain(argc, argv, "primary selection desktop tests");
}
