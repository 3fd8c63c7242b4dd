// The picks of a new session, the rules that read them and the settings that keep them; loading what the
// servers offer and telling a server its project was picked are the Composer's.

#include "island/composer/picks_part.h"

#include <QJsonObject>
#include <algorithm>

#include "island/composer/stored_settings.h"
#include "island/platform/defaults.h"
#include "island/protocol/dates.h"
#include "island/protocol/picks.h"

namespace island {

namespace {

// Keeps what a new session will use and works out what follows from it: the server, the model in
// effect, the project groups and the next entry when stepping. Most questions start from
// pickedServer() and the harness, which together select a model list in modelsOn_; modelId()
// settles the model, and model(), shortlist() and the stepping methods build on it. Choices are
// stored as they are made, whereas lists from the servers come in through the put methods and stay
// in memory. This helper turns a pick map into the Qt strings the settings take.
std::map<QString, QString> textMap(const std::map<std::string, std::string>& map) {
    std::map<QString, QString> stored;
    for (const auto& [key, value] : map)
        stored.emplace(QString::fromStdString(key), QString::fromStdString(value));
    return stored;
}

}  // namespace

std::optional<Checkout> PicksPart::lastUsedCheckout(const std::vector<Checkout>& list) {
    if (list.empty()) return std::nullopt;
    // By the instants the times name, however each server writes them (whole seconds or milliseconds, any
    // offset); a time that does not read counts as never. The earlier one wins a tie.
    std::vector<WallTime> times;
    times.reserve(list.size());
    // Kept parallel to the list, so a position found in one is valid in the other. If no time
    // reads, all are equal and the first checkout is returned.
    for (const auto& checkout : list)
        times.push_back(readDate(checkout.project.lastSelected).value_or(WallTime::min()));
    const auto last = std::max_element(times.begin(), times.end());
    return list[std::size_t(last - times.begin())];
}

std::string PicksPart::groupKey(const Checkout& checkout) {
    // Checkouts of one remote share a key even across servers; one without a remote is keyed by
    // its own id.
    return checkout.project.remote ? *checkout.project.remote : checkout.id();
}

PicksPart::PicksPart(Actions& actions, QUuid server, Defaults& defaults)
    : actions_(actions), defaults_(defaults), server_(server) {
    // With nothing stored, the harness is "claude_code" and, below, the stance is "auto".
    harness_ = defaults_.string(keys::harness).value_or("claude_code").toStdString();
    const DefaultsLookup lookup = [this](const QString& key) { return defaults_.value(key); };
    modelPicks_ = Prefs::map("models", lookup);
    effortPicks_ = Prefs::map("efforts", lookup);
    stance_ = defaults_.string(keys::stance).value_or("auto").toStdString();
    worktreeByProject_ = storedFlags(defaults_, keys::worktreeByProject);
}

// ---- What is picked ----

QUuid PicksPart::pickedServer() const {
    return checkout_ ? checkout_->server : server_;
}

bool PicksPart::worktree() const {
    if (!checkout_) return true;
    const auto choice = worktreeByProject_.find(checkout_->project.path);
    // Choices are keyed by project path, and a path with no entry counts as true.
    return choice == worktreeByProject_.end() || choice->second;
}

std::string PicksPart::modelId() const {
    // Static, so the pointer below has an empty list to refer to when the server or the harness
    // has none yet.
    static const std::vector<Model> none;
    const std::vector<Model>* models = &none;
    if (const auto on = modelsOn_.find(pickedServer()); on != modelsOn_.end()) {
        if (const auto list = on->second.find(harness_); list != on->second.end()) models = &list->second;
    }
    std::string pick;
    // The pick remembered for this harness comes first, then the built-in default, else an empty
    // text; usableModel then settles it against the list.
    if (const auto remembered = modelPicks_.find(harness_); remembered != modelPicks_.end()) {
        pick = remembered->second;
    } else if (const auto fallback = Picks::defaultModel().find(harness_);
               fallback != Picks::defaultModel().end()) {
        pick = fallback->second;
    }
    return Picks::usableModel(*models, pick, harness_);
}

std::optional<Model> PicksPart::model() const {
    const auto on = modelsOn_.find(pickedServer());
    if (on == modelsOn_.end()) return std::nullopt;
    const auto list = on->second.find(harness_);
    if (list == on->second.end()) return std::nullopt;
    const std::string id = modelId();
    const auto found =
        std::find_if(list->second.begin(), list->second.end(), [&](const Model& m) { return m.id == id; });
    // The id in effect need not be in the list, so callers must be ready for none even when models
    // are loaded.
    if (found == list->second.end()) return std::nullopt;
    return *found;
}

// ---- Menus ----

std::vector<std::vector<Checkout>> PicksPart::projectGroups() const {
    std::vector<std::vector<Checkout>> groups;
    std::map<std::string, std::size_t> index;
    for (const auto& checkout : checkouts_) {
        // The emplace keeps an existing entry, so groups.size() counts only for a new key. Keys A,
        // B, A get positions 0, 1 and 0 again, and the third checkout joins the first group.
        const auto [at, added] = index.emplace(groupKey(checkout), groups.size());
        if (added) groups.emplace_back();
        groups[at->second].push_back(checkout);
    }
    return groups;
}

std::vector<Checkout> PicksPart::siblings() const {
    // Filled from the listed checkouts, so the picked one is in its own group only while it is
    // listed.
    std::vector<Checkout> group;
    if (!checkout_) return group;
    const std::string key = groupKey(*checkout_);
    for (const auto& checkout : checkouts_) {
        if (groupKey(checkout) == key) group.push_back(checkout);
    }
    return group;
}

bool PicksPart::showsMachine() const {
    // The machine matters when the project has several checkouts to tell apart, or when the picked
    // one is not on the local server.
    return siblings().size() >= 2 || (checkout_ && checkout_->server != server_);
}

std::vector<Model> PicksPart::shortlist() const {
    std::vector<Model> list;
    const auto on = modelsOn_.find(pickedServer());
    if (on == modelsOn_.end()) return list;
    const auto models = on->second.find(harness_);
    if (models == on->second.end()) return list;
    const std::string current = modelId();
    for (const auto& model : models->second) {
        // A model without the secondary flag counts as primary. The current one stays in even when
        // secondary, so nextModel has a place to step from.
        if (!model.secondary.value_or(false) || model.id == current) list.push_back(model);
    }
    return list;
}

std::string PicksPart::checkoutLabel(const Checkout& checkout, bool fullPath) const {
    return actions_.checkoutLabel(checkout, fullPath);
}

// ---- Choosing ----

void PicksPart::setHarness(std::string harness) {
    assign(harness_, std::move(harness));
    // Stored from the field, because the parameter has been moved from.
    defaults_.setString(keys::harness, QString::fromStdString(harness_));
}

void PicksPart::setStance(std::string stance) {
    assign(stance_, std::move(stance));
    defaults_.setString(keys::stance, QString::fromStdString(stance_));
}

void PicksPart::setWorktree(bool on) {
    // Without a checkout there is no project path to file the choice under.
    if (!checkout_) return;
    worktreeByProject_[checkout_->project.path] = on;
    // The map was changed in place, so there is no old value for assign to compare and the change
    // is announced by hand.
    notify();
    QJsonObject stored;
    for (const auto& [path, flag] : worktreeByProject_) stored.insert(QString::fromStdString(path), flag);
    defaults_.setValue(keys::worktreeByProject, stored);
}

void PicksPart::setOpenMenu(std::optional<MenuID> menu) {
    assign(openMenu_, menu);
}

void PicksPart::pickModel(const std::string& id) {
    // Changed as a copy, so assign still has the old map to compare with. Picks of other harnesses
    // are kept.
    auto picks = modelPicks_;
    picks[harness_] = id;
    assign(modelPicks_, std::move(picks));
    defaults_.setStringMap(keys::newModels, textMap(modelPicks_));
}

void PicksPart::pickEffort(const std::string& effort, const std::string& modelId) {
    auto picks = effortPicks_;
    // Filed by model, so each model keeps its own effort when the user switches between them.
    picks[modelId] = effort;
    assign(effortPicks_, std::move(picks));
    defaults_.setStringMap(keys::newEfforts, textMap(effortPicks_));
}

void PicksPart::pickCheckout(Checkout checkout) {
    actions_.pickCheckout(std::move(checkout));
}

// ---- Stepping ----

void PicksPart::nextAgent() {
    std::vector<std::string> usable;
    if (const auto agents = agentsOn_.find(pickedServer()); agents != agentsOn_.end()) {
        for (const auto& agent : agents->second) {
            if (agent.available) usable.push_back(agent.harness);
        }
    }
    // If there is no next agent the current harness stays, and is stored again.
    setHarness(cycleAfter(usable, std::optional(harness_)).value_or(harness_));
}

void PicksPart::nextModel() {
    std::vector<std::string> ids;
    for (const auto& model : shortlist()) ids.push_back(model.id);
    if (const auto next = cycleAfter(ids, std::optional(modelId()))) pickModel(*next);
}

void PicksPart::nextEffort() {
    const auto current = model();
    if (!current) return;
    const auto remembered = effortPicks_.find(current->id);
    // The cycle starts from the effort actually usable for this model, which may differ from the
    // remembered one.
    const auto effort = Picks::usableEffort(
        *current, remembered == effortPicks_.end() ? std::nullopt : std::optional(remembered->second));
    if (const auto next = cycleAfter(current->efforts, effort)) pickEffort(*next, current->id);
}

void PicksPart::nextProject() {
    actions_.nextProject();
}

// ---- What the servers offer ----

std::optional<Checkout> PicksPart::touch(const Checkout& checkout, const std::string& when) {
    auto checkouts = checkouts_;
    const auto same = std::find_if(checkouts.begin(), checkouts.end(),
                                   [&](const Checkout& c) { return c.id() == checkout.id(); });
    if (same == checkouts.end()) return std::nullopt;
    // Taken before the copy is moved away, since the iterator must not be used after that. The
    // order of the list does not change, so the position also holds in checkouts_.
    const auto index = std::size_t(same - checkouts.begin());
    same->project.lastSelected = when;
    assign(checkouts_, std::move(checkouts));
    return checkouts_[index];
}

void PicksPart::putAgents(const QUuid& server, std::vector<AgentAvailability> agents) {
    // A server first heard with no agents is listed without a change to announce.
    assign(agentsOn_[server], std::move(agents));
}

void PicksPart::putModels(const QUuid& server, const std::string& harness, std::vector<Model> models) {
    // Unlike putAgents, this works on a copy, so a first list that is empty still differs from
    // having no entry.
    auto all = modelsOn_;
    all[server][harness] = std::move(models);
    assign(modelsOn_, std::move(all));
}

bool PicksPart::hasModels(const QUuid& server, const std::string& harness) const {
    const auto on = modelsOn_.find(server);
    // An empty list counts as loaded; only a missing entry does not.
    return on != modelsOn_.end() && on->second.contains(harness);
}

bool PicksPart::startLoadingModels(const QUuid& server, const std::string& harness) {
    // The insert reports false when the pair is already there. Each true must be followed by
    // endLoadingModels, also after a failure, or that pair can't be asked for again.
    return loadingModels_.insert(std::make_pair(server, harness)).second;
}

void PicksPart::endLoadingModels(const QUuid& server, const std::string& harness) {
    loadingModels_.erase(std::make_pair(server, harness));
}

QCoro::Task<> PicksPart::loadPicks() {
    return actions_.loadPicks();
}
QCoro::Task<> PicksPart::loadModels() {
    return actions_.loadModels();
}

}  // namespace island
