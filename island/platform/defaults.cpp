/*
 * Keeps settings as one JSON object in memory and reads them back by type. The typed getters go
 * through value(), while the setters for bytes and dictionaries turn their input into JSON and go
 * through setValue(). Edits made here end in written(), where a subclass can save them. A copy
 * from outside comes in through replaceAll(), which announces the differing keys and does not call
 * written(), so it is not saved back.
 */
#include "island/platform/defaults.h"

#include <QJsonArray>

namespace island {

std::optional<QJsonValue> Defaults::value(const QString& key) const {
    auto found = values_.constFind(key);
    if (found == values_.constEnd()) return std::nullopt;
    return *found;
}

void Defaults::setValue(const QString& key, const QJsonValue& value) {
    // An unchanged value is not written again: the file is shared, and each save is a chance to lose a
    // change another program made at that moment.
    auto found = values_.constFind(key);
    if (found != values_.constEnd() && *found == value) return;
    values_.insert(key, value);
    written(key);
}

void Defaults::remove(const QString& key) {
    if (!values_.contains(key)) return;
    values_.remove(key);
    written(key);
}

std::optional<QString> Defaults::string(const QString& key) const {
    auto stored = value(key);
    if (!stored || !stored->isString()) return std::nullopt;
    return stored->toString();
}

std::optional<bool> Defaults::boolean(const QString& key) const {
    auto stored = value(key);
    if (!stored || !stored->isBool()) return std::nullopt;
    return stored->toBool();
}

std::optional<double> Defaults::number(const QString& key) const {
    auto stored = value(key);
    if (!stored || !stored->isDouble()) return std::nullopt;
    return stored->toDouble();
}

std::optional<QByteArray> Defaults::data(const QString& key) const {
    auto text = string(key);
    if (!text) return std::nullopt;
    // Without the abort option Qt skips characters outside the base64 alphabet and returns bytes
    // that were not stored. Empty text decodes to an empty array, which is not the same answer as
    // a missing key.
    auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

std::map<QString, QString> Defaults::stringMap(const QString& key) const {
    std::map<QString, QString> result;
    auto stored = value(key);
    if (!stored || !stored->isObject()) return result;
    const auto object = stored->toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it->isString()) result.emplace(it.key(), it->toString());
    }
    return result;
}

void Defaults::setData(const QString& key, const QByteArray& value) {
    setValue(key, QString::fromLatin1(value.toBase64()));
}

void Defaults::setStringMap(const QString& key, const std::map<QString, QString>& value) {
    QJsonObject object;
    for (const auto& [name, text] : value) object.insert(name, text);
    setValue(key, object);
}

void Defaults::saved(const QString& error) {
    saveError_ = error;
    // A success only clears the text; a failure emits even when the reason is the same as last
    // time.
    if (!error.isEmpty()) emit saveFailed(error);
}

void Defaults::replaceAll(const QJsonObject& values) {
    if (values == values_) return;
    QStringList keys;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // An absent key reads as undefined, which differs from a stored null, so a key added with
        // null is still listed.
        if (values_.value(it.key()) != it.value()) keys << it.key();
    }
    for (auto it = values_.begin(); it != values_.end(); ++it) {
        if (!values.contains(it.key())) keys << it.key();
    }
    // The new values go in before the signal, so a slot that reads one of the listed keys gets its
    // new state.
    values_ = values;
    emit changed(keys);
}

}  // namespace island
