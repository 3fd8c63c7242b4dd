#include "island/transcript/turns.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

#include "island/transcript/text.h"
#include "island/transcript/tool_summary.h"

namespace island::transcript {
namespace {

// Room for the work of most turns from the start: growing a turn's list item by item moves its items
// (large values) several times over.
constexpr std::size_t typicalWork = 8;

std::optional<std::string_view> viewOf(const std::optional<std::string>& text) {
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

bool inputCut(const JSON& input) {
    const JSON::Object* object = input.ifObject();
    if (!object) return false;
    auto found = object->find("_cut");
    return found != object->end() && found->second.ifBool() && *found->second.ifBool();
}

// What makes calls of a run act on the same thing; calls without a title or summary never share a key.
std::string targetKey(const ToolCall& call) {
    if (call.title) return std::string(*call.title);
    if (auto summary = toolSummary(call.name, call.toolType, *call.input)) return std::move(*summary);
    return std::string(1, '\0') + call.id;
}

bool standsAlone(const ToolCall& call) {
    return call.toolType == "subagent_spawn" || !call.images.empty();
}

// The item for a run of calls of one tool: the call itself, or a group of them.
Item runItem(std::vector<ToolCall> calls) {
    if (calls.size() == 1) return Item{std::move(calls.front())};
    std::unordered_set<std::string> keys;
    for (const ToolCall& call : calls) keys.insert(targetKey(call));
    GroupItem group{"group-" + calls.front().id, calls.front().name, {}, int(keys.size()), std::nullopt};
    if (keys.size() == 1) {
        const ToolCall& first = calls.front();
        group.target = first.title ? std::optional<std::string>(*first.title)
                                   : toolSummary(first.name, first.toolType, *first.input);
    }
    group.calls = std::move(calls);
    return Item{std::move(group)};
}

}  // namespace

bool ToolCall::operator==(const ToolCall& o) const {
    return id == o.id && name == o.name && toolType == o.toolType && *input == *o.input && title == o.title &&
           output == o.output && state == o.state && images == o.images && callId == o.callId && cut == o.cut;
}

const std::string& Item::id() const {
    return std::visit([](const auto& item) -> const std::string& { return item.id; }, kind);
}

TurnsBuilder::CallEntry& TurnsBuilder::CallTable::operator[](std::string_view id) {
    if (2 * (entries_.size() + 1) > slots_.size()) rehash(std::max<std::size_t>(16, 2 * slots_.size()));
    std::size_t slot = slotOf(id);
    if (!slots_[slot]) {
        entries_.emplace_back(id, CallEntry{});
        slots_[slot] = std::uint32_t(entries_.size());
    }
    return entries_[slots_[slot] - 1].second;
}

TurnsBuilder::CallEntry* TurnsBuilder::CallTable::find(std::string_view id) {
    if (slots_.empty()) return nullptr;
    std::uint32_t index = slots_[slotOf(id)];
    return index ? &entries_[index - 1].second : nullptr;
}

void TurnsBuilder::CallTable::reserve(std::size_t calls) {
    entries_.reserve(calls);
    std::size_t wanted = 16;
    while (wanted < 2 * calls) wanted *= 2;
    if (wanted > slots_.size()) rehash(wanted);
}

void TurnsBuilder::CallTable::clear() {
    entries_.clear();
    std::fill(slots_.begin(), slots_.end(), 0);
}

// The slot that holds `id`, or the free slot where it belongs. The table is never more than half full.
std::size_t TurnsBuilder::CallTable::slotOf(std::string_view id) const {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = std::hash<std::string_view>{}(id)&mask;; slot = (slot + 1) & mask) {
        std::uint32_t index = slots_[slot];
        if (!index || entries_[index - 1].first == id) return slot;
    }
}

void TurnsBuilder::CallTable::rehash(std::size_t size) {
    slots_.assign(size, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        slots_[slotOf(entries_[i].first)] = std::uint32_t(i + 1);
}

std::vector<Turn> buildTurns(std::span<const AgentEvent> events, bool busy) {
    TurnsBuilder builder;
    builder.update(events, busy);
    return std::move(builder.turns_);
}

const std::vector<Turn>& TurnsBuilder::update(std::span<const AgentEvent> events, bool busy) {
    // A list that was replaced lives elsewhere; one changed in place has other events at its ends.
    bool grew = events.data() == data_ && events.size() >= consumed_ &&
                (consumed_ == 0 || (events.front().id == firstId_ && events[consumed_ - 1].id == lastId_));
    if (!grew || consumed_ == 0) {
        reset(busy);
        foldAll(events);
    } else {
        setBusy(busy);
        for (std::size_t i = consumed_; i < events.size(); ++i) {
            if (!fold(events[i])) {
                // A late result reshaped work that was already placed.
                reset(busy);
                foldAll(events);
                break;
            }
        }
    }
    consumed_ = events.size();
    data_ = events.data();
    if (consumed_) {
        firstId_ = events.front().id;
        lastId_ = events.back().id;
    }
    return turns_;
}

// Every call is placed knowing its last result, wherever that stands among the events.
void TurnsBuilder::foldAll(std::span<const AgentEvent> events) {
    // About one event in three starts a call; a table that never grows is cheaper than one that does.
    calls_.reserve(events.size() / 3);
    for (const AgentEvent& event : events)
        if (const auto* completed = event.payload.as<Payload::ToolCompleted>(); completed && !event.subagent)
            calls_[completed->callId].last = &completed->result;
    // Results need no fold of their own here: each call is placed with its last one.
    for (const AgentEvent& event : events)
        if (!event.payload.as<Payload::ToolCompleted>()) fold(event);
    for (auto& [callId, entry] : calls_) {
        if (!entry.last) continue;
        entry.hasResult = true;
        entry.resultHasImages = !entry.last->images.empty();
        entry.resultCut = entry.last->cut;
        if (entry.starts.empty()) entry.early = entry.last;
        entry.last = nullptr;
    }
}

void TurnsBuilder::reset(bool busy) {
    turns_.clear();
    open_ = false;
    runOpen_ = false;
    runKeys_.clear();
    waiting_.clear();
    calls_.clear();
    busy_ = busy;
    consumed_ = 0;
}

void TurnsBuilder::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    for (std::string_view callId : waiting_) {
        const CallEntry& entry = *calls_.find(callId);
        if (entry.hasResult || entry.superseded) continue;
        for (const CallRef& ref : entry.starts)
            callAt(ref).state = busy ? ToolState::pending : ToolState::done;
    }
}

bool TurnsBuilder::fold(const AgentEvent& event) {
    if (event.subagent) return true;
    const Payload& payload = event.payload;
    if (const auto* message = payload.as<Payload::UserMessage>()) {
        std::string_view text =
            stripSender(message->text, message->fromTitle, message->fromId, message->fromBot.has_value());
        if (message->queued && open_) {
            closeRun();
            turns_.back().work.push_back(
                Item{PromptItem{event.id, text, viewOf(message->fromTitle), message->images}});
            return true;
        }
        // The user started over: calls still without a result belong to the turns before and no longer run.
        // (A queued message opens a turn only when none is open, and supersedes nothing.)
        if (!message->queued) {
            for (std::string_view callId : waiting_) {
                CallEntry& entry = *calls_.find(callId);
                if (entry.hasResult || entry.superseded) continue;
                entry.superseded = true;
                for (const CallRef& ref : entry.starts) callAt(ref).state = ToolState::done;
            }
            waiting_.clear();
        }
        close();
        turns_.push_back(Turn{event.id, Prompt{text, viewOf(message->fromTitle), message->images}});
        turns_.back().work.reserve(typicalWork);
        open_ = true;
    } else if (const auto* said = payload.as<Payload::AssistantText>()) {
        if (text::trimWhiteSpace(said->text).empty()) return true;
        openHead(event);
        closeRun();
        turns_.back().work.push_back(Item{TextItem{event.id, said->text}});
    } else if (const auto* started = payload.as<Payload::ToolStarted>()) {
        addCall(event, *started);
    } else if (const auto* completed = payload.as<Payload::ToolCompleted>()) {
        return addResult(*completed);
    } else if (const auto* done = payload.as<Payload::TurnCompleted>()) {
        Turn& turn = openHead(event);
        turn.completed = true;
        if (done->failed) {
            std::string_view reason = done->finalText ? text::trimWhiteSpace(*done->finalText) : "";
            turn.failure = reason.empty() ? "Turn failed" : reason;
        }
        close();
    } else if (const auto* error = payload.as<Payload::Error>()) {
        openHead(event);
        closeRun();
        turns_.back().work.push_back(Item{FailureItem{event.id, error->message}});
    }
    return true;
}

Turn& TurnsBuilder::openHead(const AgentEvent& event) {
    if (!open_) {
        turns_.push_back(Turn{"head-" + event.id});
        turns_.back().work.reserve(typicalWork);
        open_ = true;
    }
    return turns_.back();
}

void TurnsBuilder::closeRun() {
    runOpen_ = false;
    if (!runKeys_.empty()) runKeys_.clear();
}

void TurnsBuilder::close() {
    closeRun();
    if (!open_) return;
    open_ = false;
    Turn& turn = turns_.back();
    auto lastText = [&]() -> const TextItem* {
        return turn.work.empty() ? nullptr : turn.work.back().as<TextItem>();
    };
    if (turn.failure) {
        const TextItem* last = lastText();
        if (last && text::trimWhiteSpace(last->text) == text::trimWhiteSpace(*turn.failure))
            turn.work.pop_back();
    }
    if (!turn.completed) return;
    if (const TextItem* last = lastText()) {
        turn.finalText = last->text;
        turn.work.pop_back();
        turn.finalLifted = true;
        return;
    }
    for (auto item = turn.work.rbegin(); item != turn.work.rend(); ++item) {
        if (const TextItem* said = item->as<TextItem>()) {
            turn.finalText = said->text;
            break;
        }
    }
}

void TurnsBuilder::addCall(const AgentEvent& event, const Payload::ToolStarted& started) {
    Turn& turn = openHead(event);
    ToolCall call{event.id, started.name, started.toolType, &started.input, viewOf(started.title)};
    call.callId = started.callId;

    CallEntry& entry = calls_[started.callId];
    const ToolResult* known = entry.last ? entry.last : entry.early;
    if (known) {
        call.output = known->text;
        call.state = known->isError ? ToolState::failed : ToolState::done;
        call.images = known->images;
        call.cut = known->cut;
        // From now on the calls hold the result, and later results update them.
        entry.early = nullptr;
    } else if (entry.hasResult) {
        // The result came after an earlier start of the same call id, which holds it.
        const ToolCall& twin = callAt(entry.starts.front());
        call.output = twin.output;
        call.state = twin.state;
        call.images = twin.images;
        call.cut = entry.resultCut;
    } else {
        call.state = busy_ && !entry.superseded ? ToolState::pending : ToolState::done;
        waiting_.push_back(started.callId);
    }
    call.cut = call.cut || inputCut(*call.input);

    bool alone = standsAlone(call);
    Item* run = runOpen_ ? &turn.work.back() : nullptr;
    if (run) {
        std::string_view runName =
            run->as<GroupItem>() ? run->as<GroupItem>()->name : run->as<ToolCall>()->name;
        if (alone || runName != call.name) closeRun(), run = nullptr;
    }
    auto turnIndex = std::uint32_t(turns_.size() - 1);
    if (!run) {
        // A run of one call needs no key: most calls stay alone, and the key is made when a second joins.
        turn.work.push_back(Item{std::move(call)});
        runOpen_ = !alone;
        CallRef ref{turnIndex, std::uint32_t(turn.work.size() - 1), 0};
        entry.starts.push_back(ref);
        return;
    }
    // The call joins the run: a lone call becomes a group of two, or the group grows.
    if (ToolCall* single = std::get_if<ToolCall>(&run->kind)) {
        runKeys_.insert(targetKey(*single));
        GroupItem group{"group-" + single->id, single->name, {}, 0, std::nullopt};
        group.calls.push_back(std::move(*single));
        run->kind = std::move(group);
    }
    auto& group = std::get<GroupItem>(run->kind);
    runKeys_.insert(targetKey(call));
    group.targets = int(runKeys_.size());
    if (group.targets != 1) {
        group.target.reset();
    } else if (!group.target) {
        const ToolCall& first = group.calls.front();
        group.target = first.title ? std::optional<std::string>(*first.title)
                                   : toolSummary(first.name, first.toolType, *first.input);
    }
    group.calls.push_back(std::move(call));
    entry.starts.push_back(
        CallRef{turnIndex, std::uint32_t(turn.work.size() - 1), std::uint32_t(group.calls.size() - 1)});
}

bool TurnsBuilder::addResult(const Payload::ToolCompleted& completed) {
    const ToolResult& result = completed.result;
    CallEntry& entry = calls_[completed.callId];
    bool hadResult = entry.hasResult;
    bool hadImages = entry.resultHasImages;
    entry.hasResult = true;
    entry.resultHasImages = !result.images.empty();
    entry.resultCut = result.cut;
    if (entry.starts.empty()) {
        entry.early = &result;
        return true;
    }
    // A call that gains images stands alone from then on; one that loses them might rejoin its neighbours,
    // which only a full fold places right.
    if (hadResult && hadImages && result.images.empty()) return false;
    // Calls are found by where they stand, not by their event's id, which another event may share.
    std::vector<CallRef> alone;
    for (const CallRef& ref : entry.starts) {
        ToolCall& call = callAt(ref);
        bool wasAlone = standsAlone(call);
        call.output = result.text;
        call.state = result.isError ? ToolState::failed : ToolState::done;
        call.images = result.images;
        call.cut = result.cut || inputCut(*call.input);
        if (!wasAlone && standsAlone(call)) alone.push_back(ref);
    }
    // A split moves only what stands after it, so the last goes first and the others' places still hold.
    std::sort(alone.begin(), alone.end(), [](const CallRef& a, const CallRef& b) {
        return std::tie(a.turn, a.item, a.call) > std::tie(b.turn, b.item, b.call);
    });
    for (const CallRef& ref : alone) splitAround(ref);
    return true;
}

// Takes the call at `ref` out of its run: the calls before it and after it become runs of their own.
void TurnsBuilder::splitAround(const CallRef& at) {
    Turn& turn = turns_[at.turn];
    bool lastRun = open_ && at.turn + 1 == turns_.size() && runOpen_ && at.item + 1 == turn.work.size();
    Item& item = turn.work[at.item];
    auto* group = std::get_if<GroupItem>(&item.kind);
    if (!group) {
        if (lastRun) closeRun();
        return;
    }
    // Pieces of a group whose calls all act on one thing, or each on its own thing, are the same, and need
    // not ask their calls again: many calls split one by one out of a long group must not each re-read it.
    bool oneTarget = group->targets == 1;
    bool allApart = group->targets == int(group->calls.size());
    std::optional<std::string> target = std::move(group->target);
    auto piece = [&](std::vector<ToolCall> calls) {
        if (calls.size() == 1 || !(oneTarget || allApart)) return runItem(std::move(calls));
        GroupItem made{"group-" + calls.front().id,
                       calls.front().name,
                       {},
                       oneTarget ? 1 : int(calls.size()),
                       oneTarget ? target : std::nullopt};
        made.calls = std::move(calls);
        return Item{std::move(made)};
    };

    std::vector<ToolCall> calls = std::move(group->calls);
    std::vector<ToolCall> after(std::make_move_iterator(calls.begin() + at.call + 1),
                                std::make_move_iterator(calls.end()));
    ToolCall alone = std::move(calls[at.call]);
    calls.resize(at.call);
    if (lastRun && allApart && !after.empty()) {
        // The open run's keys were the group's; those of the calls that leave it go.
        for (const ToolCall& call : calls) runKeys_.erase(targetKey(call));
        runKeys_.erase(targetKey(alone));
    }

    std::vector<Item> pieces;
    if (!calls.empty()) pieces.push_back(piece(std::move(calls)));
    pieces.push_back(Item{std::move(alone)});
    bool hasAfter = !after.empty();
    bool afterIsGroup = after.size() > 1;
    if (hasAfter) pieces.push_back(piece(std::move(after)));

    turn.work[at.item] = std::move(pieces.front());
    turn.work.insert(turn.work.begin() + at.item + 1, std::make_move_iterator(pieces.begin() + 1),
                     std::make_move_iterator(pieces.end()));
    // The calls of the new items and of every item after them moved.
    reindexTurn(at.turn, at.item);

    if (lastRun) {
        if (!hasAfter) {
            closeRun();
        } else if (!afterIsGroup) {
            // A lone call's key is made when the next call joins it.
            runKeys_.clear();
        } else if (!allApart) {
            runKeys_.clear();
            for (const ToolCall& call : turn.work.back().as<GroupItem>()->calls)
                runKeys_.insert(targetKey(call));
        }
    }
}

// Points the references of the calls of one turn's items from `from` on at where the calls now stand.
void TurnsBuilder::reindexTurn(std::uint32_t turn, std::uint32_t from) {
    auto eachCall = [&](auto&& visit) {
        const std::vector<Item>& work = turns_[turn].work;
        for (std::uint32_t i = from; i < work.size(); ++i) {
            if (const auto* call = work[i].as<ToolCall>()) visit(*call, i, 0u);
            if (const auto* group = work[i].as<GroupItem>())
                for (std::uint32_t k = 0; k < group->calls.size(); ++k) visit(group->calls[k], i, k);
        }
    };
    eachCall([&](const ToolCall& call, std::uint32_t, std::uint32_t) {
        std::erase_if(calls_.find(*call.callId)->starts,
                      [&](const CallRef& ref) { return ref.turn == turn && ref.item >= from; });
    });
    eachCall([&](const ToolCall& call, std::uint32_t item, std::uint32_t index) {
        calls_.find(*call.callId)->starts.push_back(CallRef{turn, item, index});
    });
}

ToolCall& TurnsBuilder::callAt(const CallRef& ref) {
    Item& item = turns_[ref.turn].work[ref.item];
    if (auto* group = std::get_if<GroupItem>(&item.kind)) return group->calls[ref.call];
    return std::get<ToolCall>(item.kind);
}

// "3 tool calls · 1 message", or "2 steps".
std::string summaryLabel(std::span<const Item> items) {
    std::size_t calls = 0, messages = 0;
    for (const Item& item : items) {
        if (item.as<ToolCall>()) ++calls;
        if (const auto* group = item.as<GroupItem>()) calls += group->calls.size();
        if (item.as<TextItem>()) ++messages;
    }
    auto counted = [](std::size_t n, const char* noun) {
        return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
    };
    std::string label;
    if (calls) label = counted(calls, "tool call");
    if (messages) label += (label.empty() ? "" : " · ") + counted(messages, "message");
    return label.empty() ? counted(items.size(), "step") : label;
}

std::vector<ImageRef> foldedImages(std::span<const Item> items) {
    std::vector<ImageRef> images;
    for (const Item& item : items) {
        if (const auto* call = item.as<ToolCall>())
            images.insert(images.end(), call->images.begin(), call->images.end());
        if (const auto* group = item.as<GroupItem>())
            for (const ToolCall& call : group->calls)
                images.insert(images.end(), call.images.begin(), call.images.end());
    }
    return images;
}

std::string_view stripSender(std::string_view text, const std::optional<std::string>& title,
                             const std::optional<std::string>& id, bool bot) {
    if (!title || !id) return text;
    std::string sender =
        std::string("the Vorn ") + (bot ? "bot" : "session") + " \"" + *title + "\" (" + *id + ")";
    std::string_view rest = text;
    std::string message = "[message from " + sender;
    std::string reply = "[reply from " + sender;
    if (rest.starts_with(message))
        rest.remove_prefix(message.size());
    else if (rest.starts_with(reply))
        rest.remove_prefix(reply.size());
    else
        return text;
    constexpr std::string_view end = "]\n\n";
    if (!(rest.starts_with(end) || rest.starts_with(" on ") || rest.starts_with("; ") ||
          rest.starts_with(" to your question")))
        return text;
    std::size_t found = rest.find(end);
    if (found == std::string_view::npos) return text;
    return rest.substr(found + end.size());
}

}  // namespace island::transcript
