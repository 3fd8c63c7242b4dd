#include "island/views/transcript/transcript_lines.h"

#include <utility>

#include "island/transcript/routine_error.h"
#include "island/transcript/tool_summary.h"
#include "island/ui/thumbnail_row.h"
#include "island/views/card/notch_shape.h"
#include "island/views/image_views.h"
#include "island/views/transcript/message_text.h"

namespace island::views::transcript {

namespace model = island::transcript;

namespace {

QString utf8Text(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The first line of `text` that is not empty; the whole text when every line is.
std::string_view firstLine(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) return text.substr(start, end - start);
        start = end + 1;
    }
    return text;
}

bool isMcp(std::string_view name) {
    return name.starts_with("mcp__");
}

}  // namespace

CallLineModel callLineModel(const model::ToolCall& call) {
    CallLineModel line;
    line.pending = call.state == model::ToolState::pending;
    line.failed = call.state == model::ToolState::failed && !model::isRoutineError(call.output);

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
        line.verb = QStringLiteral("MCP");
    } else if (const model::ToolVerbs* verbs = model::toolVerbs(call.name)) {
        line.verb = utf8Text(line.pending ? verbs->present : verbs->past);
    } else {
        line.verb = utf8Text(call.name);
    }
    return line;
}

LiveTurnModel liveTurnModel(const model::Turn& turn) {
    LiveTurnModel live;
    if (turn.prompt) {
        live.prompt = std::string(turn.prompt->text);
        live.promptImages = turn.prompt->images;
    }
    for (auto item = turn.work.rbegin(); item != turn.work.rend(); ++item) {
        if (const auto* text = item->as<model::TextItem>()) {
            live.latestText = std::string(text->text);
            break;
        }
    }
    for (auto item = turn.work.rbegin(); item != turn.work.rend(); ++item) {
        const model::ToolCall* call = item->as<model::ToolCall>();
        if (const auto* group = item->as<model::GroupItem>(); group && !group->calls.empty()) {
            call = &group->calls.back();
        }
        if (call) {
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

ui::View CallLine(CallLineModel model) {
    return ui::Component(std::move(model), [](ui::Context&, const CallLineModel& line) {
        std::vector<ui::View> parts{shimmer(
            ui::Text(line.verb).foregroundStyle(line.failed ? ui::Color::red() : ui::Color::white(1, 0.55)),
            line.pending, 2.0)};
        if (line.summary) {
            parts.push_back(ui::Text(*line.summary)
                                .font(ui::Font::system(13).monospaced())
                                .foregroundStyle(ui::Color::white(1, 0.35))
                                .lineLimit(1)
                                .truncationMode(ui::TruncationMode::middle));
        }
        return ui::HStack({.spacing = 6}, std::move(parts)).font(ui::Font::system(13));
    });
}

ui::View LiveTurn(const model::Turn& turn) {
    return LiveTurn(liveTurnModel(turn));
}

ui::View LiveTurn(LiveTurnModel model) {
    return ui::Component(std::move(model), [](ui::Context&, const LiveTurnModel& live) {
        std::vector<ui::View> rows;
        if (live.prompt)
            rows.push_back(PromptBubble(QString::fromStdString(*live.prompt), live.promptImages));
        if (live.latestText) rows.push_back(MessageText(*live.latestText));
        ui::View activity = live.call ? CallLine(*live.call)
                                      : shimmer(ui::Text("Working")
                                                    .font(ui::Font::system(13))
                                                    .foregroundStyle(ui::Color::white(1, 0.5)),
                                                true, 2.0);
        // A new call, or the change between a call and "Working", fades; updates of the same call do not.
        rows.push_back(
            ui::ZStack(ui::Alignment::leading, {activity.id(ui::Identity(live.callId.value_or(std::string())))
                                                    .transition(ui::Transition::opacity())})
                .animation(ui::Animation::easeOut(0.15), live.callId));
        return ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = 8}, std::move(rows));
    });
}

ui::View PromptBubble(QString text, std::vector<ImageRef> images) {
    std::vector<ui::View> parts;
    if (!images.empty()) parts.push_back(Thumbnails(std::move(images)));
    if (!text.isEmpty()) {
        parts.push_back(
            ui::Text(text)
                .font(ui::Font::system(13))
                .lineLimit(2)
                .foregroundStyle(ui::Color::white(1, 0.85))
                .padding(ui::Edges::horizontal, 10)
                .padding(ui::Edges::vertical, 6)
                .background(
                    ui::RoundedRectangle(12, ui::Corners::continuous).fill(ui::Color::white(1, 0.1))));
    }
    return ui::VStack({.alignment = ui::HorizontalAlignment::trailing, .spacing = 4}, std::move(parts))
        .frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::trailing})
        .padding(ui::Edges::leading, 64);
}

ui::View Thumbnails(std::vector<ImageRef> images) {
    return ui::Component(std::move(images), [](ui::Context& context, const std::vector<ImageRef>& images) {
        const ViewImage::Value open = context.environment<ViewImage>();
        std::vector<ui::View> buttons;
        buttons.reserve(images.size());
        for (std::size_t i = 0; i < images.size(); ++i) {
            buttons.push_back(ui::Button(
                                  [open, images, i] {
                                      if (open) open(images, int(i));
                                  },
                                  RemoteImage(images[i], true)
                                      .frame(44, 44)
                                      .clipShape(ui::RoundedRectangle(8, ui::Corners::continuous))
                                      .contentShape(ui::Rectangle()))
                                  .id(int(i)));
        }
        return ui::ThumbnailRow(4, ui::Group(std::move(buttons)));
    });
}

ui::View FailureLine(QString text) {
    return ui::Label(text, "exclamationmark.circle.fill")
        .font(ui::Font::system(12))
        .foregroundStyle(ui::Color::red())
        .lineLimit(3);
}

}  // namespace island::views::transcript
