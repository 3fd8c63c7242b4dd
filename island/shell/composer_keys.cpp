/*
 * Joins the key rules to the composer's parts in two directions: one function copies the parts'
 * present state into a plain KeyContext, the other turns a KeyCommand into a call on a part.
 * Neither keeps any state of its own. A context therefore describes the parts only at the moment
 * it was taken, and has to be read afresh once a command has run.
 */
#include "island/shell/composer_keys.h"

#include "island/composer/asks_part.h"
#include "island/composer/draft_part.h"
#include "island/composer/island_part.h"
#include "island/composer/picks_part.h"
#include "island/composer/targets_part.h"
#include "island/composer/typing_part.h"
#include "island/composer/voice_part.h"
#include "island/support/spawn.h"

namespace island {

KeyContext keyContextOf(const KeyParts& parts) {
    KeyContext context;
    context.viewing = parts.island.viewing().has_value();
    const Dictation dictation = parts.voice.dictation();
    // Starting counts as dictating too, so the key rules see a dictation before its recording
    // runs.
    context.dictating = dictation == Dictation::starting || dictation == Dictation::recording;
    const std::optional<Target>& target = parts.targets.target();
    // No target gives false, the same answer as a target that is not new.
    context.targetIsNew = target && target->isNew();
    context.waitingSessions = int(parts.asks.attention().size());
    context.listShown = parts.targets.listShown();
    context.arrowsMoveList = parts.targets.arrowsMoveList();
    // Without an ask, askShown and questionAsked keep the values KeyContext starts with. With one,
    // questionAsked tells whether its payload is a QuestionsRequest.
    if (auto ask = parts.asks.ask()) {
        context.askShown = true;
        context.questionAsked = ask->event.payload.as<QuestionsRequest>() != nullptr;
    }
    context.asksListed = parts.asks.asksListed();
    return context;
}

// `argument` is passed on unchecked by stepViewer, moveList and pickOption; the other commands
// ignore it.
void runKeyCommand(const KeyParts& parts, KeyCommand command, int argument) {
    switch (command) {
        case KeyCommand::stepViewer:
            parts.island.step(argument);
            break;
        case KeyCommand::closeViewer:
            parts.island.setViewing(std::nullopt);
            break;
        case KeyCommand::escape:
            parts.island.escape();
            break;
        case KeyCommand::addTyped:
            parts.typing.addTyped();
            break;
        case KeyCommand::saveDraft:
            // The lambda holds the draft part's own address and not `parts`, which may be a
            // temporary that ends with the call. The draft part itself must live as long as the
            // spawned work uses it.
            spawn([draft = &parts.draft] { return draft->saveDraft(); });
            break;
        case KeyCommand::openSearch:
            parts.targets.openSearch();
            break;
        case KeyCommand::pickNew:
            parts.targets.pick(Target::newSession());
            break;
        case KeyCommand::submit:
            parts.asks.submit();
            break;
        case KeyCommand::choose:
            parts.targets.choose();
            break;
        case KeyCommand::send:
            spawn([draft = &parts.draft] { return draft->send(); });
            break;
        case KeyCommand::moveList:
            parts.targets.move(argument);
            break;
        case KeyCommand::nextAgent:
            parts.picks.nextAgent();
            break;
        case KeyCommand::nextEffort:
            parts.picks.nextEffort();
            break;
        case KeyCommand::toggleWorktree:
            // Reads the present value and sets its opposite, so running the command twice restores
            // the first state.
            parts.picks.setWorktree(!parts.picks.worktree());
            break;
        case KeyCommand::nextProject:
            parts.picks.nextProject();
            break;
        case KeyCommand::nextModel:
            parts.picks.nextModel();
            break;
        case KeyCommand::pickOption:
            parts.asks.pickOption(argument);
            break;
    }
}

}  // namespace island
