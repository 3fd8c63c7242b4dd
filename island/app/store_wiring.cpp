/*
 * Builds the island's Store for the server on this computer and logs how its link is doing.
 * makeStore gives the Store a function that reads the current address and token, so neither is
 * fixed when the Store is made. sayWhenConnected listens to the Store until the given server first
 * shows as connected.
 */
#include "island/app/store_wiring.h"

#include <QUuid>

#include "island/app/app_log.h"
#include "island/platform/local_server.h"

namespace island::app {

namespace {

// The local server's address and token as its link reads them before every connect.
std::optional<Connection::Address> readLocalServer() {
    auto found = localServer();
    if (!found) return std::nullopt;
    return Connection::Address{found->url.toStdString(), found->token.toStdString()};
}

}  // namespace

Server localServerEntry() {
    return Server{QUuid::createUuid(), "This computer", "", true, std::nullopt};
}

std::unique_ptr<Store> makeStore(PlatformServices& platform, const Server& local) {
    return std::make_unique<Store>(
        local, readLocalServer,
        Store::Services{platform.clock, platform.keychain, platform.defaults, platform.reachability});
}

void sayWhenConnected(Store& store, QUuid local) {
    // The lambda needs a handle that connect() returns only after taking the lambda, so both share
    // it through this pointer.
    auto saying = std::make_shared<QMetaObject::Connection>();
    *saying = QObject::connect(&store, &Store::changed, [&store, local, saying] {
        auto state = store.serverState().find(local);
        if (state == store.serverState().end() || state->second.kind != Connection::State::Kind::connected) {
            return;
        }
        QObject::disconnect(*saying);
        // Read afresh, and nothing may be found by now, so the line can also go out without an
        // address.
        if (auto found = localServer()) {
            qCInfo(islandLog, "connected to the desktop app's server at %s", qPrintable(found->url));
        } else {
            qCInfo(islandLog, "connected to the desktop app's server");
        }
    });
}

void sayWaiting() {
    qCInfo(islandLog, "waiting for the desktop app's server (serve-port in %s)", qPrintable(vornHome()));
}

}  // namespace island::app
