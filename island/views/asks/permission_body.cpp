// The body of a permission ask: the tool line, the command on request, and one button per option.

#include <set>

#include "island/support/spawn.h"
#include "island/ui/accessibility.h"
#include "island/ui/text_field.h"
#include "island/views/asks/answer_options.h"
#include "island/views/asks/ask_style.h"
#include "island/views/asks/ask_views.h"
#include "island/views/asks/tool_line.h"
#include "island/views/parts.h"
#include "island/views/style/motion.h"

namespace island::views {

namespace {

// `showCommand` is the value this line was drawn with and `disclosed` the state to write. A tap
// writes the opposite of the drawn value, so two taps before a rebuild both ask for the same thing
// instead of cancelling out.
ui::View toolLine(const ToolLine& line, bool showCommand, const ui::State<bool>& disclosed) {
    ui::AttributedText text;
    text.runs.push_back({.text = QString::fromStdString(line.tool), .weight = ui::Font::Weight::medium});
    if (line.beside) {
        text.runs.push_back({.text = "  " + QString::fromStdString(*line.beside),
                             .color = ui::Color::white(1, AskStyle::besideOpacity)});
    }
    // With nothing hidden the line still takes the tap but leaves the state alone.
    const bool discloses = line.hidden.has_value();
    return ui::Text(std::move(text))
        .font(ui::Font::system(AskStyle::answerSize))
        .lineLimit(2)
        .frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading})
        .contentShape(ui::Rectangle())
        .onTapGesture([discloses, showCommand, disclosed] {
            if (discloses) disclosed.set(!showCommand);
        });
}

// `index` counts from zero in the request's order. Where optionNumber gives nothing, the row has
// neither a digit nor an accessible description, but can still be clicked.
ui::View optionButton(const PermissionOption& option, std::size_t index, std::function<void()> choose) {
    std::vector<ui::View> label;
    if (const auto number = optionNumber(index)) {
        label.push_back(
            ui::Text(QString::number(*number)).foregroundStyle(ui::Color::white(1, AskStyle::numberOpacity)));
    }
    label.push_back(ui::Text(QString::fromStdString(option.label))
                        .lineLimit(1)
                        .foregroundStyle(refuses(option) ? ui::Color::red() : ui::Color::white()));
    label.push_back(ui::Spacer(0));
    const auto number = optionNumber(index);
    // `on` is false for the fill because a click answers at once, so no option stays picked; the
    // row only reacts to the pointer.
    return ui::Button(std::move(choose),
                      itemFill(ui::HStack({.spacing = AskStyle::answerSpacing}, std::move(label))
                                   .font(ui::Font::system(AskStyle::answerSize))
                                   .padding(ui::Edges::horizontal, AskStyle::answerPadding)
                                   .frame({.height = AskStyle::answerHeight}),
                               false)
                          .contentShape(ui::Rectangle()))
        .accessibility({.name = QString::fromStdString(option.label),
                        .description = number ? QString::number(*number) : QString()});
}

}  // namespace

ui::View PermissionBody(Ask ask) {
    return ui::Component([ask = std::move(ask)](ui::Context& context) {
        const ui::State<bool> busy = context.state(false);
        const ui::State<bool> showCommand = context.state(false);
        AsksPart* asks = observed<AsksPart>(context);
        // An ask with another kind of payload gives null here and draws an empty view.
        const auto* request = ask.event.payload.as<PermissionRequest>();
        if (!request) return ui::View();

        const ToolLine line = ToolLine::of(*request);
        // Our own flag goes up at the click; the Composer's covers the digit keys, which answer without us.
        const bool answering = *busy || (asks && asks->answering(request->requestId));
        // The order is fixed: the tool line, the command if disclosed, then the options.
        std::vector<ui::View> rows{toolLine(line, *showCommand, showCommand)};
        if (line.hidden && *showCommand) {
            rows.push_back(ui::SelectableText(QString::fromStdString(*line.hidden))
                               .font(ui::Font::system(AskStyle::commandSize, ui::Font::Weight::regular,
                                                      ui::Font::Design::monospaced))
                               .foregroundStyle(ui::Color::white(1, AskStyle::commandOpacity))
                               .frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading})
                               .id("command"));
        }
        // Holds the ids met so far in this build, to tell a repeated one from its first use.
        std::set<std::string> seen;
        for (std::size_t i = 0; i < request->options.size(); ++i) {
            const PermissionOption& option = request->options[i];
            // The card and the option's id are captured by value, so the answer goes to the card
            // that was clicked even if another one shows by then.
            auto choose = [asks, busy, card = ask, id = option.id] {
                // Checked again at the click, because the disabling below rests on what was read
                // when the body was built. Without the asks part the buttons are drawn but do
                // nothing.
                if (!asks || *busy || asks->answering(*requestId(card.event))) return;
                busy.set(true);
                // The captures live in the lambda and not in the coroutine's frame, and `busy` is
                // used after the wait, so spawn has to keep the lambda until the task ends.
                spawn([asks, busy, card, id]() -> QCoro::Task<> {
                    co_await asks->respond(card, id);
                    // Lowered once respond has finished, whatever came of it, so a card that is
                    // refused can be answered again.
                    busy.set(false);
                });
            };
            // Options are known by their id; a repeated id still gets a place of its own.
            const std::string identity =
                seen.insert(option.id).second ? option.id : option.id + "#" + std::to_string(i);
            // The identity only tells rows apart: ids a, b, a become a, b and a#2, while the
            // answer still sends the plain id.
            rows.push_back(optionButton(option, i, std::move(choose)).id(ui::Identity(identity)));
        }
        // Disabling the whole stack covers the tool line as well, so the command cannot be opened
        // or closed while an answer is under way.
        return ui::VStack(
                   {.alignment = ui::HorizontalAlignment::leading, .spacing = AskStyle::permissionSpacing},
                   std::move(rows))
            .disabled(answering)
            .animation(style::discloseSpring(), *showCommand);
    });
}

}  // namespace island::views
