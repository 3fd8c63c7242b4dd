/*
 * Turns the open viewing into a row of large images with a thumbnail strip, and turns clicks back
 * into new viewings. The view without arguments reads the state from the island part and gives the
 * other overload a setter that writes to it. Nothing here keeps a selection of its own: a click
 * sends a whole new Viewing, or none to close, through that setter, and the row and strip are
 * drawn from what the part then holds.
 */
#include "island/views/viewer/image_viewer.h"

#include "island/ui/thumbnail_row.h"
#include "island/views/image_views.h"
#include "island/views/parts.h"

namespace island::views {

namespace {

// The viewer's look: the images side by side, the current one centred and its neighbours peeking in and
// dimmed; below them, with several images, the strip of thumbnails.
struct ViewerStyle {
    // Counted in the row's offset as well as its spacing: at a width of 500 an image takes 400, so
    // one step moves the row by 408.
    static constexpr double cellGap = 8;
    // With several images each takes this share of the width; a lone image the width less its margins.
    static constexpr double cellShare = 0.8;
    // Both sides together, so a lone image keeps half of this on each side.
    static constexpr double loneMargins = 16;
    static constexpr double cellRadius = 8;
    // The tests repeat this number as a literal, like the share, the margins and the thumbnail
    // side, so a change here needs one there.
    static constexpr double neighbourOpacity = 0.4;
    static constexpr double slideResponse = 0.35;
    static constexpr double slideDamping = 0.85;
    static constexpr double thumbSide = 32;
    static constexpr double thumbRadius = 6;
    static constexpr double thumbOpacity = 0.45;
    static constexpr double thumbBorder = 1.5;
    static constexpr double thumbSpacing = 4;
    static constexpr double stripInset = 8;
    static constexpr double rowSpacing = 8;
    static constexpr double inset = 8;
    static constexpr double radius = 14;
};

ui::View imageArea(const SetViewing& part, const Viewing& viewing) {
    const bool multi = viewing.images.size() > 1;
    // The closure takes copies, because it runs with the measured size and must not lean on the
    // caller's references.
    return ui::GeometryReader([part, viewing, multi](const ui::GeometryProxy& proxy) {
        const double width = proxy.size.width();
        const double height = proxy.size.height();
        const double each = multi ? ViewerStyle::cellShare * width : width - ViewerStyle::loneMargins;
        std::vector<ui::View> cells;
        cells.reserve(viewing.images.size());
        for (std::size_t i = 0; i < viewing.images.size(); ++i) {
            const bool current = int(i) == viewing.index;
            // The frame gives each cell its size whatever the picture's own, and the rectangular
            // content shape lets all of that frame take the click.
            cells.push_back(
                RemoteImage(viewing.images[i], false)
                    .clipShape(ui::RoundedRectangle(ViewerStyle::cellRadius, ui::Corners::continuous))
                    .frame(each, height)
                    .opacity(current ? 1 : ViewerStyle::neighbourOpacity)
                    .contentShape(ui::Rectangle())
                    .onTapGesture([part, viewing, i, current] {
                        if (current) {
                            part(std::nullopt);
                        } else {
                            // The full list goes along with the new index, since the setter
                            // replaces the whole viewing.
                            part(Viewing{viewing.images, int(i)});
                        }
                    })
                    .id(int(i)));
        }
        // The row keeps its natural width, 1216 for three images in 500, and is aligned to the
        // leading edge so the offset counts from there. At index 2 the offset is 50 - 816 = -766,
        // which puts the third image, starting at 816, at 50 to 450. The animation is tied to the
        // index, so a step slides the row.
        return ui::HStack({.spacing = ViewerStyle::cellGap}, std::move(cells))
            .fixedSize()
            .offset((width - each) * 0.5 - (each + ViewerStyle::cellGap) * viewing.index, 0)
            .animation(ui::Animation::spring(ViewerStyle::slideResponse, ViewerStyle::slideDamping),
                       viewing.index)
            .frame(width, height, ui::Alignment::leading);
    });
}

ui::View strip(const SetViewing& part, const Viewing& viewing) {
    std::vector<ui::View> buttons;
    buttons.reserve(viewing.images.size());
    for (std::size_t i = 0; i < viewing.images.size(); ++i) {
        const bool current = int(i) == viewing.index;
        const ui::RoundedRectangle corner(ViewerStyle::thumbRadius, ui::Corners::continuous);
        ui::View label =
            RemoteImage(viewing.images[i], true)
                .frame(ViewerStyle::thumbSide, ViewerStyle::thumbSide)
                .clipShape(corner)
                .opacity(current ? 1 : ViewerStyle::thumbOpacity)
                .overlay(current ? corner.strokeBorder(ui::Color::white(), ViewerStyle::thumbBorder)
                                 : ui::View())
                .contentShape(ui::Rectangle());
        // Picking the current thumbnail sends the same index again and does not close, unlike a
        // click on the current large image.
        buttons.push_back(ui::Button(
                              [part, images = viewing.images, i] {
                                  part(Viewing{images, int(i)});
                              },
                              std::move(label))
                              .id(int(i)));
    }
    return ui::ThumbnailRow(ViewerStyle::thumbSpacing, ui::Group(std::move(buttons)))
        .padding(ui::Edges::horizontal, ViewerStyle::stripInset);
}

}  // namespace

ui::View ImageViewer() {
    return ui::Component([](ui::Context& context) {
        IslandPart* part = observed<IslandPart>(context);
        if (!part) return ui::EmptyView();
        const std::optional<Viewing>& viewing = part->viewing();
        // An open viewing without images draws nothing, just like a closed one.
        if (!viewing || viewing->images.empty()) return ui::EmptyView();
        ui::View viewer =
            ImageViewer(*viewing, [part](std::optional<Viewing> now) { part->setViewing(std::move(now)); });
        // The images are the target session's, served by its server; a new task's come from this machine.
        QUuid server = part->server();
        // A target without a session leaves the part's own server in place.
        if (TargetsPart* targets = observed<TargetsPart>(context)) {
            if (targets->target() && targets->target()->session) server = targets->target()->session->server;
        }
        // Set around the whole viewer, so the large images and the thumbnails get the same server.
        return viewer.environment<ImageServer>(server);
    });
}

ui::View ImageViewer(const Viewing& viewing, SetViewing set) {
    std::vector<ui::View> rows{imageArea(set, viewing)};
    if (viewing.images.size() > 1) rows.push_back(strip(set, viewing));
    // The frame grows before the background is applied, so black fills all the space offered and
    // not just the rows. The outer tap closes; images and thumbnails answer clicks with their own
    // handlers.
    return ui::VStack({.spacing = ViewerStyle::rowSpacing}, std::move(rows))
        .padding(ui::Edges::vertical, ViewerStyle::inset)
        .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity})
        .background(ui::Color::black())
        .clipShape(ui::RoundedRectangle(ViewerStyle::radius, ui::Corners::continuous))
        .contentShape(ui::Rectangle())
        .onTapGesture([set] { set(std::nullopt); });
}

}  // namespace island::views
