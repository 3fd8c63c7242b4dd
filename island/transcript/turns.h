#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "island/protocol/agent_event.h"
#include "island/protocol/json.h"

namespace island::transcript {

// Turns borrow their texts from the events they are built from (views into the events' strings), so that
// building them copies no message or tool output: they stay valid while those events are neither changed nor
// moved. Build them again after the events change, as the views do on each draw.

enum class ToolState { pending, done, failed };

// The input of a call that has none.
inline const JSON noInput{};

// One tool call with what its result said, if it has one yet.
struct ToolCall {
    std::string id{};  // the event that started the call
    std::string_view name{};
    std::string_view toolType{};
    const JSON* input = &noInput;
    std::optional<std::string_view> title{};
    std::optional<std::string_view> output{};
    ToolState state = ToolState::done;
    std::vector<ImageRef> images{};
    std::optional<std::string_view> callId{};
    bool cut = false;  // the input or the result was cut short by the server

    bool operator==(const ToolCall& other) const;
};

// A message of the agent.
struct TextItem {
    std::string id{};
    PooledText text{};  // the event's own, shared
    bool operator==(const TextItem&) const = default;
};

// Two or more consecutive calls of one tool. `targets` counts the distinct things they act on; `target` is
// that thing when there is just one. The calls are a deque so that a live result can take calls off
// either end without moving the others.
struct GroupItem {
    std::string id{};  // "group-" and the first call's id
    std::string_view name{};
    std::deque<ToolCall> calls{};
    int targets = 0;
    std::optional<std::string> target{};
    bool operator==(const GroupItem&) const = default;
};

// A message of the user that was queued while the turn ran.
struct PromptItem {
    std::string id{};
    std::string_view text{};
    std::optional<std::string_view> from{};
    std::vector<ImageRef> images{};
    bool operator==(const PromptItem&) const = default;
};

// An error the agent reported during the turn.
struct FailureItem {
    std::string id{};
    std::string_view text{};
    bool operator==(const FailureItem&) const = default;
};

// One step of a turn's work. A lone tool call is held as a `ToolCall`.
struct Item {
    std::variant<TextItem, ToolCall, GroupItem, PromptItem, FailureItem> kind{};

    // The item's identity in lists.
    const std::string& id() const;

    template <typename T>
    const T* as() const {
        return std::get_if<T>(&kind);
    }
    bool operator==(const Item&) const = default;
};

// The user message that opened a turn, without the header of a relayed message.
struct Prompt {
    std::string_view text{};
    std::optional<std::string_view> from{};  // the session or bot it was relayed from
    std::vector<ImageRef> images{};
    bool operator==(const Prompt&) const = default;
};

// One message of the user and the work the agent did for it.
struct Turn {
    std::string id{};  // the opening user message's id, or "head-" and the id of the event that opened it
    std::optional<Prompt> prompt{};
    std::vector<Item> work{};
    bool completed = false;
    std::optional<std::string_view> failure{};
    std::optional<PooledText> finalText{};
    bool finalLifted = false;  // `finalText` was the last item of the work and left it

    bool operator==(const Turn&) const = default;
};

// The turns of a session's events, oldest first. `busy` tells that the session's agent runs now, which
// leaves the calls of the last turn that have no result pending.
std::vector<Turn> buildTurns(std::span<const AgentEvent> events, bool busy);

// Keeps the turns of one session's events and follows the events as they grow, so that a live event costs
// the work of that event rather than a fold of the whole transcript. Gives the same turns as `buildTurns`.
//
//     TurnsBuilder builder;
//     const auto& turns = builder.update(transcript.events, status == "in_progress");
class TurnsBuilder {
  public:
    // The turns of `events`. When `events` are the events of the last update, in the same buffer, with more
    // at the end, only those are folded in. Anything else (an older page in front, a fresh read that made a
    // new list, a grown buffer) folds them all again.
    const std::vector<Turn>& update(std::span<const AgentEvent> events, bool busy);

    const std::vector<Turn>& turns() const { return turns_; }

  private:
    friend std::vector<Turn> buildTurns(std::span<const AgentEvent> events, bool busy);

