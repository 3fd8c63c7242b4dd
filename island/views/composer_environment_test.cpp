// Views read the Composer's parts from the environment and re-run only when the part they observe changed.
#include "island/composer/composer_fixture.h"
#include "island/ui/nodes.h"
#include "island/ui/tree.h"
#include "island/views/parts.h"

namespace island::views {
namespace {

using ComposerEnvironment = ComposerTest;

TEST_F(ComposerEnvironment, AViewRerunsOnlyForThePartItObserves) {
    start();
    int inputRuns = 0;
    int rowsRuns = 0;
    int levelRuns = 0;
    // The input field shows the typed text; the row list and the orb each show their own part.
    auto input = ui::Component([&](ui::Context& context) {
        ++inputRuns;
        const TypingPart* typing = partOf<TypingPart>(context);
        context.observe(typing, &ComposerPart::changed);
        return ui::Text(typing->typing());
    });
    auto rows = ui::Component([&](ui::Context& context) {
        ++rowsRuns;
        const DraftPart* draft = partOf<DraftPart>(context);
        context.observe(draft, &ComposerPart::changed);
        return ui::Text(std::to_string(draft->rows().size()));
    });
    auto orb = ui::Component([&](ui::Context& context) {
        ++levelRuns;
        const VoicePart* voice = partOf<VoicePart>(context);
        context.observe(voice, &VoicePart::levelChanged);
        return ui::Text(std::to_string(voice->level()));
    });
    ui::Environment environment;
    putComposer(environment, *composer);
    ui::Tree tree;
    tree.setClock(clock);
    tree.update(ui::VStack({input, rows, orb}), {200, 200}, environment);
    ASSERT_EQ(inputRuns, 1);
    ASSERT_EQ(rowsRuns, 1);

    composer->typingPart().setTyping("h");
    composer->typingPart().setTyping("hi");
    tree.refresh();
    EXPECT_EQ(inputRuns, 2);
    EXPECT_EQ(rowsRuns, 1);
    EXPECT_EQ(levelRuns, 1);

    composer->typingPart().addTyped();
    tree.refresh();
    EXPECT_EQ(rowsRuns, 2);
    EXPECT_EQ(composer->draftPart().rows().size(), 1u);
}

}  // namespace
}  // namespace island::views
