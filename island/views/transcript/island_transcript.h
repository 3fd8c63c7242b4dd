#pragma once

// The island card's transcript of the targeted session: the newest turns, folded from the Store's events
// as they arrive, earlier turns revealed and paged in on demand, the running turn drawn live, and the
// session opened in the desktop app from a turn's summary.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "island/protocol/agent_event.h"
#include "island/protocol/keys.h"
#include "island/protocol/session_types.h"
#include "island/transcript/turns.h"
#include "island/ui/view.h"

namespace island::views::transcript {

// What a settled turn shows, owned.
struct SettledTurnModel {
    std::optional<std::string> prompt;
    std::vector<ImageRef> promptImages;
    std::optional<std::string> summary;   // the summary line; none when the work holds only the prompt
    std::vector<ImageRef> images;         // the tool calls' images
    std::optional<PooledText> finalText;  // the event's own, shared
    std::optional<std::string> failure;
    bool operator==(const SettledTurnModel&) const = default;
};
SettledTurnModel settledTurnModel(const island::transcript::Turn& turn);

ui::View SettledTurn(SettledTurnModel model);

// The text of a queued message's bubble: its text, else how many files it carries.
QString queuedLabel(const Queued& queued);

// Reads the Store's parts in the environment (store_environment.h): the session's item, transcript, queue
// and errors, observing only the parts that hold them, and opens and pages the transcript through
// `TranscriptLoads`. Sets `ImageServer` to the session's server for everything inside, whose images read
// its link when they load.
ui::View IslandTranscript(SessionKey key, std::function<void()> openInApp);

// The transcript as the island card holds it: identified by its session, so another task starts afresh;
// an image clicked inside opens the card's viewer (`IslandPart::setViewing`); it comes
// in with a fade and leaves with a quick one.
ui::View CardTranscript(SessionKey key, std::function<void()> openInApp);

}  // namespace island::views::transcript
