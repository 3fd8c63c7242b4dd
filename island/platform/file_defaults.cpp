#include "island/platform/file_defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>

#include "island/platform/folders.h"

namespace island {

namespace {

std::optional<QJsonObject> readObject(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QJsonObject{};
    QJsonParseError error{};
    auto document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;  // half-written: keep what we hold
    if (!document.isObject()) return QJsonObject{};
    return document.object();
}

void writeObject(const QString& path, const QJsonObject& values) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QJsonDocument(values).toJson(QJsonDocument::Indented));
    file.commit();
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
    if (auto values = readObject(path_)) replaceAll(*values);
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
        writeObject(path, values);
        onMainThread(target, [](FileDefaults& self) { --self.pendingSaves_; });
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
            if (!values || generation != self.readGeneration_ || self.pendingSaves_ > 0) return;
            self.replaceAll(*values);
        });
    });
}

}  // namespace island
