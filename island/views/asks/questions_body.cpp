// The body of a questions ask: one question at a time, its options, a typed answer, and the footer that
// goes back, skips, goes on or sends every answer in one call.

#include <set>

#include "island/support/spawn.h"
#include "island/ui/accessibility.h"
#include "island/ui/text_field.h"
#include "island/views/asks/answer_options.h"
#include "island/views/asks/ask_style.h"
#include "island/views/asks/ask_views.h"
#include "island/views/asks/questions_state.h"
#include "island/views/parts.h"

namespace island::views {

namespace {

// What the controls act on. The ask is shared, so actions that outlive this pass (and the questions they
// point into) hold it.
struct Body {
    // May be null: answering() and send() test it, and the key handlers are attached only when it
    // is set.
    AsksPart* asks;
    // Holds the ask that request refers into. Each copy of Body captured by an action keeps it
    // alive, and with it every Question reference or pointer taken from the request.
    std::shared_ptr<const Ask> card;
    // Refers into the ask that card holds, so a Body must be built with a card and a request that
    // belong together.
    const QuestionsRequest& request;
    ui::State<QuestionsState> state;
    // True from the moment send() starts until the call that carries the answers has returned.
    ui::State<bool> busy;
    // Whether the typed-answer field has the focus. The field writes it as well as reads it.
    ui::State<bool> boxFocused;

    // While the answers are on their way, neither the controls nor the keys change anything.
    bool answering() const { return *busy || (asks && asks->answering(request.requestId)); }

    // Runs the edit on a copy of the state and stores the result as one new value, so an edit that
    // changes several members, such as a pick that also drops the typed text, is never seen half
    // done.
    void change(const std::function<void(QuestionsState&)>& edit) const {
        QuestionsState next = *state;
        edit(next);
        state.set(std::move(next));
    }

    // Gathers the answers first and sets busy before the call starts, so a second press while it
    // runs stops at the guard. Leaving busy to be set inside the coroutine would tie that guard to
    // when the coroutine first runs.
    void send() const {
        if (answering()) return;
        auto answers = state->answers(request);
        busy.set(true);
        // The coroutine gets its own copies of the ask and the answers and does not capture this
        // Body, since it can still be waiting after the pass that made the Body has ended.
        spawn([asks = asks, busy = busy, card = *card, answers = std::move(answers)]() -> QCoro::Task<> {
            if (asks) co_await asks->answer(card, answers);
            // Releases the controls once the call returns. With no asks nothing is awaited, so
            // this follows at once and nothing has been sent.
            busy.set(false);
        });
    }

    // With three questions, index 0 and 1 move on and index 2 sends. A request without questions
    // counts as being on the last one, so it sends too.
    void primary() const {
        if (state->onLast(request)) {
            send();
        } else {
            change([this](QuestionsState& s) { s.move(request, 1); });
        }
    }

    // Drops both the picks and the typed text, then does what the primary button does. The
    // clearing comes first because on the last question primary() sends, and the skipped answer
    // must not go along. The pointer q leads into the request, not into the state, so replacing
    // the state leaves it valid.
    void skip() const {
        if (const Question* q = state->current(request)) change([q](QuestionsState& s) { s.clear(*q); });
        primary();
    }

