#include "island/shell/hand_off.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>

#include "island/platform/folders.h"

namespace island {

HandOffFolder::HandOffFolder(QString root) : root_(std::move(root)) {}

QString HandOffFolder::defaultRoot() {
    return cacheFolder() + "/com.tessik.vorn.island";
}

void HandOffFolder::prepare(qint64 pid) const {
    QDir().mkpath(doneDir());
    QSaveFile marker(eventsMarker());
    if (marker.open(QIODevice::WriteOnly)) {
        marker.write(QByteArray::number(pid));
        marker.commit();
    }
}

namespace {

// The file's bytes; nothing when it cannot be read or is a link or a folder.
std::optional<QByteArray> readPlainFile(const QString& path) {
    QFileInfo info(path);
    if (info.isSymLink() || !info.isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

std::optional<std::vector<WaitingTask>> takeWaiting(const QString& waitingDir, const QString& key) {
    QString taken = waitingDir + "/" + key + "." +
                    QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ".taken";
    // Renamed before reading, so the desktop app can write a new file meanwhile without a lock.
    if (!QFile::rename(waitingDir + "/" + key + ".json", taken)) return std::nullopt;
    auto bytes = readPlainFile(taken);
    QFile::remove(taken);
    if (!bytes) return std::nullopt;
    try {
        auto rows = decode<std::vector<WaitingTask>>(*bytes);
        if (rows.empty()) return std::nullopt;
        return rows;
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

}  // namespace

std::vector<FinishedSession> HandOffFolder::takeFinished() const {
    QDir done(doneDir());
    auto entries = done.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Unsorted);
    auto stamp = [](const QFileInfo& info) {
        QDateTime modified = info.lastModified();
        return modified.isValid() ? modified.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const QFileInfo& a, const QFileInfo& b) { return stamp(a) < stamp(b); });

    std::vector<FinishedSession> finished;
    for (const auto& entry : entries) {
        // A folder is no note and cannot be consumed; leaving it alone keeps it from coming back as a
        // finished session on every pass.
        if (entry.isDir() && !entry.isSymLink()) continue;
        auto bytes = readPlainFile(entry.filePath());
        QFile::remove(entry.filePath());
        QString name = entry.fileName();
        FinishedSession session;
        session.key = name.left(name.indexOf(QLatin1Char('.')));
        QString note = bytes ? QString::fromUtf8(*bytes) : QString();
        if (!note.isEmpty()) {
            session.note = note;
            session.rows = takeWaiting(waitingDir(), session.key);
        }
        finished.push_back(std::move(session));
    }
    return finished;
}

}  // namespace island
