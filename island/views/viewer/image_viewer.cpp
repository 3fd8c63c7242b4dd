#include "island/views/viewer/image_viewer.h"

#include "island/ui/thumbnail_row.h"
#include "island/views/image_views.h"
#include "island/views/parts.h"

namespace island::views {

namespace {

constexpr double cellGap = 8;

ui::View imageArea(const SetViewing& part, const Viewing& viewing) {
    const bool multi = viewing.images.size() > 1;
    return ui::GeometryReader([part, viewing, multi](const ui::GeometryProxy& proxy) {
        const double width = proxy.size.width();
        const double height = proxy.size.height();
        const double each = multi ? 0.8 * width : width - 16;
        std::vector<ui::View> cells;
        cells.reserve(viewing.images.size());
        for (std::size_t i = 0; i < viewing.images.size(); ++i) {
            const bool current = int(i) == viewing.index;
            cells.push_back(RemoteImage(viewing.images[i], false)
                                .clipShape(ui::RoundedRectangle(8, ui::Corners::continuous))
                                .frame(each, height)
                                .opacity(current ? 1 : 0.4)
                                .contentShape(ui::Rectangle())
                                .onTapGesture([part, viewing, i, current] {
                                    if (current) {
                                        part(std::nullopt);
                                    } else {
                                        part(Viewing{viewing.images, int(i)});
                                    }
                                })
                                .id(int(i)));
        }
        return ui::HStack({.spacing = cellGap}, std::move(cells))
            .fixedSize()
            .offset((width - each) * 0.5 - (each + cellGap) * viewing.index, 0)
            .animation(ui::Animation::spring(0.35, 0.85), viewing.index)
            .frame(width, height, ui::Alignment::leading);
    });
}

ui::View strip(const SetViewing& part, const Viewing& viewing) {
    std::vector<ui::View> buttons;
    buttons.reserve(viewing.images.size());
    for (std::size_t i = 0; i < viewing.images.size(); ++i) {
        const bool current = int(i) == viewing.index;
        const ui::RoundedRectangle corner(6, ui::Corners::continuous);
        ui::View label = RemoteImage(viewing.images[i], true)
                             .frame(32, 32)
                             .clipShape(corner)
                             .opacity(current ? 1 : 0.45)
                             .overlay(current ? corner.strokeBorder(ui::Color::white(), 1.5) : ui::View())
                             .contentShape(ui::Rectangle());
        buttons.push_back(ui::Button(
                              [part, images = viewing.images, i] {
                                  part(Viewing{images, int(i)});
                              },
                              std::move(label))
                              .id(int(i)));
    }
    return ui::ThumbnailRow(4, ui::Group(std::move(buttons))).padding(ui::Edges::horizontal, 8);
}

}  // namespace

ui::View ImageViewer() {
    return ui::Component([](ui::Context& context) {
        IslandPart* part = observed<IslandPart>(context);
        if (!part) return ui::EmptyView();
        const std::optional<Viewing>& viewing = part->viewing();
        if (!viewing || viewing->images.empty()) return ui::EmptyView();
        ui::View viewer =
            ImageViewer(*viewing, [part](std::optional<Viewing> now) { part->setViewing(std::move(now)); });
        // The images are the target session's, served by its server; a new task's come from this machine.
        QUuid server = part->server();
        if (TargetsPart* targets = observed<TargetsPart>(context)) {
            if (targets->target() && targets->target()->session) server = targets->target()->session->server;
        }
        return viewer.environment<ImageServer>(server);
    });
}

ui::View ImageViewer(const Viewing& viewing, SetViewing set) {
    std::vector<ui::View> rows{imageArea(set, viewing)};
    if (viewing.images.size() > 1) rows.push_back(strip(set, viewing));
    return ui::VStack({.spacing = 8}, std::move(rows))
        .padding(ui::Edges::vertical, 8)
        .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity})
        .background(ui::Color::black())
        .clipShape(ui::RoundedRectangle(14, ui::Corners::continuous))
        .contentShape(ui::Rectangle())
        .onTapGesture([set] { set(std::nullopt); });
}

}  // namespace island::views
