// The island's RemoteImage loads through its ImageLoader: a picture given inline loads with no server; a
// file with no server to serve it shows the failure mark.
#include "island/views/image_views.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include "island/testing/pump.h"
#include "island/ui/inspect.h"
#include "island/ui/nodes.h"

namespace island::views {
namespace {

QString pngDataUrl() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "data:image/png;base64," + QString::fromLatin1(bytes.toBase64());
}

TEST(IslandRemoteImage, LoadsThroughTheImageLoader) {
    struct Case {
        const char* name;
        ImageRef ref;
        bool image;
    };
    const Case cases[] = {
        {"an inline picture", {std::nullopt, pngDataUrl().toStdString(), std::nullopt}, true},
        {"a file with no server", {"/tmp/shot.png", std::nullopt, std::nullopt}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        // What the tree and the loader cancel as they go ends on a later turn of the event loop.
        struct FinishCancelledWork {
            ~FinishCancelledWork() { drainEvents(); }
        } finishCancelledWork;
        ImageLoader loader(clock);
        ui::Tree tree;
        tree.setClock(clock);
        tree.setOnStateChange([&] { tree.refresh(); });
        tree.update(RemoteImage(c.ref, false, std::nullopt, loader).frame(40, 40), {40, 40});
        auto shows = [&](bool image) {
            ui::Inspection inspection(tree);
            return image ? !inspection.findAll(ui::NodeKind::image).empty()
                         : inspection.findSymbol("photo").has_value();
        };
        EXPECT_TRUE(pumpUntil([&] { return shows(c.image); }));
        EXPECT_EQ(loader.known(c.ref, nullptr).has_value(), c.image)
            << "kept for the next view that wants it";
    }
}

}  // namespace
}  // namespace island::views
