// Finding the desktop app's entry and reading its Exec line without a shell.
#include "island/platform/desktop_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

namespace island {
namespace {

// Builds a minimal application entry. `more` lands before Exec but in the same group, so a line
// such as Hidden=true applies to the entry itself.
QByteArray entry(const QByteArray& exec, const QByteArray& more = "") {
    return "[Desktop Entry]\nType=Application\nName=Vorn\n" + more + "Exec=" + exec + "\n";
}

// The quoted --x case passes through both escape layers. The entry format leaves \" and \$ alone
// and halves \\, then the quoting step turns \" into " and \$ into $. The single backslash that is
// left stands before a blank, so it is kept.
TEST(DesktopEntry, ExecLinesBecomeArgumentsWithoutAShell) {
    struct Case {
        QByteArray text;
        std::optional<QStringList> command;
    };
    const std::vector<Case> cases{
        {entry("/opt/vorn/vorn %U"), QStringList{"/opt/vorn/vorn"}},
        {entry("vorn --new-window %f %F %i %c %k"), QStringList{"vorn", "--new-window"}},
        {entry("\"/opt/my apps/vorn\" --x=\"a \\\"b\\\" \\$HOME \\\\ c\""),
         QStringList{"/opt/my apps/vorn", "--x=a \"b\" $HOME \\ c"}},
        {entry("vorn 100%% --file=%u"), QStringList{"vorn", "100%", "--file="}},
        {entry("vorn\\sa  b"), QStringList{"vorn", "a", "b"}},  // \s is a blank of the entry format
        {entry("vorn ; rm -rf / && echo $HOME"),
         QStringList{"vorn", ";", "rm", "-rf", "/", "&&", "echo", "$HOME"}},
        {entry("\"unterminated"), std::nullopt},
        {entry("vorn %"), std::nullopt},
        {entry("%U"), std::nullopt},
        {entry("vorn", "Hidden=true\n"), std::nullopt},
        {"[Desktop Entry]\nType=Link\nExec=vorn\n", std::nullopt},
        {"[Desktop Action New]\nExec=other\n[Desktop Entry]\nExec=vorn\n", QStringList{"vorn"}},
        {"[Desktop Entry]\nExec=vorn\n[Desktop Action New]\nExec=other\n", QStringList{"vorn"}},
        {"[Desktop Entry]\nName=Vorn\n", std::nullopt},
    };
    // All cases share this line, so the entry text is printed to tell which one failed.
    for (const auto& c : cases) EXPECT_EQ(desktopCommand(c.text), c.command) << c.text.toStdString();
}

// The folders are filled from the least to the most important. The system entry is usable too, so
// getting the local path shows that the order decides, while the hidden entry and the folder that
// was not created are passed over.
TEST(DesktopEntry, TheFirstFolderWithAUsableEntryWins) {
    QTemporaryDir root;
    const QStringList folders{root.filePath("home"), root.filePath("missing"), root.filePath("local"),
                              root.filePath("system")};
    const auto write = [&](const QString& folder, const QByteArray& text) {
        QDir().mkpath(folder);
        QFile file(folder + "/com.tessik.vorn.desktop");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    EXPECT_EQ(findDesktopCommand(folders, "com.tessik.vorn.desktop"), std::nullopt);
    write(folders[3], entry("/usr/bin/vorn"));
    write(folders[2], entry("/usr/local/bin/vorn"));
    write(folders[0], entry("/home/me/vorn", "Hidden=true\n"));  // the user removed it: the next one counts
    EXPECT_EQ(findDesktopCommand(folders, "com.tessik.vorn.desktop"), QStringList{"/usr/local/bin/vorn"});
}

// The empty part in "/a::/b" must give no folder. With both variables unset the standard folders
// apply.
TEST(DesktopEntry, FoldersFollowTheXdgVariables) {
    qputenv("XDG_DATA_HOME", "/h");
    qputenv("XDG_DATA_DIRS", "/a::/b");
    EXPECT_EQ(applicationFolders(), (QStringList{"/h/applications", "/a/applications", "/b/applications"}));
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(applicationFolders(),
              (QStringList{QDir::homePath() + "/.local/share/applications", "/usr/local/share/applications",
                           "/usr/share/applications"}));
}

// Runs the real launcher on an entry whose program leaves a file behind, since start() gives back
// nothing to wait on.
TEST(DesktopEntry, TheLauncherRunsTheEntryDetached) {
    QTemporaryDir root;
    QDir().mkpath(root.filePath("applications"));
    const QString marker = root.filePath("started");
    QFile file(root.filePath("applications/com.tessik.vorn.desktop"));
    // This check comes before the environment is changed, so stopping here leaves the variables
    // alone.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The quotes keep the path one argument even if it holds a blank, and %U is dropped, so touch
    // gets just the marker.
    file.write(entry("/usr/bin/touch \"" + marker.toUtf8() + "\" %U"));
    // Closing writes out the buffered text before the worker reads the file.
    file.close();
    qputenv("XDG_DATA_HOME", root.path().toUtf8());
    // A folder that does not exist keeps the machine's own entries out of the search.
    qputenv("XDG_DATA_DIRS", root.filePath("none").toUtf8());
    DesktopEntryLauncher().start();
    // The launcher was a temporary and is already gone; the task runs on its own copy of the
    // folders. Once the pool is idle, the lookup and the request to start are over.
    QThreadPool::globalInstance()->waitForDone();
    // The program runs on its own; give it a few seconds to leave its mark.
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(marker) && waited.elapsed() < 5000) QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(marker));
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_DIRS");
}

}  // namespace
}  // namespace island
