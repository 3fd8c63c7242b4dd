/*
 * Builds the draft's rows and tiles, the dictation button and the line that counts down to a
 * boat's stop. Data comes in as plain values, bindings or models, and user actions go back out
 * through the callbacks passed with them. Views that need hover, a clock or a kept object are
 * wrapped in a ui::Component, whose body can run many times; what must survive between runs lives
 * in its state, and callbacks are copied rather than moved there.
 */
#include "island/views/draft/row_views.h"

#include <memory>

#include "island/orbs/orb_views.h"
#include "island/ui/accessibility.h"
#include "island/ui/text_field.h"
#include "island/views/draft/thumbnails.h"
#include "island/views/pills/boat_pill.h"

namespace island::views {
namespace {

// The draft's rows: a text row, a file row, a file tile and the boat's line; fills are white at these opacities.
struct RowViewsStyle {
    static constexpr double radius = 10;
    static constexpr double fill = 0.06;
    static constexpr double padding = 8;
    static constexpr double spacing = 8;
    static constexpr double iconWidth = 16;
    static constexpr double pictureRadius = 6;
    // A file tile: the document's icon over its name, the remove button in its corner.
    static constexpr double tileSpacing = 4;
    static constexpr double tilePadding = 8;
    static constexpr double tileRadius = 8;
    static constexpr double removeInset = 4;
    static constexpr double removeBacking = 0.7;  // of black
    static constexpr double boatSpacing = 8;
    static constexpr double boatLineSpacing = 4;
};
// Pictures are decoded for a screen of two pixels a point.
constexpr double decodeScale = 2;
// The widest a file row's picture can be drawn: the card's inner width.
constexpr double fileRowImageWidth = 496;

ui::View rowBackground() {
    return ui::RoundedRectangle(RowViewsStyle::radius, ui::Corners::continuous)
        .fill(ui::Color::white(1, RowViewsStyle::fill));
}

ui::View removeButton(std::function<void()> remove) {
    return ui::Button(std::move(remove),
                      ui::Image::systemName("xmark").foregroundStyle(ui::Color::secondary()))
        .help(QStringLiteral("Remove"));
}

// Answers each grab with a null image, so a lens can be built where the environment offers no
// grabber.
class NoGrabber final : public orbs::ScreenGrabber {
  public:
    QImage grab(QScreen&, const QRect&) override { return {}; }
};

}  // namespace

// `said` only picks the icon, a waveform for spoken text and a cursor for typed; the field edits
// through the binding either way. Aligning on the first text baseline keeps the icon and the
// remove button level with the first line as the text grows to several.
ui::View RowView(ui::Binding<QString> text, bool said, std::function<void()> remove) {
    return ui::HStack(
               {.alignment = ui::VerticalAlignment::firstTextBaseline, .spacing = RowViewsStyle::spacing},
               {
                   ui::Image::systemName(said ? "waveform" : "text.cursor")
                       .foregroundStyle(ui::Color::secondary())
                       .frame({.width = RowViewsStyle::iconWidth}),
                   ui::TextField(std::move(text), {.axis = ui::Axis::vertical, .minLines = 1, .maxLines = 0}),
                   removeButton(std::move(remove)),
               })
        .padding(RowViewsStyle::padding)
        .background(rowBackground());
}

ui::View FileRow(const QString& path, const QString& label, std::function<void()> remove) {
    // A bound for the decoded picture, not its drawn size: the width is the widest the card
    // allows, and the height is the row's own limit, both doubled.
    const QSize pixels(int(fileRowImageWidth * decodeScale), int(fileRowImageHeight * decodeScale));
    ui::View doc = ui::Image::systemName("doc")
                       .foregroundStyle(ui::Color::secondary())
                       .frame({.width = RowViewsStyle::iconWidth});
    ui::View thumbnail = Thumbnail(
        path, pixels, false,
        [](const QImage& image) {
            // Fitting keeps the whole picture visible in its proportions; the height is capped,
            // and a narrow picture sits at the leading edge.
            return ui::Image(image)
                .resizable()
                .scaledToFit()
                .frame({.maxHeight = fileRowImageHeight, .alignment = ui::Alignment::leading})
                .clipShape(ui::RoundedRectangle(RowViewsStyle::pictureRadius, ui::Corners::continuous));
        },
        std::move(doc));
    // The label takes the width left over, which pushes the remove button to the far edge. A long
    // name is cut in the middle, so its beginning and its extension stay readable.
    return ui::HStack({.spacing = RowViewsStyle::spacing},
                      {
                          std::move(thumbnail),
                          ui::Text(label)
                              .lineLimit(1)
                              .truncationMode(ui::TruncationMode::middle)
                              .foregroundStyle(ui::Color::secondary())
                              .frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading}),
                          removeButton(std::move(remove)),
                      })
        .padding(RowViewsStyle::padding)
        .background(rowBackground());
}

