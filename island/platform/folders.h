#pragma once

#include <QString>

namespace island {

// The XDG config folder ($XDG_CONFIG_HOME, else ~/.config): where the island keeps its settings.
QString configFolder();

// The XDG cache folder ($XDG_CACHE_HOME, else ~/.cache): the island's stand-in for the user's Caches
// folder. The store's cache root and the desktop app's hand-off files live below it.
QString cacheFolder();

}  // namespace island
