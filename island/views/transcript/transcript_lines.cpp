/*
 * Turns parts of a transcript turn into drawn lines in two stages. Plain functions first reduce
 * the transcript's data to small value models, choosing the wording, the newest text and the
 * newest call; view functions then draw from those models alone inside a component. A live turn
 * stacks its prompt bubble, latest message and activity line, reusing the single-call line for the
 * last. Thumbnails take their click handler from the environment instead of a parameter, so
 * whatever encloses them decides what opening an image does.
 */
#include "island/views/transcript/transcript_lines.h"

#include <utility>

#include "island/transcript/routine_error.h"
#include "island/transcript/tool_summary.h"
#include "island/ui/thumbnail_row.h"
#include "island/views/card/notch_shape.h"
#include "island/views/image_views.h"
#include "island/views/style/type_scale.h"
#include "island/views/transcript/message_text.h"

namespace island::views::transcript {

namespace model = island::transcript;

namespace {

// Passes the length explicitly, so the view needs no terminating null. The QString holds its own
// copy and may outlive the bytes behind the view.
QString utf8Text(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The first line of `text` that is not empty; the whole text when every line is.
std::string_view firstLine(std::string_view text) {
    // For "\n\nabc" the start moves 0, 1, 2 and the result is "abc"; for "\n" it runs past the end
    // and the whole text comes back. A line of spaces counts as not empty. The result points into
    // the argument, so it must not outlive it.
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) return text.substr(start, end - start);
        start = end + 1;
    }
    return text;
}

// Decides both the summary and the verb of a call, so the two stay in agreement.
bool isMcp(std::string_view name) {
    return name.starts_with("mcp__");
}

}  // namespace

CallLineModel callLineModel(const model::ToolCall& call) {
    // A routine error leaves the line unmarked: it is neither pending nor failed, and so reads
    // like a finished call.
    CallLineModel line;
    line.pending = call.state == model::ToolState::pending;
    line.failed = call.state == model::ToolState::failed && !model::isRoutineError(call.output);

    // The order is a precedence: an MCP name wins even when the call carries a title, and a title
    // wins over a summary derived from the input, which is read only in the last branch.
    std::optional<std::string> summary;
    if (isMcp(call.name)) {
        summary = model::mcpSummary(call.name);
    } else if (call.title) {
        summary = std::string(*call.title);
    } else {
        summary = model::toolSummary(call.name, call.toolType, *call.input);
    }
    if (summary) line.summary = utf8Text(firstLine(*summary));

    if (isMcp(call.name)) {
        // This verb is the same whether the call is pending or over. For other tools with known
        // verbs, a failed call takes the past form, since only pending selects the present; a tool
        // without known verbs shows its raw name.
        line.verb = QStringLiteral("MCP");
    } else if (const model::ToolVerbs* verbs = model::toolVerbs(call.name)) {
        line.verb = utf8Text(line.pending ? verbs->present : verbs->past);
    } else {
        line.verb = utf8Text(call.name);
    }
    return line;
}

// Text and call are searched for separately, each from the end, because either may be the newer.
// With work of text A, call 1, text B and a group of calls 2 and 3, the model gets text B and call
// 3.
LiveTurnModel liveTurnModel(const model::Turn& turn) {
    LiveTurnModel live;
    if (turn.prompt) {
        live.prompt = std::string(turn.prompt->text);
        live.promptImages = turn.prompt->images;
    }
    for (auto item = turn.work.rbegin(); item != turn.work.rend(); ++item) {
        if (const auto* text = item->as<model::TextItem>()) {
            live.latestText = text->text;
            break;
        }
    }
    for (auto item = turn.work.rbegin(); item != turn.work.rend(); ++item) {
        const model::ToolCall* call = item->as<model::ToolCall>();
        // A group stands for its last call. An empty group leaves the pointer null, so the search
        // goes on to earlier items.
        if (const auto* group = item->as<model::GroupItem>(); group && !group->calls.empty()) {
            call = &group->calls.back();
        }
        if (call) {
            // The state is not checked: a finished call stays as the activity, in its past form,
            // until a newer one is added.
            live.callId = call->id;
            live.call = callLineModel(*call);
            break;
        }
    }
    return live;
}

ui::View CallLine(const model::ToolCall& call) {
    return CallLine(callLineModel(call));
}

namespace {

// The looks of the transcript's lines; opacities are of white.
struct CallLineStyle {
    static constexpr double textSize = style::type::body;
    static constexpr double verbOpacity = 0.55;
    static constexpr double summaryOpacity = 0.35;
    static constexpr double spacing = 6;
    // The shimmer's sweep over a call still running, in seconds.
    static constexpr double shimmerPeriod = 2.0;
};

struct LiveTurnStyle {
    static constexpr double workingOpacity = 0.5;
    static constexpr double spacing = 8;
    static constexpr double activityFade = 0.15;
};

struct PromptBubbleStyle {
    static constexpr double textSize = style::type::body;
    static constexpr int lineLimit = 2;
    static constexpr double textOpacity = 0.85;
    static constexpr double insetX = 10;
    static constexpr double insetY = 6;
    static constexpr double radius = 12;
    static constexpr double fillOpacity = 0.1;
    static constexpr double spacing = 4;
    // The bubble keeps to the trailing side, this far from the leading edge at most.
    static constexpr double leadingInset = 64;
};

struct ThumbnailsStyle {
    // The desktop test tells thumbnails from viewed pictures by pixel counts based on this
    // 44-point side, so its limits must change along with it.
    static constexpr double side = 44;
    static constexpr double radius = 8;
    static constexpr double spacing = 4;
};

struct FailureLineStyle {
    static constexpr double textSize = style::type::callout;
    static constexpr int lineLimit = 3;
};

}  // namespace