ui::View FileTile(const QString& path, const QString& label, std::function<void()> remove) {
    // The component owns copies of the path, label and callback, because its body runs again
    // whenever the hover state changes, after FileTile has returned.
    return ui::Component([path, label, remove = std::move(remove)](ui::Context& context) {
        const ui::State<bool> hover = context.state(false);
        const QSize pixels(int(fileTileWidth * decodeScale), int(fileTileHeight * decodeScale));
        // Without limits on its frame, the icon and name spread over the whole tile, so the faint
        // fill covers it to the edges.
        ui::View doc = ui::VStack({.spacing = RowViewsStyle::tileSpacing},
                                  {
                                      ui::Image::systemName("doc").font(ui::Font::title3()),
                                      ui::Text(label)
                                          .font(ui::Font::caption())
                                          .lineLimit(1)
                                          .truncationMode(ui::TruncationMode::middle),
                                  })
                           .foregroundStyle(ui::Color::secondary())
                           .padding(ui::Edges::horizontal, RowViewsStyle::tilePadding)
                           .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity})
                           .background(ui::Color::white(1, RowViewsStyle::fill));
        ui::View picture = Thumbnail(
            path, pixels, true,
            [](const QImage& image) {
                // Filling leaves no empty bands, so a picture of another shape overflows the
                // frame; the clip on the finished tile cuts off the excess.
                return ui::Image(image).resizable().scaledToFill().frame(fileTileWidth, fileTileHeight);
            },
            std::move(doc));
        ui::View button = ui::If(*hover, [&] {
            // `remove` is copied into the button, not moved: each time the pointer comes back the
            // button is built anew and needs the callback again.
            return ui::Button(remove, ui::Image::systemName("xmark.circle.fill")
                                          .palette(ui::Color::white(),
                                                   ui::Color::black().opacity(RowViewsStyle::removeBacking))
                                          .font(ui::Font::title3()))
                .help(QStringLiteral("Remove"))
                .padding(RowViewsStyle::removeInset);
        });
        // The order matters: the clip comes before the overlay, so the rounded corner does not cut
        // the button, and the hover handler wraps both, so moving from the picture onto the button
        // still counts as inside.
        return picture.frame(fileTileWidth, fileTileHeight)
            .clipShape(ui::RoundedRectangle(RowViewsStyle::tileRadius, ui::Corners::continuous))
            .overlay(std::move(button), ui::Alignment::topTrailing)
            .onHover([hover](bool inside) { hover.set(inside); });
    });
}

