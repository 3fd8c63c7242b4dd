#include "island/shell/hand_off.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <cstdint>

#include "island/platform/folders.h"
#include "island/platform/small_file.h"

namespace island {

HandOffFolder::HandOffFolder(QString root) : root_(std::move(root)) {}

QString HandOffFolder::defaultRoot() {
    return cacheFolder() + "/com.tessik.vorn.island";
}

void HandOffFolder::prepare(qint64 pid) const {
    QDir().mkpath(doneDir());
    replaceFile(eventsMarker(), QByteArray::number(pid));
}

void HandOffFolder::release(qint64 pid) const {
    auto marker = readSmallFile(eventsMarker(), 32, Links::refuse);
    if (marker && !marker->cut && marker->bytes == QByteArray::number(pid)) QFile::remove(eventsMarker());
}

namespace {

// The file's first bytes; nothing when it cannot be read or is no regular file (a link, a folder, a FIFO).
std::optional<SmallFile> readPlainFile(const QString& path, qint64 limit) {
    return readSmallFile(path, limit, Links::refuse);
}

// The note's text, cut after `limit` bytes at the end of a whole character.
QString noteText(const SmallFile& file) {
    QByteArray bytes = file.bytes;
    if (file.cut) {
        // Drop a character the limit split in two.
        qsizetype lead = bytes.size() - 1;
        while (lead > 0 && (std::uint8_t(bytes[lead]) & 0xC0) == 0x80) --lead;
        const auto first = std::uint8_t(bytes[lead]);
        const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        if (bytes.size() - lead < length) bytes.truncate(lead);
    }
    return QString::fromUtf8(bytes);
}

std::optional<std::vector<WaitingTask>> takeWaiting(const QString& waitingDir, const QString& key) {
    QString taken = waitingDir + "/" + key + "." +
                    QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ".taken";
    // Renamed before reading, so the desktop app can write a new file meanwhile without a lock.
    if (!QFile::rename(waitingDir + "/" + key + ".json", taken)) return std::nullopt;
    auto file = readPlainFile(taken, HandOffFolder::recordLimit);
    QFile::remove(taken);
    if (!file || file->cut) return std::nullopt;
    try {
        auto rows = decode<std::vector<WaitingTask>>(file->bytes);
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
        auto file = readPlainFile(entry.filePath(), noteLimit);
        QFile::remove(entry.filePath());
        QString name = entry.fileName();
        FinishedSession session;
        session.key = name.left(name.indexOf(QLatin1Char('.')));
        QString note = file ? noteText(*file) : QString();
        if (!note.isEmpty()) {
            session.note = note;
            session.rows = takeWaiting(waitingDir(), session.key);
        }
        finished.push_back(std::move(session));
    }
    return finished;
}

}  // namespace island
