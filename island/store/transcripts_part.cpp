/*
 * Keeps the transcripts of open sessions current by joining pages read from a server with events
 * that arrive live. A session enters through load, which reads at once or, with the server down,
 * leaves its key for relinked to pick up. First reads, retries and reads after a reconnect all go
 * through reload, while heard adds live events to the open transcript or to a list that waits for
 * the first page. Each read rechecks its link after the await, and reload also checks whether drop
 * evicted the session meanwhile, because any of this state may change while a reply is pending.
 */
#include "island/store/transcripts_part.h"

#include <algorithm>

#include "island/store/bots_part.h"
#include "island/store/servers_part.h"
#include "island/store/store_internal.h"

namespace island {

using store_detail::put;

namespace {
constexpr int newestTurns = 8;
constexpr int olderTurns = 16;

// A page keeps only the events of the session it was asked for: a server that slips in another session's
// events must not show them under this session's title.
Snapshot ownEvents(Snapshot page, const SessionKey& key) {
    // Only events are removed and the page's cursor stays. A page made up wholly of other
    // sessions' events thus becomes empty but still moves paging on.
    std::erase_if(page.events, [&](const AgentEvent& event) { return event.sessionId != key.id; });
    return page;
}
}  // namespace

TranscriptsPart::TranscriptsPart(std::shared_ptr<const bool> alive, const ServersPart& servers,
                                 const BotsPart& bots)
    : StorePart(std::move(alive)), servers_(servers), bots_(bots) {}

JSON::Object TranscriptsPart::readAs(const SessionKey& key) const {
    if (bots_.bot(key)) return {{"bot", true}};
    if (servers_.isHome(key.server)) return {};
    return {{"lite", true}};
}

// A session whose server is down gets neither a transcript nor an error here, just a key in
// waiting_.
QCoro::Task<> TranscriptsPart::load(SessionKey key) {
    if (transcripts_.contains(key)) co_return;  // kept current by events
    // The island keeps no transcript on disk, so there is no saved page to show first.
    if (servers_.isUp(key.server)) {
        co_await reload(key);
        co_return;
    }
    waiting_.insert(key);
}

// An open transcript is read again too. When the server is not up, no key is added to waiting_; a
// session that failed before is found by relinked through its entry in transcriptErrors_.
QCoro::Task<> TranscriptsPart::retryLoad(SessionKey key) {
    if (servers_.isUp(key.server)) {
        co_await reload(key);
        co_return;
    }
    if (auto link = servers_.connection(key.server); link && !link->connected()) link->connect();
}

QCoro::Task<> TranscriptsPart::loadOlder(SessionKey key) {
    auto link = servers_.connection(key.server);
    if (!link) co_return;
    auto transcript = transcripts_.find(key);
    if (transcript == transcripts_.end() || !transcript->second.olderBefore) co_return;
    if (olderLoading_.contains(key)) co_return;
    edit(olderLoading_, StoreField::olderLoading, [&](auto& set) { return set.insert(key).second; });
    edit(olderErrors_, StoreField::olderErrors, [&](auto& errors) { return errors.erase(key) > 0; });

    request::OlderTurns older{key.id, *transcript->second.olderBefore, olderTurns, readAs(key)};
    try {
        auto page = ownEvents(co_await call(link, std::move(older)), key);
        if (!servers_.current(key.server, link)) co_return;
        // The transcript may have been dropped during the await, in which case at() below would
        // throw.
        if (transcripts_.contains(key)) {
            edit(transcripts_, StoreField::transcripts, [&](auto& transcripts) {
                // prepend skips ids already held, so an older page that overlaps the transcript
                // adds no duplicates.
                transcripts.at(key).prepend(std::move(page));
                return true;
            });
        }
    } catch (const std::exception& error) {
        if (!servers_.current(key.server, link)) co_return;
        edit(olderErrors_, StoreField::olderErrors,
             [&](auto& errors) { return put(errors, key, store_detail::describe(error)); });
    }
    edit(olderLoading_, StoreField::olderLoading, [&](auto& set) { return set.erase(key) > 0; });
}

void TranscriptsPart::drop(std::optional<SessionKey> keeping) {
    edit(transcripts_, StoreField::transcripts, [&](auto& transcripts) {
        return std::erase_if(transcripts, [&](const auto& entry) { return entry.first != keeping; }) > 0;
    });
    edit(serverRead_, StoreField::serverRead, [&](auto& read) {
        return std::erase_if(read, [&](const SessionKey& key) { return key != keeping; }) > 0;
    });
    assign(transcriptErrors_, {}, StoreField::transcriptErrors);
    assign(olderErrors_, {}, StoreField::olderErrors);
    // A running reload compares this count with the one it noted at its start, and consults kept_
    // only when they differ.
    ++drops_;
    kept_ = keeping;
}

// An event for a session that is neither open nor being read for the first time is ignored; a
// later load gets its content from the server's page.
void TranscriptsPart::heard(const SessionKey& key, const AgentEvent& event) {
    if (transcripts_.contains(key)) {
        edit(transcripts_, StoreField::transcripts, [&](auto& transcripts) {
            transcripts.at(key).append(event);
            return true;
        });
    } else if (auto loading = arriving_.find(key); loading != arriving_.end()) {
        // The first page is being read: the event joins it once it lands.
        constexpr std::size_t heldAtMost = 10000;
        // The bound limits memory while a reply is slow: with 10000 events waiting, the next one
        // is not kept.
        if (loading->second.size() < heldAtMost) loading->second.push_back(event);
    }
}

// Reads again what may be out of date after a server's link returns: sessions that waited for it,
// open transcripts that may have missed events, and sessions whose last read failed.
QCoro::Task<> TranscriptsPart::relinked(QUuid server) {
    // A set, because one session can qualify twice: an open transcript whose refresh failed is in
    // both transcripts_ and transcriptErrors_, yet needs one read.
    SessionSet again;
    for (auto key = waiting_.begin(); key != waiting_.end();) {
        if (key->server == server) {
            again.insert(*key);
            key = waiting_.erase(key);
        } else {
            ++key;
        }
    }
    for (const auto& [key, transcript] : transcripts_) {
        if (key.server == server) again.insert(key);
    }
    for (const auto& [key, error] : transcriptErrors_) {
        if (key.server == server) again.insert(key);
    }
    // The keys were gathered first because reload suspends and changes the maps walked above,
    // which would invalidate their iterators. The reads run one after another.
    for (const auto& key : again) co_await reload(key);
}

QCoro::Task<> TranscriptsPart::reload(SessionKey key) {
    auto link = servers_.connection(key.server);
    if (!link) co_return;
    std::unordered_set<std::string> before;
    if (auto open = transcripts_.find(key); open != transcripts_.end()) {
        // Lets merged tell old events from live ones. If a, b were held at the request, c arrived
        // meanwhile and the page is b, d, the result is a, b, d, c. Had the page begun with an
        // unknown x, a and b would go and c would stay.
        before = open->second.ids;
    } else {
        arriving_.try_emplace(key);  // events that come while the first page is read wait for it
    }
    const int drops = drops_;

    request::NewestTurns newest{key.id, newestTurns, readAs(key)};
    std::optional<Snapshot> page;
    std::optional<std::string> failure;
    try {
        // A null reply leaves `page` empty and is reported below as a missing session, whereas a
        // page emptied by ownEvents still counts as found.
        if (auto read = co_await call(link, std::move(newest))) page = ownEvents(std::move(*read), key);
    } catch (const std::exception& error) {
        failure = store_detail::describe(error);
    }
    std::vector<AgentEvent> arrived;
    // Done ahead of every later return, so that heard stops collecting for a read that is over,
    // however it ended.
    if (auto held = arriving_.find(key); held != arriving_.end()) {
        arrived = std::move(held->second);
        arriving_.erase(held);
    }
    // Checked before the failure, so an error from a link that is no longer the server's current
    // one is not shown for the session.
    if (!servers_.current(key.server, link)) co_return;
    if (failure) {
        edit(transcriptErrors_, StoreField::transcriptErrors,
             [&](auto& errors) { return put(errors, key, *failure); });
        co_return;
    }
    // Placed before the check for a missing page, so an evicted session gets no "not found" error.
    if (drops_ != drops && kept_ != key) co_return;  // evicted while the read ran
    if (!page) {
        edit(transcriptErrors_, StoreField::transcriptErrors,
             [&](auto& errors) { return put(errors, key, std::string("Session not found.")); });
        co_return;
    }
    // The page and the held transcript are given up: the fresh transcript replaces the held one below,
    // with nothing in between that reads it.
    auto held = transcripts_.find(key);
    auto fresh = held == transcripts_.end() ? Transcript::fromPage(std::move(*page))
                                            : std::move(held->second).merged(std::move(*page), before);
    // These came after the request, so they belong behind the page, and those the page already
    // contains are skipped by id.
    for (auto& event : arrived) fresh.append(std::move(event));
    edit(transcripts_, StoreField::transcripts, [&](auto& transcripts) {
        transcripts.insert_or_assign(key, std::move(fresh));
        return true;
    });
    edit(transcriptErrors_, StoreField::transcriptErrors,
         [&](auto& errors) { return errors.erase(key) > 0; });
    edit(serverRead_, StoreField::serverRead, [&](auto& read) { return read.insert(key).second; });
}

// Forgets everything held for one server, including keys waiting for it, so a later relinked has
// nothing of it to read.
void TranscriptsPart::dropServer(const QUuid& server) {
    auto ofServer = [&](const auto& entry) { return entry.first.server == server; };
    auto keyOfServer = [&](const SessionKey& key) { return key.server == server; };
    // Every write of the transcripts notifies, so only a server with one open writes them.
    if (std::any_of(transcripts_.begin(), transcripts_.end(), ofServer))
        edit(transcripts_, StoreField::transcripts,
             [&](auto& transcripts) { return std::erase_if(transcripts, ofServer) > 0; });
    edit(serverRead_, StoreField::serverRead,
         [&](auto& read) { return std::erase_if(read, keyOfServer) > 0; });
    edit(transcriptErrors_, StoreField::transcriptErrors,
         [&](auto& errors) { return std::erase_if(errors, ofServer) > 0; });
    edit(olderErrors_, StoreField::olderErrors,
         [&](auto& errors) { return std::erase_if(errors, ofServer) > 0; });
    edit(olderLoading_, StoreField::olderLoading,
         [&](auto& loading) { return std::erase_if(loading, keyOfServer) > 0; });
    // A read still pending for this server then finds no list to take and carries on with no
    // waiting events.
    std::erase_if(arriving_, ofServer);
    std::erase_if(waiting_, keyOfServer);
}

}  // namespace island
