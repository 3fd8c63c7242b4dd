#include "island/platform/file_defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>
#include <algorithm>

#include "island/platform/folders.h"

namespace island {

namespace {

// How a settings file reads: no file is no settings; a file that is not a JSON object is damaged.
struct FileRead {
    enum class State { missing, good, damaged } state;
    QJsonObject values;  // good: every setting; damaged: every entry that still reads
};

// Bounds a top-level member of the object text from `from`: the offset of the ',' or '}' that ends it at
// depth 0, or the end of the text. Strings are skipped whole, so their commas and braces do not count.
qsizetype memberEnd(const QByteArray& text, qsizetype from) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0) return i;
            --depth;
        } else if (c == ',' && depth == 0) {
            return i;
        }
    }
    return text.size();
}

// The members of a damaged object that still read on their own: one bad byte costs its entry, not the file.
QJsonObject salvage(const QByteArray& text) {
    QJsonObject values;
    qsizetype start = text.indexOf('{');
    if (start < 0) return values;
    for (qsizetype at = start + 1; at < text.size();) {
        const qsizetype end = memberEnd(text, at);
        QJsonParseError error{};
        auto member = QJsonDocument::fromJson('{' + text.mid(at, end - at) + '}', &error);
        if (error.error == QJsonParseError::NoError && member.isObject()) {
            const QJsonObject object = member.object();
            for (auto it = object.begin(); it != object.end(); ++it) values.insert(it.key(), it.value());
        }
        at = end + 1;
    }
    return values;
}

FileRead readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {FileRead::State::missing, {}};
    const QByteArray text = file.readAll();
    QJsonParseError error{};
    auto document = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        return {FileRead::State::good, document.object()};
    }
    return {FileRead::State::damaged, salvage(text)};
}

// The settings in the file: an empty object when there is no file, nothing when it holds no JSON object.
std::optional<QJsonObject> readObject(const QString& path) {
    FileRead read = readFile(path);
    if (read.state == FileRead::State::damaged) return std::nullopt;
    return read.values;
}

// Saves through a temporary beside the file, renamed over it at the end; answers why that failed, or an
// empty text.
QString writeObject(const QString& path, const QJsonObject& values) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return QStringLiteral("Could not make the folder %1").arg(folder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(values).toJson(QJsonDocument::Indented)) < 0 || !file.commit()) {
        return QStringLiteral("Could not save the settings to %1: %2").arg(path, file.errorString());
    }
    return {};
}

// A save cut short (the process killed midway) leaves its temporary, named after the file and six more
// characters, behind.
void removeStaleTemporaries(const QString& path) {
    const QFileInfo info(path);
    const QString prefix = info.fileName() + '.';
    const QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList({prefix + "??????"}, QDir::Files | QDir::Hidden)) {
        const QStringView suffix = QStringView(name).mid(prefix.size());
        if (std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c.isLetterOrNumber(); })) {
            QFile::remove(folder.filePath(name));
        }
    }
}

// A file that does not read whole is kept aside before our first save replaces it. An earlier copy is
// never replaced: the second goes to `.bad-2`, and so on.
void keepDamagedAside(const QString& path) {
    QString aside = path + ".bad";
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n) {
        aside = path + ".bad-" + QString::number(n);
    }
    QFile::rename(path, aside);
}

// Runs `action` on the main thread, unless `target` is gone by then.
template <typename F>
void onMainThread(QPointer<FileDefaults> target, F action) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, action = std::move(action)]() mutable {
            if (target) action(*target);
        },
        Qt::QueuedConnection);
}

}  // namespace

FileDefaults::FileDefaults(QString path, QObject* parent) : Defaults(parent), path_(std::move(path)) {
    saves_.setMaxThreadCount(1);
    // Read once, at start-up, before anyone asks for a setting.
    removeStaleTemporaries(path_);
    FileRead read = readFile(path_);
    replaceAll(read.values);
    if (read.state == FileRead::State::damaged) {
        keepDamagedAside(path_);
        // What still read is saved at once, so the file holds what the island goes by.
        if (!read.values.isEmpty()) saved(writeObject(path_, read.values));
    }
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { reread(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { reread(); });
    watch();
}

FileDefaults::~FileDefaults() {
    saves_.waitForDone();
}

QString FileDefaults::defaultPath() {
    return configFolder() + "/vorn-island/defaults.json";
}

void FileDefaults::flush() {
    saves_.waitForDone();
}

void FileDefaults::watch() {
    // The folder is watched too: a save that replaces the file (as ours do) ends the watch on the old file.
    auto folder = QFileInfo(path_).absolutePath();
    QDir().mkpath(folder);
    if (!watcher_.directories().contains(folder)) watcher_.addPath(folder);
    if (QFileInfo::exists(path_) && !watcher_.files().contains(path_)) watcher_.addPath(path_);
}

void FileDefaults::written(const QString& key) {
    ++pendingSaves_;
    // Only the key that changed is saved, into the file as it is when the save runs: another program's
    // changes to other keys since our last read are kept.
    saves_.start([target = QPointer(this), path = path_, key, value = value(key), held = all()] {
        FileRead read = readFile(path);
        // A file another program is halfway through writing is no base; ours is the best guess then.
        QJsonObject values = read.state == FileRead::State::damaged ? held : read.values;
        const QJsonObject before = values;
        if (value) {
            values.insert(key, *value);
        } else {
            values.remove(key);
        }
        QString error;
        if (values != before || read.state != FileRead::State::good) error = writeObject(path, values);
        onMainThread(target, [error = std::move(error), values = std::move(values)](FileDefaults& self) {
            --self.pendingSaves_;
            self.saved(error);
            // With no save behind it, the merged file is the truth; a change read meanwhile shows now.
            if (self.pendingSaves_ == 0) self.replaceAll(values);
        });
    });
}

void FileDefaults::reread() {
    watch();
    // While our own saves are on their way the file is behind the values in memory; the last save wins.
    if (pendingSaves_ > 0) return;
    const int generation = ++readGeneration_;
    QThreadPool::globalInstance()->start([target = QPointer(this), path = path_, generation] {
        auto values = readObject(path);
        onMainThread(target, [values = std::move(values), generation](FileDefaults& self) {
            // A file that does not read is most likely half-written by another program: keep what we hold.
            if (!values || generation != self.readGeneration_ || self.pendingSaves_ > 0) return;
            self.replaceAll(*values);
        });
    });
}

}  // namespace island
