// vorn-island. Until the shell lands it runs headless: it waits for the desktop app's local server, makes
// the one Store for it and keeps the links up, with no window. It writes no log of its own.
#include <QGuiApplication>
#include <QUuid>
#include <memory>

#include "island/platform/file_defaults.h"
#include "island/platform/keychain.h"
#include "island/platform/local_server.h"
#include "island/platform/reachability.h"
#include "island/store/store.h"

namespace {

// The local server's address and token as its link reads them before every connect.
std::optional<island::Connection::Address> readLocalServer() {
    auto found = island::localServer();
    if (!found) return std::nullopt;
    return island::Connection::Address{found->url.toStdString(), found->token.toStdString()};
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName("vorn-island");

    auto& clock = island::systemClock();
    island::FileDefaults defaults;
    island::SecretServiceKeychain keychain(clock);
    island::NetworkReachability reachability;
    std::unique_ptr<island::Store> store;

    island::LocalServerSearch search(clock, [&] {
        island::Server local{QUuid::createUuid(), "This Mac", "", true, std::nullopt};
        store = std::make_unique<island::Store>(
            local, readLocalServer, island::Store::Services{clock, keychain, defaults, reachability});
    });
    search.start();
    return QGuiApplication::exec();
}
