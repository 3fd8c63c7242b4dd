#pragma once

#include <memory>

#include "island/app/platform_services.h"
#include "island/protocol/server.h"
#include "island/store/store.h"

namespace island::app {

// The desktop app's own server, as the island lists it.
Server localServerEntry();

// The one Store, for `local`; its link reads the server's address and token before every connect.
std::unique_ptr<Store> makeStore(PlatformServices& platform, const Server& local);

// Says once, the first time the local link is up, that the island reached the desktop app's server.
void sayWhenConnected(Store& store, QUuid local);

// Says where the island waits for the desktop app's server.
void sayWaiting();

}  // namespace island::app
