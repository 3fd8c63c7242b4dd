// The key rules on a real Composer: what they read of it and what each command does to it.
#include "island/shell/composer_keys.h"

#include "island/composer/composer_fixture.h"

namespace island {
namespace {

// Adds to the shared composer fixture what both key functions take: its composer's parts bundled
// as KeyParts.
class ComposerKeys : public ComposerTest {
  protected:
    // The bundle is filled by position, so this order must follow the fields of KeyParts. It holds
    // references into `composer`, which must exist by the time this is called.
    KeyParts parts() {
        return {composer->islandPart(),  composer->typingPart(), composer->draftPart(), composer->voicePart(),
                composer->targetsPart(), composer->picksPart(),  composer->asksPart()};
    }
};

TEST_F(ComposerKeys, TheContextReadsTheComposer) {
    start();
    EXPECT_FALSE(keyContextOf(parts()).viewing);
    // Two blank images are enough, since the context reads only whether there is a viewing, not
    // what it shows.
    composer->islandPart().setViewing(Viewing{std::vector<ImageRef>(2), 0});
    EXPECT_TRUE(keyContextOf(parts()).viewing);
    composer->islandPart().setViewing(std::nullopt);

    composer->pick(Target::newSession());
    composer->targetsPart().setListShown(true);
    // This context is a snapshot; the checks after later changes call keyContextOf again.
    KeyContext context = keyContextOf(parts());
    EXPECT_TRUE(context.targetIsNew);
    EXPECT_TRUE(context.listShown);
    EXPECT_FALSE(context.dictating);

    // With the list closed first, the arrows' answer is tested on the focused field and its text
    // alone.
    composer->targetsPart().setListShown(false);
    composer->islandPart().setField(Field::input);
    EXPECT_TRUE(keyContextOf(parts()).arrowsMoveList) << "the field focused, nothing typed";
    type("words");
    EXPECT_FALSE(keyContextOf(parts()).arrowsMoveList) << "the arrows move the caret";
    type("");

    // The held answer keeps the transcription from getting under way, so the dictation is still
    // starting when the context is read.
    server.on("start_transcription", Answer::hold());
    begin(composer->toggleDictation());
    EXPECT_TRUE(keyContextOf(parts()).dictating) << "starting";
}

// One composer is carried through all the steps, so their order matters: the list opened by
// moveList is what the first escape closes, and the target picked by pickNew is still in place for
// the save at the end.
TEST_F(ComposerKeys, EachCommandRunsItsOperation) {
    start();
    composer->islandPart().setViewing(Viewing{std::vector<ImageRef>(3), 0});
    // One step back from index 0 of three images wraps round to the last, index 2.
    runKeyCommand(parts(), KeyCommand::stepViewer, -1);
    ASSERT_TRUE(composer->islandPart().viewing());
    EXPECT_EQ(composer->islandPart().viewing()->index, 2);
    runKeyCommand(parts(), KeyCommand::closeViewer, 0);
    EXPECT_FALSE(composer->islandPart().viewing());

    // Compared as a difference, so searches made before this point do not matter.
    const int searches = composer->targetsPart().searches();
    runKeyCommand(parts(), KeyCommand::openSearch, 0);
    EXPECT_EQ(composer->targetsPart().searches(), searches + 1);
    const int submits = composer->asksPart().submits();
    runKeyCommand(parts(), KeyCommand::submit, 0);
    EXPECT_EQ(composer->asksPart().submits(), submits + 1);

    runKeyCommand(parts(), KeyCommand::pickNew, 0);
    ASSERT_TRUE(composer->targetsPart().target());
    EXPECT_TRUE(composer->targetsPart().target()->isNew());

    runKeyCommand(parts(), KeyCommand::moveList, 1);
    EXPECT_TRUE(composer->targetsPart().listShown()) << "the first arrow opens the list";
    runKeyCommand(parts(), KeyCommand::escape, 0);
    EXPECT_FALSE(composer->targetsPart().listShown());
    // The first escape was used up by closing the list, so the island has not hidden yet.
    EXPECT_EQ(hides, 0);
    runKeyCommand(parts(), KeyCommand::escape, 0);
    EXPECT_EQ(hides, 1) << "nothing left to close: the island hides";

    type("a line");
    runKeyCommand(parts(), KeyCommand::addTyped, 0);
    // Stops the test here if no row was added, since the next line reads the first one.
    ASSERT_EQ(composer->draftPart().rows().size(), 1u);
    EXPECT_EQ(composer->draftPart().rows()[0].text, "a line");

    // A new session's draft needs a project: the save ran and said so.
    runKeyCommand(parts(), KeyCommand::saveDraft, 0);
    // The save is spawned, so its notice is looked for only after the pending work has had its
    // turn.
    settle();
    EXPECT_EQ(composer->islandPart().notice(), "Pick a project first.");
}

}  // namespace
}  // namespace island
