/*
 * Turns settings that may be missing or of another type into plain values, so callers always get
 * something usable and have no error to handle.
 */
#include "island/composer/stored_settings.h"

#include <QJsonObject>
#include <algorithm>
#include <cmath>

#include "island/platform/defaults.h"

namespace island {

std::string storedText(const Defaults& defaults, const char* key) {
    return defaults.string(key).value_or(QString()).toStdString();
}

int storedCount(const Defaults& defaults, const char* key) {
    const auto stored = defaults.number(key);
    if (!stored || !std::isfinite(*stored)) return 0;
    // Clamped while still a double, since converting one beyond int's range is undefined: -3 gives
    // 0, 2.9 gives 2, 5e9 gives 1000000.
    return int(std::clamp(*stored, 0.0, 1'000'000.0));
}

std::map<std::string, bool> storedFlags(const Defaults& defaults, const char* key) {
    const auto stored = defaults.value(key);
    if (!stored || !stored->isObject()) return {};
    std::map<std::string, bool> result;
    const QJsonObject entries = stored->toObject();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        // Entries already gathered go too: {"a": true, "b": 1} gives an empty map.
        if (!entry.value().isBool()) return {};
        result.emplace(entry.key().toStdString(), entry.value().toBool());
    }
    return result;
}

}  // namespace island