    // Where one call stands: its turn, its item's slot and its serial number in the item. Slots and serials
    // stay with an item and a call while items are put in front of them or calls leave a group's ends, so a
    // split touches only what it moves.
    struct CallRef {
        std::uint32_t turn = 0;
        std::uint32_t slot = 0;
        std::uint32_t serial = 0;
        bool operator==(const CallRef&) const = default;
    };
    // The slots of one turn's items: a slot's place in the work, each place's slot, and the serial of the
    // first call of each slot's item (a call's index in its group is its serial less that).
    struct TurnSlots {
        std::vector<std::uint32_t> place;
        std::vector<std::uint32_t> slotAt;
        std::vector<std::uint32_t> front;
    };
    // How many calls of a group act on each thing (`targetKey`).
    using TargetCounts = std::unordered_map<std::string, int>;
    // Everything known about one call id.
    struct CallEntry {
        std::vector<CallRef> starts;
        const ToolResult* early = nullptr;  // a result that came before any start
        const ToolResult* last = nullptr;   // during a full fold: the call's last result among the events
        bool hasResult = false;
        bool resultHasImages = false;
        bool resultCut = false;
        bool superseded = false;  // a new user turn began while the call had no result
    };
    // Call ids to their entries. The entries live side by side in one vector, found through a table of
    // their places (open addressing), so that a full fold allocates a few times rather than once per call.
    // A reference to an entry is valid until the next call id is added.
    class CallTable {
      public:
        CallEntry& operator[](std::string_view id);
        CallEntry* find(std::string_view id);
        void reserve(std::size_t calls);
        void clear();
        auto begin() { return entries_.begin(); }
        auto end() { return entries_.end(); }

      private:
        std::size_t slotOf(std::string_view id) const;
        void rehash(std::size_t size);

        std::vector<std::pair<std::string_view, CallEntry>> entries_;
        std::vector<std::uint32_t> slots_;  // an entry's index plus one; 0 for a free slot
    };

    void reset(bool busy);
    void foldAll(std::span<const AgentEvent> events);
    // False when the event changes what was built in a way that only a full fold gets right.
    bool fold(const AgentEvent& event);
    void setBusy(bool busy);

    Turn& openTurn(Turn turn);
    Turn& openHead(const AgentEvent& event);
    // Adds an item at the end of the last turn; answers its slot.
    std::uint32_t pushItem(Item item);
    void popItem();
    // Puts items into a turn's work at `place`; answers their slots.
    std::vector<std::uint32_t> insertItems(std::uint32_t turn, std::uint32_t place, std::vector<Item> items);
    void close();
    void closeRun();
    void addCall(const AgentEvent& event, const Payload::ToolStarted& started);
    bool addResult(const Payload::ToolCompleted& completed);
    void splitAround(const CallRef& where);
    // Points the reference of the call that stood at `from` at `to`.
    void moved(std::string_view callId, const CallRef& from, const CallRef& to);
    ToolCall& callAt(const CallRef& ref);
    static std::uint64_t groupKey(std::uint32_t turn, std::uint32_t slot) {
        return (std::uint64_t(turn) << 32) | slot;
    }

    std::vector<Turn> turns_;
    std::vector<TurnSlots> slots_;  // one per turn
    bool open_ = false;             // the last turn is still being built
    bool runOpen_ = false;  // the last item of the open turn is a run that more calls of its tool may join
    // The target counts of each group, by turn and slot.
    std::unordered_map<std::uint64_t, TargetCounts> groupTargets_;
    // Call ids are views into the events, like the turns' texts.
    std::vector<std::string_view> waiting_;  // call ids started without a result since the last user turn
    CallTable calls_;
    bool busy_ = false;

    std::size_t consumed_ = 0;
    const AgentEvent* data_ = nullptr;
    std::string firstId_;
    std::string lastId_;
};

// "3 tool calls · 1 message", or "2 steps" when the items hold neither.
std::string summaryLabel(std::span<const Item> items);

// The images of every tool call among the items, in order.
std::vector<ImageRef> foldedImages(std::span<const Item> items);

// The text of a message relayed from the session or bot named by `title` and `id`, without the header
// that names its sender.
std::string_view stripSender(std::string_view text, std::optional<std::string_view> title,
                             std::optional<std::string_view> id, bool bot);

}  // namespace island::transcript
