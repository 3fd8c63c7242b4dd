/*
 * Defines what a server shares and the snapshot of its live activity, both read from the wire.
 * Sharing and its machines name their members once in fields(), and equality, hashing and reading
 * all go through that list. LiveState has no such list, so a new member there must also be added
 * to its handwritten read.
 */
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "island/protocol/agent_event.h"
#include "island/protocol/boat_alert.h"
#include "island/protocol/bot_types.h"
#include "island/protocol/fields.h"
#include "island/protocol/reader.h"
#include "island/protocol/session_types.h"

namespace island {

// What a server shares: the machines reachable through it.
struct Sharing {
    struct Machine {
        std::string id;  // the machine's identity at that server
        std::string name;

        static constexpr auto fields() {
            return std::tuple{field("id", &Machine::id), field("name", &Machine::name)};
        }
        friend bool operator==(const Machine& a, const Machine& b) { return fieldsEqual(a, b); }
        friend std::size_t hashValue(const Machine& m) { return fieldsHash(m); }
        static Machine read(const Reader& r) { return readFields<Machine>(r); }
    };

    // The default serves values built in code; on the wire the field is required.
    bool on = false;
    std::vector<Machine> machines;

    static constexpr auto fields() {
        return std::tuple{field("on", &Sharing::on), field("machines", &Sharing::machines)};
    }
    friend bool operator==(const Sharing& a, const Sharing& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const Sharing& s) { return fieldsHash(s); }
    static Sharing read(const Reader& r) { return readFields<Sharing>(r); }
};

// Payload of `live_state`: a server's whole live picture in one message.
struct LiveState {
    std::vector<AgentEvent> asks;
    std::vector<AgentEvent> tasks;
    // Without a value the server sent no such list, which differs from sending an empty one.
    std::optional<std::vector<QueueChanged>> queued;
    std::optional<std::vector<ServingEvent>> serving;
    std::optional<std::vector<BoatAlert>> boat;
    // An entry that can't be read stays in place without a value instead of failing the whole
    // message.
    std::optional<std::vector<Lenient<BotStalls>>> stalls;

    static LiveState read(const Reader& r);
};

}  // namespace island
