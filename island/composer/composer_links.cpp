// The desktop app: the servers it links the island to, and showing a session in it.

#include "island/composer/composer.h"
#include "island/composer/composer_calls.h"
#include "island/support/token.h"

namespace island {

namespace {
constexpr int showTries = 16;
}  // namespace

QCoro::Task<> Composer::followApp() {
    const auto state = store_.serverState().find(server_);
    if (state == store_.serverState().end() || state->second.kind != Connection::State::Kind::connected)
        co_return;
    if (!store_.linked(server_)) co_return;
    std::optional<std::vector<LinkRecord>> links;
    try {
        links = co_await call(server_, request::IslandLinks());
    } catch (const std::exception&) {
        co_return;  // the servers followed so far stay
    }
    if (!links) co_return;
    // No suspension between these lookups, so two runs never give one machine two ids.
    std::vector<Store::Followed> followed;
    for (const auto& link : *links) {
        if (!usableToken(link.token)) continue;  // refused: it would break the header it travels in
        followed.push_back({Server{linksPart_.machineId(link.id), link.name, link.url, true, std::nullopt},
                            link.url, link.token});
    }
    store_.follow(followed);
    if (targetsPart_.target() && targetsPart_.target()->isNew()) co_await loadPicks();
}

QCoro::Task<> Composer::showInApp(SessionKey key) {
    // The desktop app shows the session, whichever server it lives on: the call goes to the local server.
    for (int attempt = 1; attempt <= showTries; ++attempt) {
        if (store_.linked(server_)) {
            try {
                request::ShowSession show{key.id};
                co_await call(server_, std::move(show));
                hide();
                co_return;
            } catch (const ComposerGone&) {
                throw;
            } catch (const std::exception&) {
            }
        }
        if (attempt == 1 && launcher_) {
            // Started only when the desktop app is unreachable, not after a refusal it gave itself.
            const auto state = store_.serverState().find(server_);
            const bool up = state != store_.serverState().end() &&
                            state->second.kind == Connection::State::Kind::connected;
            if (!up) launcher_->start();
        }
        co_await pause(std::chrono::seconds(1));
    }
    setNotice("Couldn't open Vorn.");
}

void Composer::openDoneInApp(SessionKey key) {
    setDone({});
    later([this, key = std::move(key)] { return showInApp(key); });
}

}  // namespace island
