#include "island/shell/composer_keys.h"

#include "island/composer/composer.h"
#include "island/support/spawn.h"

namespace island {

KeyContext keyContextOf(const Composer& composer) {
    KeyContext context;
    context.viewing = composer.viewing().has_value();
    context.dictating =
        composer.dictation() == Dictation::starting || composer.dictation() == Dictation::recording;
    context.targetIsNew = composer.target() && composer.target()->isNew();
    context.waitingSessions = int(composer.attention().size());
    context.listShown = composer.listShown();
    context.arrowsMoveList = composer.arrowsMoveList();
    if (auto ask = composer.ask()) {
        context.askShown = true;
        context.questionAsked = ask->event.payload.as<QuestionsRequest>() != nullptr;
    }
    context.asksListed = composer.asksListed();
    return context;
}

void runKeyCommand(Composer& composer, KeyCommand command, int argument) {
    switch (command) {
        case KeyCommand::stepViewer:
            composer.step(argument);
            break;
        case KeyCommand::closeViewer:
            composer.setViewing(std::nullopt);
            break;
        case KeyCommand::escape:
            composer.escape();
            break;
        case KeyCommand::addTyped:
            composer.addTyped();
            break;
        case KeyCommand::saveDraft:
            spawn([&composer] { return composer.saveDraft(); });
            break;
        case KeyCommand::openSearch:
            composer.openSearch();
            break;
        case KeyCommand::pickNew:
            composer.pick(Target::newSession());
            break;
        case KeyCommand::submit:
            composer.submit();
            break;
        case KeyCommand::choose:
            composer.choose();
            break;
        case KeyCommand::send:
            spawn([&composer] { return composer.send(); });
            break;
        case KeyCommand::moveList:
            composer.move(argument);
            break;
        case KeyCommand::nextAgent:
            composer.nextAgent();
            break;
        case KeyCommand::nextEffort:
            composer.nextEffort();
            break;
        case KeyCommand::toggleWorktree:
            composer.setWorktree(!composer.worktree());
            break;
        case KeyCommand::nextProject:
            composer.nextProject();
            break;
        case KeyCommand::nextModel:
            composer.nextModel();
            break;
        case KeyCommand::pickOption:
            composer.pickOption(argument);
            break;
    }
}

}  // namespace island
