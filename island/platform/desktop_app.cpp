/*
 * Turns a desktop entry into a program with arguments and starts it without a shell. The launcher
 * lists the folders, then a pool thread reads the candidate files until one gives a command.
 * Within an entry the order matters: value escapes are undone first, the result is split into
 * words by its quotes, and field codes are dropped last, word by word. An open quote or a stray %
 * gives no command, and the search moves on to the next folder.
 */
#include "island/platform/desktop_app.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThreadPool>

namespace island {

namespace {

// The value-level escapes of the entry format: \s, \n, \t, \r and \\.
QString unescaped(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        // Taking both characters at once keeps an escaped backslash from starting another escape:
        // \\s becomes a backslash and an s, not a backslash and a blank.
        const QChar next = value[++i];
        if (next == 's')
            out += ' ';
        else if (next == 'n')
            out += '\n';
        else if (next == 't')
            out += '\t';
        else if (next == 'r')
            out += '\r';
        else if (next == '\\')
            out += '\\';
        else
            out += QStringLiteral("\\") + next;  // not a value escape: left for the Exec quoting
    }
    return out;
}

// Drops the field codes of one argument; "%%" is a literal "%". An argument that was only field codes goes.
std::optional<QString> withoutFieldCodes(const QString& word, bool& dropped) {
    QString out;
    dropped = false;
    bool hadCode = false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            out += word[i];
            continue;
        }
        if (i + 1 == word.size()) return std::nullopt;  // a lone % at the end is malformed
        if (word[++i] == '%') {
            out += '%';
        } else {
            hadCode = true;
        }
    }
    // Only a word emptied by its codes goes: "%U" is dropped, "--file=%u" stays as "--file=", and
    // a quoted empty argument stays because it held no code.
    dropped = hadCode && out.isEmpty();
    return out;
}

// Splits an Exec value into words: blanks separate, double quotes group, and inside quotes a backslash
// escapes ", `, $ and \. Nothing for an unterminated quote.
std::optional<QStringList> execWords(const QString& exec) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == '"') {
                // The closing quote does not end the word, so --x="a b" is one argument.
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() && QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                word += exec[++i];
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = true;
            // Set at the quote itself and not at the first character after it, so that "" gives an
            // empty argument.
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) return std::nullopt;
    if (inWord) words << word;
    return words;
}

}  // namespace

QStringList applicationFolders() {
    QStringList folders;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty()) home = QDir::homePath() + "/.local/share";
    folders << home + "/applications";
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = "/usr/local/share:/usr/share";
    // An empty part would turn into "/applications" at the root, so "/a::/b" gives just two
    // folders.
    for (const QString& dir : dirs.split(':', Qt::SkipEmptyParts)) folders << dir + "/applications";
    return folders;
}

std::optional<QStringList> desktopCommand(const QByteArray& entry) {
    bool inEntry = false;
    std::optional<QString> exec;
    QString type;
    bool hidden = false;
    for (const QByteArray& raw : entry.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            // Each group header turns reading on or off, so the Exec of an action group cannot
            // replace the one of the entry itself.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        // Only the first = splits the line, so a value such as "vorn --x=1" keeps its own.
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == "Exec")
            exec = unescaped(value);
        else if (key == "Type")
            type = value;
        else if (key == "Hidden")
            hidden = value == "true";
    }
    // A missing Type is accepted; only a different one rules the entry out.
    if (!exec || hidden || (!type.isEmpty() && type != "Application")) return std::nullopt;
    const auto words = execWords(*exec);
    if (!words) return std::nullopt;
    QStringList command;
    for (const QString& word : *words) {
        bool dropped = false;
        const auto kept = withoutFieldCodes(word, dropped);
        if (!kept) return std::nullopt;
        if (!dropped) command << *kept;
    }
    // An Exec of "%U" alone leaves no words, and one that begins with "" names no program. A
    // caller may therefore take the first word without checking.
    if (command.isEmpty() || command.front().isEmpty()) return std::nullopt;
    return command;
}

std::optional<QStringList> findDesktopCommand(const QStringList& folders, const QString& name) {
    for (const QString& folder : folders) {
        QFile file(folder + "/" + name);
        if (!file.open(QIODevice::ReadOnly)) continue;
        if (auto command = desktopCommand(file.readAll())) return command;
    }
    return std::nullopt;
}

void DesktopEntryLauncher::start() {
    // The environment is read on the calling thread and the list is captured by value, so the task
    // does not need the launcher to exist any longer.
    const QStringList folders = applicationFolders();
    QThreadPool::globalInstance()->start([folders] {
        const auto command = findDesktopCommand(folders, entryName);
        if (!command) return;
        QStringList arguments = *command;
        const QString program = arguments.takeFirst();
        // The arguments go over as a list, so characters such as ; or $ have no special meaning.
        // The result is ignored, so a failed start is not reported.
        QProcess::startDetached(program, arguments);
    });
}

}  // namespace island
