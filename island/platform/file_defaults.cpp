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

// The settings in the file: an empty object when there is no file, nothing when it holds no JSON object.
std::optional<QJsonObject> readObject(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QJsonObject{};
    QJsonParseError error{};
    auto document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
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

// A file that holds no settings we can read is kept aside before our first save replaces it.
void keepDamagedAside(const QString& path) {
    const QString aside = path + ".bad";
    QFile::remove(aside);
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
    if (auto values = readObject(path_)) {
        replaceAll(*values);
    } else {
        keepDamagedAside(path_);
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

void FileDefaults::written() {
    ++pendingSaves_;
    saves_.start([target = QPointer(this), path = path_, values = all()] {
        QString error = writeObject(path, values);
        onMainThread(target, [error = std::move(error)](FileDefaults& self) {
            --self.pendingSaves_;
            self.saved(error);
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