// Pending and failed come from one state and exclude each other, so a shimmering verb is never
// red. Failure colours the verb alone; the summary stays dim and loses its middle when too long,
// keeping both ends.
ui::View CallLine(CallLineModel model) {
    return ui::Component(std::move(model), [](ui::Context&, const CallLineModel& line) {
        std::vector<ui::View> parts{
            shimmer(ui::Text(line.verb).foregroundStyle(
                        line.failed ? ui::Color::red() : ui::Color::white(1, CallLineStyle::verbOpacity)),
                    line.pending, CallLineStyle::shimmerPeriod)};
        if (line.summary) {
            parts.push_back(ui::Text(*line.summary)
                                .font(ui::Font::system(CallLineStyle::textSize).monospaced())
                                .foregroundStyle(ui::Color::white(1, CallLineStyle::summaryOpacity))
                                .lineLimit(1)
                                .truncationMode(ui::TruncationMode::middle));
        }
        return ui::HStack({.spacing = CallLineStyle::spacing}, std::move(parts))
            .font(ui::Font::system(CallLineStyle::textSize));
    });
}

ui::View LiveTurn(const model::Turn& turn) {
    return LiveTurn(liveTurnModel(turn));
}

// The activity row is present even when prompt and text are absent. "Working" shows only while the
// turn has no call at all, and its missing call id is what makes the first call count as a change.
ui::View LiveTurn(LiveTurnModel model) {
    return ui::Component(std::move(model), [](ui::Context&, const LiveTurnModel& live) {
        std::vector<ui::View> rows;
        if (live.prompt)
            rows.push_back(PromptBubble(QString::fromStdString(*live.prompt), live.promptImages));
        if (live.latestText) rows.push_back(MessageText(*live.latestText));
        ui::View activity =
            live.call ? CallLine(*live.call)
                      : shimmer(ui::Text("Working")
                                    .font(ui::Font::system(CallLineStyle::textSize))
                                    .foregroundStyle(ui::Color::white(1, LiveTurnStyle::workingOpacity)),
                                true, CallLineStyle::shimmerPeriod);
        // A new call, or the change between a call and "Working", fades; updates of the same call do not.
        rows.push_back(
            ui::ZStack(ui::Alignment::leading, {activity.id(ui::Identity(live.callId.value_or(std::string())))
                                                    .transition(ui::Transition::opacity())})
                .animation(ui::Animation::easeOut(LiveTurnStyle::activityFade), live.callId));
        return ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = LiveTurnStyle::spacing},
                          std::move(rows));
    });
}

// Images stand above the text, and either part is left out when empty. The text is padded before
// its background is applied, so the fill covers the insets too.
ui::View PromptBubble(QString text, std::vector<ImageRef> images) {
    std::vector<ui::View> parts;
    if (!images.empty()) parts.push_back(Thumbnails(std::move(images)));
    if (!text.isEmpty()) {
        parts.push_back(
            ui::Text(text)
                .font(ui::Font::system(PromptBubbleStyle::textSize))
                .lineLimit(PromptBubbleStyle::lineLimit)
                .foregroundStyle(ui::Color::white(1, PromptBubbleStyle::textOpacity))
                .padding(ui::Edges::horizontal, PromptBubbleStyle::insetX)
                .padding(ui::Edges::vertical, PromptBubbleStyle::insetY)
                .background(ui::RoundedRectangle(PromptBubbleStyle::radius, ui::Corners::continuous)
                                .fill(ui::Color::white(1, PromptBubbleStyle::fillOpacity))));
    }
    // The frame fills the width left after the leading inset: in a 488-point column that is 424
    // points, with the bubble at their trailing edge.
    return ui::VStack({.alignment = ui::HorizontalAlignment::trailing, .spacing = PromptBubbleStyle::spacing},
                      std::move(parts))
        .frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::trailing})
        .padding(ui::Edges::leading, PromptBubbleStyle::leadingInset);
}

// Each button keeps the whole list and its own index, so the handler can step from the clicked
// image to its neighbours. Without a handler in the environment a click does nothing. Ids are
// positions, which keeps two equal images apart.
ui::View Thumbnails(std::vector<ImageRef> images) {
    return ui::Component(std::move(images), [](ui::Context& context, const std::vector<ImageRef>& images) {
        const ViewImage::Value open = context.environment<ViewImage>();
        std::vector<ui::View> buttons;
        buttons.reserve(images.size());
        for (std::size_t i = 0; i < images.size(); ++i) {
            buttons.push_back(
                ui::Button(
                    [open, images, i] {
                        if (open) open(images, int(i));
                    },
                    RemoteImage(images[i], true)
                        .frame(ThumbnailsStyle::side, ThumbnailsStyle::side)
                        .clipShape(ui::RoundedRectangle(ThumbnailsStyle::radius, ui::Corners::continuous))
                        .contentShape(ui::Rectangle()))
                    .id(int(i)));
        }
        return ui::ThumbnailRow(ThumbnailsStyle::spacing, ui::Group(std::move(buttons)));
    });
}

// Draws whatever text it is given in red; the routine-error check applied to calls is not made
// here.
ui::View FailureLine(QString text) {
    return ui::Label(text, "exclamationmark.circle.fill")
        .font(ui::Font::system(FailureLineStyle::textSize))
        .foregroundStyle(ui::Color::red())
        .lineLimit(FailureLineStyle::lineLimit);
}

}  // namespace island::views::transcript
