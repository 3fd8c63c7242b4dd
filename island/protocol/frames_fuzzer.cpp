// Feeds arbitrary bytes through everything the island does with an inbound frame: the header, the
// handshake's answer, replies and every event payload. Reading may fail only with DecodeError (or
// VornError for a reply's "err"); anything else, a crash or a sanitizer report is a bug. Values that read
// must also survive a write and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "island/protocol/agent_event.h"
#include "island/protocol/boat_alert.h"
#include "island/protocol/bot_types.h"
#include "island/protocol/dates.h"
#include "island/protocol/frames.h"
#include "island/protocol/json.h"
#include "island/protocol/live_state.h"
#include "island/protocol/pick_types.h"
#include "island/protocol/pull_request_types.h"
#include "island/protocol/reader.h"
#include "island/protocol/session_types.h"

namespace island {
namespace {

template <typename T>
void tryRead(std::string_view bytes) {
    try {
        (void)decode<T>(bytes);
    } catch (const DecodeError&) {
    } catch (const VornError&) {
    }
}

// A value the island also writes must read back equal to itself.
template <typename T>
void checkWriteBack(std::string_view bytes) {
    std::optional<T> value;
    try {
        value = decode<EventFrame<T>>(bytes).payload;
    } catch (const DecodeError&) {
        return;
    }
    if (!(decode<T>(encode(*value)) == *value)) std::abort();
}

void checkJSONRoundTrip(std::string_view bytes) {
    JSON value;
    try {
        value = decode<JSON>(bytes);
    } catch (const DecodeError&) {
        return;
    }
    std::string written = value.write();
    JSON back = decode<JSON>(written);
    if (!(back == value) || hashValue(back) != hashValue(value) || back.write() != written) std::abort();
    (void)value.message();
}

}  // namespace
}  // namespace island

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace island;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    try {
        Head head = decode<Head>(bytes);
        if (head.err) (void)head.err->message();
    } catch (const DecodeError&) {
    }
    tryRead<Welcome>(bytes);
    tryRead<Reply<JSON>>(bytes);
    tryRead<Reply<std::optional<std::string>>>(bytes);
    tryRead<EventFrame<JSON>>(bytes);

    // Every event payload the store reads, whatever the frame's name says.
    tryRead<EventFrame<AgentEvent>>(bytes);
    tryRead<EventFrame<LiveState>>(bytes);
    tryRead<EventFrame<QueueChanged>>(bytes);
    tryRead<EventFrame<ServingEvent>>(bytes);
    tryRead<EventFrame<StatusEvent>>(bytes);
    tryRead<EventFrame<TitleEvent>>(bytes);
    tryRead<EventFrame<DeletedEvent>>(bytes);
    tryRead<EventFrame<BoatAlerts>>(bytes);
    tryRead<EventFrame<BotStalls>>(bytes);
    tryRead<EventFrame<CloneProgress>>(bytes);
    tryRead<EventFrame<Sharing>>(bytes);
    checkWriteBack<SessionItem>(bytes);
    checkWriteBack<Bot>(bytes);
    checkWriteBack<BotPreview>(bytes);

    // The replies that carry the large and nested values.
    tryRead<Reply<std::optional<Snapshot>>>(bytes);
    tryRead<Reply<std::optional<SessionItem>>>(bytes);
    tryRead<Reply<std::vector<SessionItem>>>(bytes);
    tryRead<Reply<SendOutcome>>(bytes);
    tryRead<Reply<std::optional<std::vector<PrMark>>>>(bytes);
    tryRead<Reply<std::optional<std::map<std::string, BotPreview>>>>(bytes);
    checkJSONRoundTrip(bytes);
    (void)parseDate(bytes);
    return 0;
}
