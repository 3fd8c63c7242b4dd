// Transcripts of open sessions: loading the newest page, waiting for a link, paging back, evicting.
#include "island/store/store_internal.h"

namespace island {

using store_detail::put;

namespace {
// The turn counts here go out with each request; turns are not events, so a page can hold more
// events than this number.
constexpr int newestTurns = 8;
constexpr int olderTurns = 16;

}  // namespace

// The bot check comes first, so a bot session on the home server is still read in the bot form.
// While home_ is unset, every session that is not a bot's is read with "lite".
JSON::Object Store::readAs(const SessionKey& key) const {
    if (bot(key)) return {{"bot", true}};
    if (serversPart_.home_ && key.server == *serversPart_.home_) return {};
    return {{"lite", true}};
}

// The key is taken by value because the coroutine can outlive the caller's argument across its
// awaits.
QCoro::Task<> Store::load(SessionKey key) {
    if (transcriptsPart_.transcripts_.contains(key)) co_return;  // kept current by events
    // The island keeps no transcript on disk, so there is no saved page to show first.
    if (isUp(key.server)) {
        co_await reload(key);
        co_return;
    }
    waiting_.insert(key);
}

// Unlike load, this does not stop at a transcript already held, so it also refreshes an open one.
// With the server not up it only asks the link to connect and returns before any read.
QCoro::Task<> Store::retryLoad(SessionKey key) {
    if (isUp(key.server)) {
        co_await reload(key);
        co_return;
    }
    if (auto link = connection(key.server); link && !link->connected()) link->connect();
}

QCoro::Task<> Store::loadOlder(SessionKey key) {
    auto link = connection(key.server);
    if (!link) co_return;
    auto transcript = transcriptsPart_.transcripts_.find(key);
    if (transcript == transcriptsPart_.transcripts_.end() || !transcript->second.olderBefore) co_return;
    // No await lies between this check and the insert below, so a second call made while the first
    // one waits finds the mark and returns without a request.
    if (transcriptsPart_.olderLoading_.contains(key)) co_return;
    edit(transcriptsPart_.olderLoading_, Field::olderLoading,
         [&](auto& set) { return set.insert(key).second; });
    edit(transcriptsPart_.olderErrors_, Field::olderErrors,
         [&](auto& errors) { return errors.erase(key) > 0; });

    // The cursor is copied into the request here, as the iterator may not survive the changes
    // other code makes to the map during the await.
    request::OlderTurns older{key.id, *transcript->second.olderBefore, olderTurns, readAs(key)};
    try {
        auto page = co_await call(link, std::move(older));
        if (!current(key.server, link)) co_return;
        // The session is looked up again because dropTranscripts may have evicted it during the
        // await; the page is then discarded, and the loading mark is still cleared below.
        if (auto open = transcriptsPart_.transcripts_.find(key);
            open != transcriptsPart_.transcripts_.end()) {
            edit(transcriptsPart_.transcripts_, Field::transcripts, [&](auto& transcripts) {
                transcripts.at(key).prepend(page);
                return true;
            });
        }
    } catch (const std::exception& error) {
        if (!current(key.server, link)) co_return;
        edit(transcriptsPart_.olderErrors_, Field::olderErrors,
             [&](auto& errors) { return put(errors, key, store_detail::describe(error)); });
    }
    edit(transcriptsPart_.olderLoading_, Field::olderLoading, [&](auto& set) { return set.erase(key) > 0; });
}

// With nullopt every key differs from `keeping`, so nothing stays. The error maps are emptied even
// for the kept session.
void Store::dropTranscripts(std::optional<SessionKey> keeping) {
    edit(transcriptsPart_.transcripts_, Field::transcripts, [&](auto& transcripts) {
        return std::erase_if(transcripts, [&](const auto& entry) { return entry.first != keeping; }) > 0;
    });
    edit(transcriptsPart_.serverRead_, Field::serverRead, [&](auto& read) {
        return std::erase_if(read, [&](const SessionKey& key) { return key != keeping; }) > 0;
    });
    assign(transcriptsPart_.transcriptErrors_, {}, Field::transcriptErrors);
    assign(transcriptsPart_.olderErrors_, {}, Field::olderErrors);
    // The counter and kept_ tell reads already under way about this eviction. If a read began at
    // drops_ 3 and finds 4, it may store its page only when its key equals kept_.
    ++drops_;
    kept_ = keeping;
}

QCoro::Task<> Store::reload(SessionKey key) {
    auto link = connection(key.server);
    if (!link) co_return;
    std::unordered_set<std::string> before;
    if (auto open = transcriptsPart_.transcripts_.find(key); open != transcriptsPart_.transcripts_.end()) {
        // A copy, since the held ids may grow during the read. Afterwards an id that is held but
        // not in this set marks an event that came live.
        before = open->second.ids;
    } else {
        // try_emplace leaves an existing list alone, so a second read of the same session does not
        // lose events already waiting.
        arriving_.try_emplace(key);  // events that come while the first page is read wait for it
    }
    const int drops = drops_;

    request::NewestTurns newest{key.id, newestTurns, readAs(key)};
    std::optional<Snapshot> page;
    std::optional<std::string> failure;
    try {
        page = co_await call(link, std::move(newest));
    } catch (const std::exception& error) {
        failure = store_detail::describe(error);
    }
    std::vector<AgentEvent> arrived;
    // The list is taken out before any of the returns below, so a read that fails or is discarded
    // leaves no entry that would go on collecting events.
    if (auto held = arriving_.find(key); held != arriving_.end()) {
        arrived = std::move(held->second);
        arriving_.erase(held);
    }
    if (!current(key.server, link)) co_return;
    if (failure) {
        edit(transcriptsPart_.transcriptErrors_, Field::transcriptErrors,
             [&](auto& errors) { return put(errors, key, *failure); });
        co_return;
    }
    if (drops_ != drops && kept_ != key) co_return;  // evicted while the read ran
    if (!page) {
        edit(transcriptsPart_.transcriptErrors_, Field::transcriptErrors,
             [&](auto& errors) { return put(errors, key, std::string("Session not found.")); });
        co_return;
    }
    auto held = transcriptsPart_.transcripts_.find(key);
    auto fresh = held == transcriptsPart_.transcripts_.end() ? Transcript::fromPage(*page)
                                                             : held->second.merged(*page, before);
    // append skips ids the page already brought: with page a and waiting events b, a, the result
    // is a, b.
    for (const auto& event : arrived) fresh.append(event);
    edit(transcriptsPart_.transcripts_, Field::transcripts, [&](auto& transcripts) {
        transcripts.insert_or_assign(key, std::move(fresh));
        return true;
    });
    edit(transcriptsPart_.transcriptErrors_, Field::transcriptErrors,
         [&](auto& errors) { return errors.erase(key) > 0; });
    edit(transcriptsPart_.serverRead_, Field::serverRead,
         [&](auto& read) { return read.insert(key).second; });
}

}  // namespace island