// Shows the dictation orb as a button, in a lens form when `model.lens` is set and a plain one
// otherwise. Both forms get the same size, level and dictation state; only the lens needs a
// backdrop, a clock and a grabber.
ui::View MicButton(MicButtonModel model) {
    return ui::Component([model = std::move(model)](ui::Context& context) {
        ui::View orb;
        if (model.lens) {
            const LensSource::Value source = context.environment<LensSource>();
            // Static, so the reference handed to a Backdrop outlives this run of the body and the
            // button itself.
            static NoGrabber noGrabber;
            orbs::ScreenGrabber& grabber = source.grabber ? *source.grabber : noGrabber;
            Clock& clock = context.clock();
            // Made once, on the first run, and kept while the button stays.
            const auto holder = *context.state(std::make_shared<std::shared_ptr<orbs::Backdrop>>());
            // The state keeps a holder that starts empty, and the Backdrop is built only when the
            // holder has none. Later runs reuse it, along with the clock and grabber it was built
            // with.
            if (!*holder) {
                // Freed on a later turn: the lens lets go of it as it leaves, after this button's state. The
                // deferred call owns it, so it is freed too when that turn never comes (the program ends).
                *holder = std::shared_ptr<orbs::Backdrop>(
                    new orbs::Backdrop(clock, grabber), [](orbs::Backdrop* gone) {
                        ui::deferToNextTurn([owned = std::shared_ptr<orbs::Backdrop>(gone)] {});
                    });
            }
            const std::shared_ptr<orbs::Backdrop>& backdrop = *holder;
            // Passed on at each run, since the window may be missing when the backdrop is first
            // made; a run without one leaves the earlier window in place.
            if (source.window) backdrop->setWindow(source.window);
            orb = orbs::LensOrb(model.size, model.level, model.dictation, *backdrop);
        } else {
            orb = orbs::VoiceOrb(model.size, model.level, model.dictation);
        }
        const bool recording = model.dictation == Dictation::recording;
        // A model without a toggle gets an empty action, so a press never calls an empty
        // std::function, which would throw. The circular content shape keeps the corners around
        // the orb from taking clicks, and the button is disabled while transcribing, when there is
        // nothing to start or stop.
        return ui::Button(
                   model.toggle ? model.toggle : [] {}, orb.contentShape(ui::Circle()))
            .disabled(model.dictation == Dictation::transcribing)
            .help(recording ? QStringLiteral("Stop dictating") : QStringLiteral("Dictate"));
    });
}

ui::View BoatLine(BoatLineModel model) {
    return ui::Component([model = std::move(model)](ui::Context& context) {
        // Ticks a second apart from when the line came; only the countdown's text runs again.
        const WallTime since = *context.state(context.now());
        // Copied so the timeline's closure owns its alert and can go on ticking after this body
        // has returned.
        const BoatAlert alert = model.alert;
        ui::View countdown =
            ui::TimelineView(ui::TimelineSchedule::periodic(since, std::chrono::seconds(1)),
                             [alert](const ui::TimelineContext& timeline) {
                                 // The time left is worked out from the tick's own date, not
                                 // counted down by one, so a late or skipped tick does not make it
                                 // drift.
                                 return ui::Text(QString::fromStdString(alert.name + " stops in " +
                                                                        alert.countdown(timeline.date)))
                                     .font(ui::Font::caption().monospacedDigit())
                                     .foregroundStyle(ui::Color::secondary())
                                     .lineLimit(1)
                                     // Its first show is read; each second's tick is not announced.
                                     .accessibility({.role = ui::AccessibleRole::label, .quietName = true});
                             });
        std::vector<ui::View> lines;
        lines.push_back(ui::HStack({.spacing = RowViewsStyle::boatSpacing},
                                   {std::move(countdown), BoatExtendChoices({.size = boatLineChoicesSize,
                                                                             .extending = model.extending,
                                                                             .extend = model.extend,
                                                                             .dismiss = model.dismiss})}));
        // A refusal adds a second line under the countdown and leaves the choices in place. It may
        // wrap to its full height, and the alert role marks it for screen readers, unlike the
        // quiet ticks above.
        if (model.refused) {
            lines.push_back(ui::Text(QString::fromStdString(*model.refused))
                                .font(ui::Font::caption())
                                .foregroundStyle(ui::Color::secondary())
                                .fixedSize(false, true)
                                .accessibility({.role = ui::AccessibleRole::alert}));
        }
        return ui::VStack(
            {.alignment = ui::HorizontalAlignment::leading, .spacing = RowViewsStyle::boatLineSpacing},
            std::move(lines));
    });
}

}  // namespace island::views
