#include "island/store/store.h"

#include <algorithm>

#include "island/platform/defaults.h"
#include "island/platform/keychain.h"
#include "island/platform/reachability.h"
#include "island/store/store_internal.h"

namespace island {

std::optional<std::string> sessionBranch(const std::optional<std::string>& branch,
                                         const std::optional<std::string>& worktreeName, bool worktreeRemoved,
                                         const std::optional<std::string>& observed) {
    if (worktreeRemoved) return branch;
    if (observed && !observed->empty()) return observed;
    if (branch) return branch;
    if (worktreeName) return "worktree-" + *worktreeName;
    return std::nullopt;
}

std::optional<PrMark> pickMark(const std::vector<PrMark>& marks) {
    std::optional<PrMark> candidate;
    for (const auto& mark : marks) {
        if (!candidate) {
            candidate = mark;
            continue;
        }
        if (mark.state != "OPEN") continue;
        if (candidate->state != "OPEN" || (candidate->isDraft && !mark.isDraft)) candidate = mark;
    }
    return candidate;
}

Store::Store(Services services, QObject* parent)
    : QObject(parent),
      clock_(services.clock),
      keychain_(services.keychain),
      defaults_(services.defaults),
      reachability_(services.reachability),
      makeLink_(services.makeLink ? std::move(services.makeLink) : connectionLinks(services.clock)) {
    identities_ = savedIdentities();
    watchNetwork();
}

Store::Store(Server local, Read read, Services services, QObject* parent) : Store(services, parent) {
    serversPart_.servers_ = {local};
    serversPart_.home_ = local.id;
    start(local, std::move(read), "island");
}

Store::~Store() {
    *alive_ = false;
    for (auto& [id, link] : connections_) link->stop();
}

StorePart* Store::partOf(Field field) {
    switch (field) {
        case Field::servers:
        case Field::serverState:
        case Field::online:
        case Field::awaitingShares:
        case Field::lost:
        case Field::covered:
            return &serversPart_;
        case Field::items:
        case Field::projects:
        case Field::listed:
        case Field::loadErrors:
        case Field::unsent:
        case Field::switches:
        case Field::sends:
            return &indexPart_;
        case Field::transcripts:
        case Field::transcriptErrors:
        case Field::serverRead:
        case Field::olderErrors:
        case Field::olderLoading:
            return &transcriptsPart_;
        case Field::asks:
        case Field::queued:
        case Field::tasks:
        case Field::serving:
        case Field::boatAlerts:
        case Field::stallCards:
        case Field::cloneProgress:
        case Field::draftsRevision:
        case Field::routinesRevision:
            return &activityPart_;
        case Field::marks:
            return &marksPart_;
        case Field::bots:
        case Field::botsRead:
        case Field::previews:
            return &botsPart_;
        case Field::lastError:
            break;
    }
    return nullptr;
}

void Store::notify(Field field) {
    if (auto* part = partOf(field)) emit part->changed(field);
    emit fieldChanged(field);
    emit changed();
}

void Store::wrote(Field field) {
    // The island keeps no list cache, so writes of the index, projects, bots and previews have no side
    // effect of their own.
    if (field == Field::asks) asksChanged();
    if (field == Field::boatAlerts) boatChanged();
}

void Store::clearLastError() {
    assign<std::optional<std::string>>(lastError_, std::nullopt, Field::lastError);
}

void Store::setUnsent(const SessionKey& key, std::optional<AgentPick> pick) {
    edit(indexPart_.unsent_, Field::unsent, [&](auto& unsent) {
        if (!pick) return unsent.erase(key) > 0;
        auto [at, added] = unsent.try_emplace(key, *pick);
        if (added) return true;
        if (at->second == *pick) return false;
        at->second = *pick;
        return true;
    });
}

std::optional<Bot> Store::bot(const SessionKey& key) const {
    auto item = indexPart_.items_.find(key);
    if (item == indexPart_.items_.end()) return std::nullopt;
    auto list = botsPart_.bots_.find(key.server);
    if (list == botsPart_.bots_.end()) return std::nullopt;
    for (const auto& bot : list->second) {
        if (store_detail::isBotFolder(bot, item->second)) return bot;
    }
    return std::nullopt;
}

std::shared_ptr<island::Link> Store::connection(const QUuid& id) const {
    auto found = connections_.find(id);
    return found == connections_.end() ? nullptr : found->second;
}

std::optional<std::string> Store::machine(const QUuid& id) const {
    if (serversPart_.home_ && id == *serversPart_.home_) return std::nullopt;
    return name(id);
}

std::string Store::name(const QUuid& id) const {
    auto found = std::find_if(serversPart_.servers_.begin(), serversPart_.servers_.end(),
                              [&](const Server& s) { return s.id == id; });
    return found == serversPart_.servers_.end() ? "Server" : found->name;
}

std::vector<Server> Store::live() const {
    std::vector<Server> result;
    std::copy_if(serversPart_.servers_.begin(), serversPart_.servers_.end(), std::back_inserter(result),
                 [](const Server& s) { return s.on; });
    return result;
}

}  // namespace island
