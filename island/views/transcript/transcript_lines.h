#pragma once

// The small views a transcript is drawn from: the live turn of a running session, the one-line tool call,
// the bubble of the user's prompt, a row of image thumbnails and the red failure line. Each takes what it
// shows as its own copy (turns only borrow their texts from the events), so a line whose content is as it
// was keeps its subtree when the transcript is drawn again.

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "island/protocol/agent_event.h"
#include "island/transcript/turns.h"
#include "island/ui/view.h"

namespace island::views::transcript {

// What a tool-call line shows.
struct CallLineModel {
    QString verb;                    // "MCP", the table's present or past verb, or the tool's own name
    std::optional<QString> summary;  // the summary's first non-empty line
    bool pending = false;            // the verb shimmers
    bool failed = false;             // the verb is red
    bool operator==(const CallLineModel&) const = default;
};
CallLineModel callLineModel(const island::transcript::ToolCall& call);

// What the live turn shows: its prompt, its latest message and its current call ("Working" without one).
struct LiveTurnModel {
    std::optional<std::string> prompt;
    std::vector<ImageRef> promptImages;
    std::optional<PooledText> latestText;  // the event's own, shared
    std::optional<std::string> callId;     // the current call, whose change animates the activity line
    std::optional<CallLineModel> call;
    bool operator==(const LiveTurnModel&) const = default;
};
LiveTurnModel liveTurnModel(const island::transcript::Turn& turn);

ui::View LiveTurn(const island::transcript::Turn& turn);
ui::View LiveTurn(LiveTurnModel model);
ui::View CallLine(const island::transcript::ToolCall& call);
ui::View CallLine(CallLineModel model);
// The user's message on the trailing side: its images, then its text on at most two lines in a bubble.
ui::View PromptBubble(QString text, std::vector<ImageRef> images);
// 44-point thumbnails that open the viewer (`ViewImage`) on the whole list at the one clicked.
ui::View Thumbnails(std::vector<ImageRef> images);
ui::View FailureLine(QString text);

}  // namespace island::views::transcript
