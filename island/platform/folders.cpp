/*
 * Asks QStandardPaths for the generic per-user locations, which carry no organisation or
 * application name of their own.
 */
#include "island/platform/folders.h"

#include <QStandardPaths>

namespace island {

QString configFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString cacheFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

}  // namespace island