    void toggle(const Question& question, const std::string& label) const {
        // Capturing by reference is enough here, because change() runs the edit before it returns.
        change([&](QuestionsState& s) { s.toggle(question, label); });
    }
};

// Puts the question text and, when there are at least two questions, the counter on one baseline.
// For fewer the row ends with the spacer.
ui::View header(const Body& body, const Question& question) {
    std::vector<ui::View> items{ui::Text(QString::fromStdString(question.question))
                                    .font(ui::Font::system(AskStyle::answerSize, ui::Font::Weight::medium))
                                    .fixedSize(false, true),
                                ui::Spacer(AskStyle::questionGap)};
    if (const auto counter = questionCounter(body.request, body.state->index)) {
        items.push_back(ui::Text(*counter)
                            .font(ui::Font::system(AskStyle::counterSize))
                            .foregroundStyle(ui::Color::white(1, AskStyle::counterOpacity))
                            .fixedSize());
    }
    return ui::HStack({.alignment = ui::VerticalAlignment::firstTextBaseline}, std::move(items));
}

// Builds one option as a button: its number if it has one, then the label with the description
// below it. The index must lie within the question's options, as nothing here checks it.
ui::View optionRow(const Body& body, const Question& question, std::size_t index) {
    const QuestionOption& option = question.options[index];
    std::vector<ui::View> texts{ui::Text(QString::fromStdString(option.label))};
    if (option.description) {
        texts.push_back(ui::Text(QString::fromStdString(*option.description))
                            .font(ui::Font::system(AskStyle::descriptionSize))
                            .foregroundStyle(ui::Color::white(1, AskStyle::descriptionOpacity))
                            .lineLimit(2));
    }
    std::vector<ui::View> label;
    // The first nine options show 1 to 9 and later ones no number, which matches the keys that
    // digitPick() accepts. Changing one without the other would show numbers that do nothing.
    if (const auto number = optionNumber(index)) {
        label.push_back(
            ui::Text(QString::number(*number)).foregroundStyle(ui::Color::white(1, AskStyle::numberOpacity)));
    }
    label.push_back(
        ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = AskStyle::descriptionSpacing},
                   std::move(texts)));
    label.push_back(ui::Spacer(0));
    // Looked up by label, so two options with the same label light up together.
    const bool on = body.state->picked(question, option.label);
    // The action runs after this function has returned. It may hold the question by reference only
    // because the question lives in the ask that the copied body keeps alive; the label is copied
    // outright.
    return ui::Button(
               [body, &question, label = option.label] {
                   if (!body.answering()) body.toggle(question, label);
               },
               itemFill(ui::HStack({.alignment = ui::VerticalAlignment::firstTextBaseline,
                                    .spacing = AskStyle::answerSpacing},
                                   std::move(label))
                            .font(ui::Font::system(AskStyle::answerSize))
                            .padding(ui::EdgeInsets{.top = AskStyle::answerRowPadding,
                                                    .leading = AskStyle::answerPadding,
                                                    .bottom = AskStyle::answerRowPadding,
                                                    .trailing = AskStyle::answerPadding}),
                        on)
                   .contentShape(ui::Rectangle()))
        .accessibility({.name = QString::fromStdString(option.label),
                        .description = QString::fromStdString(option.description.value_or("")),
                        .checked = on});
}

// Shows one of two views, depending on editing: a button with the typed text or a placeholder, or
// the text field itself. Each has its own id, so they do not pass for the same view.
ui::View typedRow(const Body& body, const Question& question) {
    // Not trimmed, so an answer of three spaces shows as those spaces and not as the placeholder,
    // although answers() leaves it out.
    const std::string typed = body.state->typedAnswer(question);
    if (!body.state->editing) {
        ui::View label =
            ui::Text(typed.empty() ? QStringLiteral("Something else…") : QString::fromStdString(typed))
                .foregroundStyle(ui::Color::white(1, typed.empty() ? AskStyle::placeholderOpacity : 1))
                .font(ui::Font::system(AskStyle::answerSize))
                .lineLimit(1)
                .padding(ui::Edges::horizontal, AskStyle::answerPadding)
                .frame({.maxWidth = ui::infinity,
                        .minHeight = AskStyle::typedHeight,
                        .alignment = ui::Alignment::leading});
        // Opening the field changes nothing else: a picked option stays picked until some text is
        // entered. The row is never filled as picked, even when it holds text.
        return ui::Button([body] { body.change([](QuestionsState& s) { s.editing = true; }); },
                          itemFill(std::move(label), false).contentShape(ui::Rectangle()))
            .id("typed-button");
    }
    // The field keeps no text of its own here: it reads from the state and writes every edit back
    // to it, so the text survives moving to another question and back. The getter needs only the
    // state and the question's text as key.
    ui::Binding<QString> text(
        [state = body.state, q = question.question] {
            const auto found = state->typed.find(q);
            return found == state->typed.end() ? QString() : QString::fromStdString(found->second);
        },
        [body, &question](QString now) {
            // Goes through setTyped() so that the single-choice rule holds. With "B" picked,
            // entering "x" drops "B"; emptying the field again stores an empty text and does not
            // bring "B" back.
            body.change([&](QuestionsState& s) { s.setTyped(question, now.toStdString()); });
        });
    // One handle serves the field's focus binding and onAppear, which asks for the focus as soon
    // as the field shows, so the user can type without a second click.
    const ui::State<bool> focused = body.boxFocused;
    return ui::TextField(std::move(text),
                         {.placeholder = QStringLiteral("Something else…"),
                          .placeholderColor = ui::Color::white(1, AskStyle::placeholderOpacity),
                          .focused = ui::Binding<bool>([focused] { return *focused; },
                                                       [focused](bool on) { focused.set(on); })})
        .font(ui::Font::system(AskStyle::answerSize))
        .padding(ui::Edges::horizontal, AskStyle::answerPadding)
        .frame({.height = AskStyle::typedHeight})
        .background(ui::RoundedRectangle(AskStyle::fieldRadius, ui::Corners::continuous)
                        .fill(ui::Color::white(1, AskStyle::fieldFill)))
        .onAppear([focused] { focused.set(true); })
        .id("typed-field");
}

