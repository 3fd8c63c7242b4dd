/*
 * Reads a server's live picture: asks and tasks must be present, the other lists may be missing,
 * and only stalls lets single entries fail.
 */
#include "island/protocol/live_state.h"

namespace island {

LiveState LiveState::read(const Reader& r) {
    return {
        .asks = r.required<std::vector<AgentEvent>>("asks"),
        .tasks = r.required<std::vector<AgentEvent>>("tasks"),
        .queued = r.optional<std::vector<QueueChanged>>("queued"),
        .serving = r.optional<std::vector<ServingEvent>>("serving"),
        .boat = r.optional<std::vector<BoatAlert>>("boat"),
        .stalls = r.optional<std::vector<Lenient<BotStalls>>>("stalls"),
    };
}

}  // namespace island
