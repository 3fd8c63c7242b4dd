/*
 * Builds the sample ask cards from made-up requests. A request is wrapped into an Ask by askOf(),
 * given its surroundings by model(), laid out by AskCardLayout, framed by card() and placed by
 * panel(). The data is fixed and every session has the null server id, so the samples differ only
 * in what each call passes in.
 */
#include "island/views/snapshot/ask_samples.h"

#include "island/views/asks/ask_views.h"
#include "island/views/card/card_face.h"

namespace island::views::snapshot {
namespace {

// The session is copied into the event first and only then moved into the key. Swapping the two
// would leave the event with a moved-from string.
Ask askOf(std::string eventId, std::string session, Payload::Kind payload) {
    AgentEvent event;
    event.id = std::move(eventId);
    event.sessionId = session;
    event.payload.kind = std::move(payload);
    return Ask{SessionKey{QUuid(), std::move(session)}, std::move(event)};
}

// The last title serves any other id, which among the samples is "bench".
QString titleOf(const SessionKey& key) {
    if (key.id == "login") return "Fix the login redirect loop";
    if (key.id == "docs") return "Write the API guide";
    return "Speed up the parser benchmark";
}

// `waiting` must be from 0 to 3, as there are three ids to take from. With 2 the waiting sessions
// are "login" and "docs", in that order.
AskCardModel model(Ask ask, int waiting, bool listed) {
    AskCardModel m;
    m.ask = std::move(ask);
    const char* ids[] = {"login", "docs", "bench"};
    for (int i = 0; i < waiting; ++i) m.waiting.push_back(SessionKey{QUuid(), ids[i]});
    m.title = titleOf;
    m.listed = listed;
    m.keyed = true;
    return m;
}

// The face has the fixed card width, and the peeks follow below it without a gap so that they look
// attached to the card. The callers pass one peek less than the number of waiting tasks.
ui::View card(ui::View content, int peeks) {
    ui::View face = CardFace({.content = std::move(content),
                              .atNotch = true,
                              .notchHeight = 0,
                              .recordingExpanded = false,
                              .denied = false,
                              .dropping = false,
                              .viewer = std::nullopt,
                              .hovered = {}})
                        .frame({.width = cardWidth});
    return ui::VStack({.spacing = 0}, {std::move(face), AskPeeks(peeks)});
}

ui::View panel(std::vector<ui::View> cards) {
    // The trailing spacer takes the spare height, so the cards stay at the top of the picture
    // however tall it is.
    cards.push_back(ui::Spacer());
    return ui::VStack({.spacing = 16}, std::move(cards))
        .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity});
}

}  // namespace

ui::View askPermission() {
    // The long form of a request: a description, a shell command as input and three options, one
    // of them a standing rule.
    PermissionRequest request;
    request.requestId = "r1";
    request.toolName = "Bash";
    request.description = "Run the integration tests";
    request.input = JSON(JSON::Object{{"command", "make -C build test ARGS=--output-on-failure"}});
    request.options = {{.id = "once", .label = "Yes", .behavior = "allow", .kind = "once"},
                       {.id = "always",
                        .label = "Yes, and don't ask again for make",
                        .behavior = "allow",
                        .kind = "always_rule"},
                       {.id = "deny",
                        .label = "No, and tell the agent what to do instead",
                        .behavior = "deny",
                        .kind = "deny"}};
    // The short form, for contrast: a display name next to the tool's name, no description, a file
    // path as input and two options.
    PermissionRequest single;
    single.requestId = "r2";
    single.toolName = "Edit";
    single.displayName = "Edit file";
    single.input = JSON(JSON::Object{{"file_path", "/home/me/src/shop/src/auth/redirect.ts"}});
    single.options = {{.id = "once", .label = "Allow", .behavior = "allow", .kind = "once"},
                      {.id = "deny", .label = "Deny", .behavior = "Deny", .kind = std::nullopt}};
    // Two waiting tasks go with one peek, and a single one with none.
    return panel({card(AskCardLayout(model(askOf("e1", "login", request), 2, false)), 1),
                  card(AskCardLayout(model(askOf("e2", "docs", single), 1, false)), 0)});
}

ui::View askQuestions() {
    Question first;
    first.question = "Which database should the guide use in its examples?";
    // One option has a description and the other has none, so both heights of an option row appear
    // in one card.
    first.options = {
        {.label = "PostgreSQL", .description = "What production runs; the examples work as they are"},
        {.label = "SQLite", .description = std::nullopt}};
    // Starts as a copy, so whatever is not overwritten below carries over from the first question.
    // A field added to the first one therefore shows up here too.
    Question second = first;
    second.question = "Which sections should it have?";
    second.multiSelect = true;
    second.options = {{.label = "Authentication", .description = std::nullopt},
                      {.label = "Pagination", .description = std::nullopt},
                      {.label = "Errors", .description = std::nullopt}};
    second.freeText = false;
    // The first question is used again as the third, simply to make three.
    QuestionsRequest request{.requestId = "q1", .questions = {first, second, first}};
    // The same request is drawn twice: closed with one waiting task, then with the list of three
    // opened and two peeks underneath.
    return panel({card(AskCardLayout(model(askOf("e1", "docs", request), 1, false)), 0),
                  card(AskCardLayout(model(askOf("e1", "docs", request), 3, true)), 2)});
}

}  // namespace island::views::snapshot
