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

std::optional<std::string_view> viewOf(const std::optional<PooledText>& text) {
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
    group.calls.assign(std::make_move_iterator(calls.begin()), std::make_move_iterator(calls.end()));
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
    slots_.clear();
    open_ = false;
    runOpen_ = false;
    groupTargets_.clear();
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
        std::string_view text = stripSender(message->text, viewOf(message->fromTitle),
                                            viewOf(message->fromId), message->fromBot.has_value());
        if (message->queued && open_) {
            closeRun();
            pushItem(Item{PromptItem{event.id.str(), text, viewOf(message->fromTitle), message->images}});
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
        openTurn(Turn{event.id.str(), Prompt{text, viewOf(message->fromTitle), message->images}});
    } else if (const auto* said = payload.as<Payload::AssistantText>()) {
        if (text::trimWhiteSpace(said->text).empty()) return true;
        openHead(event);
        closeRun();
        pushItem(Item{TextItem{event.id.str(), said->text}});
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
        pushItem(Item{FailureItem{event.id.str(), error->message}});
    }
    return true;
}

Turn& TurnsBuilder::openTurn(Turn turn) {
    turns_.push_back(std::move(turn));
    turns_.back().work.reserve(typicalWork);
    slots_.emplace_back();
    open_ = true;
    return turns_.back();
}

Turn& TurnsBuilder::openHead(const AgentEvent& event) {
    if (!open_) openTurn(Turn{"head-" + event.id.str()});
    return turns_.back();
}

std::uint32_t TurnsBuilder::pushItem(Item item) {
    std::vector<Item>& work = turns_.back().work;
    TurnSlots& spots = slots_.back();
    const auto slot = std::uint32_t(spots.place.size());
    work.push_back(std::move(item));
    spots.place.push_back(std::uint32_t(work.size() - 1));
    spots.slotAt.push_back(slot);
    spots.front.push_back(0);
    return slot;
}

void TurnsBuilder::popItem() {
    turns_.back().work.pop_back();
    slots_.back().slotAt.pop_back();
}

std::vector<std::uint32_t> TurnsBuilder::insertItems(std::uint32_t turn, std::uint32_t place,
                                                     std::vector<Item> items) {
    std::vector<Item>& work = turns_[turn].work;
    TurnSlots& spots = slots_[turn];
    std::vector<std::uint32_t> made;
    for (std::size_t i = 0; i < items.size(); ++i) {
        made.push_back(std::uint32_t(spots.place.size()));
        spots.place.push_back(0);
        spots.front.push_back(0);
    }
    work.insert(work.begin() + place, std::make_move_iterator(items.begin()),
                std::make_move_iterator(items.end()));
    spots.slotAt.insert(spots.slotAt.begin() + place, made.begin(), made.end());
    // The items from `place` on stand one or more places further; their spots say where.
    for (std::uint32_t at = place; at < spots.slotAt.size(); ++at) spots.place[spots.slotAt[at]] = at;
    return made;
}

void TurnsBuilder::closeRun() {
    runOpen_ = false;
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
        if (last && text::trimWhiteSpace(last->text) == text::trimWhiteSpace(*turn.failure)) popItem();
    }
    if (!turn.completed) return;
    if (const TextItem* last = lastText()) {
        turn.finalText = last->text;
        popItem();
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
    ToolCall call{event.id.str(), started.name, started.toolType, &started.input, viewOf(started.title)};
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
        std::uint32_t slot = pushItem(Item{std::move(call)});
        runOpen_ = !alone;
        entry.starts.push_back(CallRef{turnIndex, slot, slots_.back().front[slot]});
        return;
    }
    // The call joins the run: a lone call becomes a group of two, or the group grows.
    const std::uint32_t slot = slots_.back().slotAt.back();
    TargetCounts& targets = groupTargets_[groupKey(turnIndex, slot)];
    if (ToolCall* single = std::get_if<ToolCall>(&run->kind)) {
        targets.clear();
        ++targets[targetKey(*single)];
        GroupItem group{"group-" + single->id, single->name, {}, 0, std::nullopt};
        group.calls.push_back(std::move(*single));
        run->kind = std::move(group);
    }
    auto& group = std::get<GroupItem>(run->kind);
    ++targets[targetKey(call)];
    group.targets = int(targets.size());
    if (group.targets != 1) {
        group.target.reset();
    } else if (!group.target) {
        const ToolCall& first = group.calls.front();
        group.target = first.title ? std::optional<std::string>(*first.title)
                                   : toolSummary(first.name, first.toolType, *first.input);
    }
    group.calls.push_back(std::move(call));
    entry.starts.push_back(
        CallRef{turnIndex, slot, std::uint32_t(slots_.back().front[slot] + group.calls.size() - 1)});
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
    std::vector<std::size_t> alone;
    for (std::size_t k = 0; k < entry.starts.size(); ++k) {
        ToolCall& call = callAt(entry.starts[k]);
        bool wasAlone = standsAlone(call);
        call.output = result.text;
        call.state = result.isError ? ToolState::failed : ToolState::done;
        call.images = result.images;
        call.cut = result.cut || inputCut(*call.input);
        if (!wasAlone && standsAlone(call)) alone.push_back(k);
    }
    // A split points the references of the calls it moves at their new places, these among them, so each
    // is read again just before its own split.
    const std::string_view callId = completed.callId;
    for (std::size_t k : alone) splitAround(calls_.find(callId)->starts[k]);
    return true;
}