// Lays out Back, a spacer, Skip and the primary button. Each action tests answering() again when
// it runs, because the answers may have gone out since the footer was built.
ui::View footer(const Body& body) {
    const auto plain = [](const char* title, std::function<void()> action) {
        return ui::Button(std::move(action),
                          ui::Text(title).foregroundStyle(ui::Color::white(1, AskStyle::plainOpacity)));
    };
    std::vector<ui::View> items;
    // The first question has no Back. The spacer below is added in either case, so the other
    // buttons keep their side.
    if (body.state->index >= 1) {
        items.push_back(plain("Back", [body] {
            if (!body.answering()) body.change([&](QuestionsState& s) { s.move(body.request, -1); });
        }));
    }
    items.push_back(ui::Spacer());
    items.push_back(plain("Skip", [body] {
        if (!body.answering()) body.skip();
    }));
    // The label uses the same onLast() test as primary(), so the button reads "Send" exactly where
    // pressing it sends.
    items.push_back(ui::Button(
        [body] {
            if (!body.answering()) body.primary();
        },
        ui::Text(primaryLabel(body.state->onLast(body.request)))
            .font(ui::Font::system(AskStyle::answerSize, ui::Font::Weight::semibold))
            .foregroundStyle(ui::Color::black())
            .padding(ui::Edges::horizontal, AskStyle::primaryPadding)
            .frame({.height = AskStyle::primaryHeight})
            .background(ui::Capsule(ui::Corners::continuous).fill(ui::Color::white()))));
    return ui::HStack({.spacing = AskStyle::footerSpacing}, std::move(items))
        .font(ui::Font::system(AskStyle::answerSize));
}

}  // namespace

// Moves the ask into shared ownership once; every later pass and every action shares that one
// object. At most optionRows options are built.
ui::View QuestionsBody(Ask ask, std::size_t optionRows) {
    return ui::Component(
        [ask = std::make_shared<const Ask>(std::move(ask)), optionRows](ui::Context& context) {
            const auto* request = ask->event.payload.as<QuestionsRequest>();
            const ui::State<QuestionsState> state = context.state(QuestionsState());
            const ui::State<bool> busy = context.state(false);
            const ui::State<bool> boxFocused = context.state(false);
            AsksPart* asks = observed<AsksPart>(context);
            // An ask with any other payload gives an empty view. This has to come before the Body,
            // which dereferences request.
            if (!request) return ui::View();
            const Body body{asks, ask, *request, state, busy, boxFocused};

            std::vector<ui::View> items;
            // An agent may ask no questions: then the footer stands alone, and Send answers nothing.
            if (const Question* question = state->current(*request)) {
                items.push_back(header(body, *question));
                std::set<std::string> seen;
                // With six options and optionRows at 4, four rows are built and the typed row is
                // held back; from 6 on it appears. A question without options builds none and gets
                // the typed row straight away, if it allows one.
                const std::size_t built = std::min(question->options.size(), optionRows);
                for (std::size_t i = 0; i < built; ++i) {
                    const std::string& label = question->options[i].label;
                    // Rows need distinct identities even when labels repeat: "A", "A", "B" become
                    // "A", "A#1", "B". The first use keeps the plain label.
                    const std::string identity =
                        seen.insert(label).second ? label : label + "#" + std::to_string(i);
                    items.push_back(optionRow(body, *question, i).id(ui::Identity(identity)));
                }
                // The typed answer follows the last option, once every option is built.
                if (QuestionsState::allowsTyped(*question) && built == question->options.size())
                    items.push_back(typedRow(body, *question));
            }
            items.push_back(footer(body));

            ui::View view =
                ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = AskStyle::bodySpacing},
                           std::move(items))
                    .disabled(body.answering());
            // Without asks there are no counters to watch, and the calls below would go through a
            // null pointer.
            if (!asks) return view;
            // The keys reach the body through the Composer's counters: Return runs the primary action, a digit
            // picks its option. Neither does anything while the answers are on their way.
            return view
                .onChange<int>(asks->submits(),
                               [body](const int&, const int&) {
                                   if (!body.answering()) body.primary();
                               })
                .onChange<int>(asks->digits(), [body](const int&, const int&) {
                    // The count only tells that a digit key was pressed; which one comes from
                    // digit(). Watching a count lets the same key pressed twice pick an option and
                    // then un-pick it.
                    if (body.answering()) return;
                    const Question* question = body.state->current(body.request);
                    if (!question) return;
                    if (const auto label = QuestionsState::digitPick(*question, body.asks->digit())) {
                        body.toggle(*question, *label);
                    }
                });
        });
}

}  // namespace island::views
