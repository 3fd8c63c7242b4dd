#pragma once

#include <QDir>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <optional>

#include "island/testing/stand_in.h"

// What the island's desktop tests share: the real vorn-island started against the stand-in server in
// private folders, on the private desktop that scripts/desktop makes, with the desktop's own tools
// (xdotool, xwininfo) to press keys and find windows.
namespace island {

// Runs a desktop tool to its end and answers what it wrote.
QString runTool(const QString& program, const QStringList& arguments);

// Waits on what other programs do, which the event loop hears nothing of: it looks again every `every`
// until the condition holds. The cap only bounds a broken test.
bool pollUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds cap = std::chrono::seconds(10),
               std::chrono::milliseconds every = std::chrono::milliseconds(20));

// Lets the event loop run for `time`, for what may or may not follow (a second call that must not come).
void linger(std::chrono::milliseconds time);

// Where a window is on the screen, and its size, as the X server has it.
QRect windowGeometry(const QString& window);

// The island's windows that are mapped now.
QStringList visibleIslandWindows();

// A scene file as JSON; empty when it cannot be read.
QJsonObject readScene(const QString& path);

class DesktopIsland {
  public:
    DesktopIsland();
    ~DesktopIsland();  // ends the island, or kills it when it does not leave
    DesktopIsland(const DesktopIsland&) = delete;
    DesktopIsland& operator=(const DesktopIsland&) = delete;

    // Serves `scene` (relative file names from `base`) and announces it in the private home. Answers an
    // error text, empty on success.
    QString serve(const QJsonObject& scene, const QDir& base);

    // For the island's process, beside the private home and XDG folders.
    void setVariable(const QString& name, const QString& value) { variables_.insert(name, value); }

    // What the island must have done before `launch` answers.
    enum class Ready {
        Listening,   // met the server and listens to the desktop app's signals
        MarksAsked,  // also read the index and asked for its sessions' marks
    };
    // Starts the island; answers an error text, empty once it is ready.
    QString launch(Ready ready = Ready::MarksAsked);

    // Sends the desktop app's signal `name` ("show", "done", ...) over the session bus.
    QString signal(const char* name) const;
    // Shows the island as the desktop app does and waits until its window has the focus.
    QString show() const;

    // Calls the stand-in logged with this command, in order.
    QList<QJsonObject> logged(const QString& command) const;
    // Prints every logged call, for a test that failed.
    void printCalls() const;

    // The island's cache folder (hand-off files, events-pid) and the private XDG configuration folder.
    QString cache() const;
    QString configFolder() const { return xdg_.path() + "/config"; }
    QString cacheHome() const { return xdg_.path() + "/cache"; }
    QString home() const { return home_.path(); }
    StandIn& standIn() { return *standIn_; }
    QProcess& process() { return process_; }
    const QList<QJsonObject>& calls() const { return calls_; }

  private:
    QTemporaryDir home_, xdg_;
    QHash<QString, QString> variables_;
    QList<QJsonObject> calls_;
    std::optional<StandIn> standIn_;
    QProcess process_;
};

// A desktop test program's main: without a display it fails on CI and skips elsewhere.
int desktopTestMain(int argc, char** argv, const char* name);

}  // namespace island