// Takes the call at `at` out of its run: the calls before it and after it become runs of their own. The
// larger of the two stays where it is, as the same item, and only the smaller one and the call move, so that
// many calls taken one by one out of a long group cost what they move, not the group's length.
void TurnsBuilder::splitAround(const CallRef& where) {
    // A copy: `where` may be one of the references this split points elsewhere.
    const CallRef at = where;
    Turn& turn = turns_[at.turn];
    TurnSlots& spots = slots_[at.turn];
    const std::uint32_t place = spots.place[at.slot];
    const bool lastRun = open_ && at.turn + 1 == turns_.size() && runOpen_ && place + 1 == turn.work.size();
    auto* group = std::get_if<GroupItem>(&turn.work[place].kind);
    if (!group) {
        if (lastRun) closeRun();
        return;
    }
    const std::uint64_t key = groupKey(at.turn, at.slot);
    TargetCounts& targets = groupTargets_[key];
    auto leaves = [&](const ToolCall& call) {
        auto found = targets.find(targetKey(call));
        if (found != targets.end() && --found->second == 0) targets.erase(found);
    };

    const std::size_t index = at.serial - spots.front[at.slot];
    const std::size_t count = group->calls.size();
    const bool before = index <= count - 1 - index;  // the calls before it are the smaller side
    const std::uint32_t first = spots.front[at.slot];
    std::vector<ToolCall> side;
    std::vector<std::uint32_t> sideSerials;  // where the side's calls stood
    std::uint32_t aloneSerial = at.serial;
    ToolCall alone;
    if (before) {
        for (std::size_t i = 0; i < index; ++i) {
            side.push_back(std::move(group->calls.front()));
            group->calls.pop_front();
            sideSerials.push_back(first + std::uint32_t(i));
        }
        alone = std::move(group->calls.front());
        group->calls.pop_front();
        spots.front[at.slot] = first + std::uint32_t(index) + 1;
    } else {
        for (std::size_t i = count - 1; i > index; --i) {
            side.push_back(std::move(group->calls.back()));
            group->calls.pop_back();
            sideSerials.push_back(first + std::uint32_t(i));
        }
        std::reverse(side.begin(), side.end());
        std::reverse(sideSerials.begin(), sideSerials.end());
        alone = std::move(group->calls.back());
        group->calls.pop_back();
    }
    for (const ToolCall& call : side) leaves(call);
    leaves(alone);

    // What stays: a group with its counts, or a lone call that keeps its serial at the slot's front.
    if (group->calls.size() == 1) {
        ToolCall last = std::move(group->calls.front());
        turn.work[place].kind = std::move(last);
        groupTargets_.erase(key);
    } else {
        group->targets = int(targets.size());
        const ToolCall& head = group->calls.front();
        if (before) group->id = "group-" + head.id;
        group->target.reset();
        if (group->targets == 1) {
            group->target = head.title ? std::optional<std::string>(*head.title)
                                       : toolSummary(head.name, head.toolType, *head.input);
        }
    }

    // What moves: the smaller side, as a run of its own, and the call, in their order around what stays.
    const std::string_view aloneId = *alone.callId;
    std::vector<std::string_view> sideIds;
    for (const ToolCall& call : side) sideIds.push_back(*call.callId);
    const bool hasSide = !side.empty();
    const bool sideIsGroup = side.size() > 1;
    std::vector<Item> items;
    if (before) {
        if (hasSide) items.push_back(runItem(std::move(side)));
        items.push_back(Item{std::move(alone)});
    } else {
        items.push_back(Item{std::move(alone)});
        if (hasSide) items.push_back(runItem(std::move(side)));
    }
    const std::vector<std::uint32_t> made =
        insertItems(at.turn, before ? place : place + 1, std::move(items));
    const std::uint32_t aloneSlot = before ? made.back() : made.front();
    const std::uint32_t sideSlot = before ? made.front() : made.back();
    if (sideIsGroup) {
        TargetCounts& counts = groupTargets_[groupKey(at.turn, sideSlot)];
        for (const ToolCall& call :
             std::get<GroupItem>(turns_[at.turn].work[slots_[at.turn].place[sideSlot]].kind).calls)
            ++counts[targetKey(call)];
    }
    for (std::size_t i = 0; i < sideIds.size(); ++i)
        moved(sideIds[i], CallRef{at.turn, at.slot, sideSerials[i]},
              CallRef{at.turn, sideSlot, std::uint32_t(i)});
    moved(aloneId, CallRef{at.turn, at.slot, aloneSerial}, CallRef{at.turn, aloneSlot, 0});

    // The open run goes on with what now ends the work, unless that is the call standing alone.
    if (lastRun && !before && !hasSide) closeRun();
}

void TurnsBuilder::moved(std::string_view callId, const CallRef& from, const CallRef& to) {
    for (CallRef& ref : calls_.find(callId)->starts) {
        if (ref == from) {
            ref = to;
            return;
        }
    }
}

ToolCall& TurnsBuilder::callAt(const CallRef& ref) {
    const TurnSlots& spots = slots_[ref.turn];
    Item& item = turns_[ref.turn].work[spots.place[ref.slot]];
    if (auto* group = std::get_if<GroupItem>(&item.kind))
        return group->calls[ref.serial - spots.front[ref.slot]];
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

std::string_view stripSender(std::string_view text, std::optional<std::string_view> title,
                             std::optional<std::string_view> id, bool bot) {
    if (!title || !id) return text;
    std::string sender = std::string("the Vorn ") + (bot ? "bot" : "session") + " \"";
    sender.append(*title).append("\" (").append(*id).append(")");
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
