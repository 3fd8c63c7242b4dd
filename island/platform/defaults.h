#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace island {

// The island's settings: typed values under string keys, the Linux stand-in for the user defaults that the
// desktop app and the island share. Reads and writes are in memory and never touch the disk on the caller's
// thread; a file-backed subclass saves and re-reads in the background.
//
// Typed getters answer nothing when the key is missing or holds a value of another type, so a setting
// written by hand with the wrong type reads as unset rather than as a wrong value. Writing the value a key
// already holds changes nothing and saves nothing.
class Defaults : public QObject {
    Q_OBJECT
  public:
    explicit Defaults(QObject* parent = nullptr) : QObject(parent) {}

    std::optional<QJsonValue> value(const QString& key) const;
    void setValue(const QString& key, const QJsonValue& value);
    void remove(const QString& key);

    std::optional<QString> string(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    // Binary data, kept as base64 text so the file stays plain JSON.
    std::optional<QByteArray> data(const QString& key) const;
    // A dictionary of text to text (such as the remembered model of each harness); entries whose value is
    // not text are left out, and a missing key gives an empty dictionary.
    std::map<QString, QString> stringMap(const QString& key) const;

    void setString(const QString& key, const QString& value) { setValue(key, value); }
    void setBoolean(const QString& key, bool value) { setValue(key, value); }
    void setNumber(const QString& key, double value) { setValue(key, value); }
    void setData(const QString& key, const QByteArray& value);
    void setStringMap(const QString& key, const std::map<QString, QString>& value);

    QJsonObject all() const { return values_; }

    // Why the last save did not reach the disk, for the caller to show; empty once a save succeeds.
    const QString& saveError() const { return saveError_; }

  signals:
    // The values were replaced by a copy read from outside (another program wrote the settings); `keys`
    // are those whose value differs (added, changed or removed).
    void changed(const QStringList& keys);
    // A save failed; `saveError()` holds the same text until a later save succeeds.
    void saveFailed(const QString& reason);

  protected:
    // Replaces every value, as when the backing file changed; emits `changed` when anything differs.
    void replaceAll(const QJsonObject& values);
    // Called after every write made through this object that changed the key's value (or removed it).
    virtual void written(const QString& /*key*/) {}
    // Records how the last save went: an empty text for success.
    void saved(const QString& error);

  private:
    QJsonObject values_;
    QString saveError_;
};

// Keys of the island's settings, spelled as the desktop app spells them.
namespace keys {
inline constexpr auto sharedIdentities = "sharedIdentities";
inline constexpr auto placement = "island.placement";
inline constexpr auto mode = "island.mode";
inline constexpr auto transcript = "island.transcript";
inline constexpr auto pinches = "island.pinches";
inline constexpr auto drawHints = "island.drawHints";
inline constexpr auto lastSession = "island.lastSession";
inline constexpr auto harness = "island.harness";
inline constexpr auto stance = "island.stance";
inline constexpr auto worktreeByProject = "island.worktreeByProject";
inline constexpr auto key = "island.key";
inline constexpr auto tap = "island.tap";
inline constexpr auto captureKey = "island.captureKey";
inline constexpr auto captureTaken = "island.captureTaken";
inline constexpr auto newModels = "new.models";
inline constexpr auto newEfforts = "new.efforts";
}  // namespace keys

// Settings held in memory only: the fake for tests, which can also play another program writing them.
class MemoryDefaults final : public Defaults {
  public:
    using Defaults::Defaults;
    void replaceFromOutside(const QJsonObject& values) { replaceAll(values); }
};

}  // namespace island
