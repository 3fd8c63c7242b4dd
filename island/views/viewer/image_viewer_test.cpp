/*
 * Runs the viewer in a view tree of 500 by 300 with a test clock and a simulated pointer, over the
 * composer and store of the base fixture. Each test calls start() first, sets a viewing if it
 * needs one, then calls show(), which mounts the view and lets it come to rest. Checks look at the
 * frames in the tree and at the viewing held by the island part, so they cover both the drawing
 * and the way a click travels back.
 */
#include "island/views/viewer/image_viewer.h"

#include <gtest/gtest.h>

#include "island/composer/composer_fixture.h"
#include "island/ui/inspect.h"
#include "island/ui/pointer.h"
#include "island/ui/tree.h"
#include "island/views/composer_environment.h"
#include "island/views/store_environment.h"

namespace island::views {
namespace {

// Only the paths are set, each different; the expected frames follow from the viewer's layout, not
// from the pictures.
std::vector<ImageRef> images(int count) {
    std::vector<ImageRef> refs(count);
    for (int i = 0; i < count; ++i) refs[i].path = "/shots/" + std::to_string(i) + ".png";
    return refs;
}

class ImageViewerTest : public ComposerTest {
  protected:
    ui::Tree tree;
    std::unique_ptr<ui::PointerInput> pointer;
    static constexpr QSizeF size{500, 300};

    // The pointer was built on the tree, so it goes first; emptying the tree then drops the views
    // before the base fixture's teardown.
    void TearDown() override {
        pointer.reset();
        tree.update(ui::EmptyView(), size);
        ComposerTest::TearDown();
    }
    // Needs start() to have run, as it dereferences the composer and the store. The clock is set
    // before the first update, so that animations follow test time.
    void show() {
        tree.setClock(clock);
        tree.setOnStateChange([] {});
        pointer = std::make_unique<ui::PointerInput>(tree, clock);
        ui::Environment environment;
        putComposer(environment, *composer);
        putStore(environment, *store);
        tree.update(ImageViewer().id("viewer"), size, environment);
        settleView();
    }
    // Each round handles pending work, moves the clock well past the slide's 0.35 response and
    // refreshes. Several rounds let work or animation started by one refresh finish in the next.
    void settleView() {
        for (int i = 0; i < 4; ++i) {
            island::settle();
            clock.advance(std::chrono::seconds(2));
            tree.refresh();
        }
    }
    void click(QPointF at) {
        pointer->move(at);
        pointer->press(at);
        pointer->release(at);
        settleView();
    }
    // Thumbnails carry the same ids as the large images; the tests count on getting the large one
    // here.
    std::optional<ui::Inspected> cell(int i) { return ui::Inspection(tree).findId(i); }
};

// The id sits outside the component, so it is found even though the component yields an empty
// view.
TEST_F(ImageViewerTest, NothingOpenDrawsNothing) {
    start();
    show();
    EXPECT_TRUE(ui::Inspection(tree).findId("viewer")->frame().isEmpty());
}

TEST_F(ImageViewerTest, ASingleImageSpansTheWidthLessEightEachSideAndAClickOnItCloses) {
    start();
    composer->islandPart().setViewing(Viewing{images(1), 0});
    show();
    auto only = cell(0);
    ASSERT_TRUE(only);
    EXPECT_NEAR(only->frame().left(), 8, 0.5);
    EXPECT_NEAR(only->frame().width(), size.width() - 16, 0.5);
    EXPECT_EQ(ui::Inspection(tree).findAll(ui::NodeKind::stack).size() > 0, true);
    click(only->frame().center());
    EXPECT_FALSE(composer->islandPart().viewing());
}

TEST_F(ImageViewerTest, TheCurrentImageStandsCentredAndANeighbourBecomesCurrentThenCloses) {
    start();
    composer->islandPart().setViewing(Viewing{images(3), 2});
    show();
    auto third = cell(2), second = cell(1);
    ASSERT_TRUE(third && second);
    EXPECT_NEAR(third->frame().center().x(), size.width() / 2, 0.5) << "the third image centred";
    EXPECT_NEAR(third->frame().width(), 0.8 * size.width(), 0.5);
    // With the third image at 50 to 450, the second runs from -358 to 42, so 42 points of it show.
    EXPECT_LT(second->frame().left(), 0);
    EXPECT_GT(second->frame().right(), 0) << "the second peeks in from the left";
    // Inside its frame, the neighbour is drawn dimmed, the current image not.
    auto dimmed = [&](const ui::Inspected& cell) {
        // Nodes are matched by frame, because the opacity may sit on another node than the one
        // carrying the id.
        const ui::Inspection shown(tree);
        for (const auto& node : shown.nodes()) {
            if (node.frame() == cell.frame() && std::abs(node.opacity() - 0.4) < 0.01) return true;
        }
        return false;
    };
    EXPECT_TRUE(dimmed(*second));
    EXPECT_FALSE(dimmed(*third));

    // Ten points in from the right edge, x = 32, is on the visible part of the second image.
    click(QPointF(second->frame().right() - 10, second->frame().center().y()));
    ASSERT_TRUE(composer->islandPart().viewing());
    EXPECT_EQ(composer->islandPart().viewing()->index, 1) << "a neighbour becomes current without closing";
    // Looked up again, since the earlier frames date from before the slide.
    auto now = cell(1);
    EXPECT_NEAR(now->frame().center().x(), size.width() / 2, 0.5) << "the stack slid";
    click(now->frame().center());
    EXPECT_FALSE(composer->islandPart().viewing()) << "the current one closes";
}

TEST_F(ImageViewerTest, StepsFromOutsideWrapAndAThumbnailPicksItsImage) {
    start();
    composer->islandPart().setViewing(Viewing{images(4), 3});
    show();
    // From the last of four images, one step forward goes round to index 0.
    composer->islandPart().step(1);
    settleView();
    EXPECT_EQ(composer->islandPart().viewing()->index, 0);
    EXPECT_NEAR(cell(0)->frame().center().x(), size.width() / 2, 0.5);

    // The strip's thumbnails sit under the images, 32 points square.
    std::vector<ui::Inspected> thumbs;
    const ui::Inspection shown(tree);
    for (const auto& node : shown.nodes()) {
        if (node.kind() == ui::NodeKind::frame && std::abs(node.frame().width() - 32) < 0.5 &&
            std::abs(node.frame().height() - 32) < 0.5)
            thumbs.push_back(node);
    }
    ASSERT_EQ(thumbs.size(), 4u);
    // The thumbnails were collected in tree order, so entry 2 belongs to the third image.
    click(thumbs[2].frame().center());
    ASSERT_TRUE(composer->islandPart().viewing());
    EXPECT_EQ(composer->islandPart().viewing()->index, 2);

    // Escape goes through the composer, not through the view, and still closes the viewer.
    composer->escape();
    settleView();
    EXPECT_FALSE(composer->islandPart().viewing());
}

TEST_F(ImageViewerTest, AClickOnTheBackgroundCloses) {
    start();
    composer->islandPart().setViewing(Viewing{images(2), 0});
    show();
    // Three points from both edges lies below the strip and outside the rounded corner: about 15.6
    // from its centre against a radius of 14. The click counts because the viewer's content shape
    // is a full rectangle.
    click(QPointF(size.width() - 3, size.height() - 3));
    EXPECT_FALSE(composer->islandPart().viewing());
}

}  // namespace
}  // namespace island::views
