#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace island {

// Starts the desktop app, for when the island cannot reach it. Never waits and never fails: an app that
// cannot be found or started is simply not started.
class AppLauncher {
  public:
    virtual ~AppLauncher() = default;
    virtual void start() = 0;
};

// The desktop app's desktop entry, "com.tessik.vorn.desktop", looked up in the XDG data folders and its
// Exec line run directly, without a shell, detached from the island. The lookup and the start run on a
// worker thread.
class DesktopEntryLauncher final : public AppLauncher {
  public:
    static constexpr auto entryName = "com.tessik.vorn.desktop";
    void start() override;
};

// The folders an application entry is looked for in, most important first: $XDG_DATA_HOME (or
// ~/.local/share), then each of $XDG_DATA_DIRS (or /usr/local/share and /usr/share); each with
// "/applications" added.
QStringList applicationFolders();

// The program and arguments of a desktop entry's text: the Exec key of its [Desktop Entry] group, read
// with the entry format's escapes and quoting, field codes such as %u and %F dropped and "%%" kept as "%".
// Nothing for an entry that is hidden, not an application, or whose Exec line is missing or malformed.
std::optional<QStringList> desktopCommand(const QByteArray& entry);

// The first readable entry of that name in `folders` that gives a command.
std::optional<QStringList> findDesktopCommand(const QStringList& folders, const QString& name);

}  // namespace island
