/*
 * Builds still views that exercise the view layer and draws them to images. A table ties a name, a
 * description and a size to a function that builds the view, and in one entry to a step that
 * presses keys before drawing. renderSample takes such an entry through a tree of its own: it
 * builds the view, updates, refreshes, runs the key step if there is one, refreshes again and
 * renders. The view functions share small helpers for captions, titled sections and colour
 * swatches, and keep no state between calls.
 */
#include "island/ui/snapshot/samples.h"

#include <QString>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "island/ui/symbols.h"
#include "island/ui/text_field.h"
#include "island/ui/tree.h"

namespace island::ui::snapshot {
namespace {

// Painted behind the whole frame of a sample in renderSample; the views themselves leave their
// surroundings unpainted.
const Color kBackdrop = Color::rgb8(28, 28, 30);

// One line at most, so a long name can't wrap and make its cell or box taller than the neighbours.
View caption(const QString& text) {
    return Text(text).font(Font::system(10)).foregroundStyle(Color::secondary()).lineLimit(1);
}

// A labelled block, so each part of a sample says what it shows.
View section(const QString& title, View content) {
    return VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 6},
        {Text(title).font(Font::system(11, Font::Weight::semibold)).foregroundStyle(Color::secondary()),
         std::move(content)});
}

// The default size is the one the spacer row in `stacks` counts on: 24 high plus 6 of padding
// above and below makes its 36.
View swatch(Color color, double width = 36, double height = 24) {
    return RoundedRectangle(4).fill(color).frame(width, height);
}

// Every symbol at the size of title text, with its name under it, then one symbol through every weight.
View symbolSheet() {
    // Tied to the sample's width in kSamples: 6 cells of 140 make 840, and 20 of padding on both
    // sides makes 880. Another column needs a wider sample or narrower cells.
    constexpr int kColumns = 6;
    const std::vector<std::string_view> names = symbolNames();
    std::vector<View> rows;
    // `first` is the index of a row's first symbol. The inner bound stops at the end of the list,
    // so the last row may be short: with 20 names it starts at 18 and holds 18 and 19. An empty
    // list gives no rows.
    for (std::size_t first = 0; first < names.size(); first += kColumns) {
        std::vector<View> cells;
        for (std::size_t i = first; i < std::min(first + kColumns, names.size()); ++i) {
            // The rows are separate stacks that know nothing of one another, so the fixed cell
            // size is what keeps the columns equally wide whatever the length of the names.
            cells.push_back(
                VStack({.spacing = 6}, {Image::systemName(names[i]).font(Font::system(22)),
                                        caption(QString::fromUtf8(names[i].data(), names[i].size()))})
                    .frame(140, 64));
        }
        // The gaps between symbols come from the cells' own width; spacing here would push a full
        // row past 840 points.
        rows.push_back(HStack({.spacing = 0}, std::move(cells)));
    }

    std::vector<View> weights;
    for (const Font::Weight weight : {Font::Weight::ultraLight, Font::Weight::thin, Font::Weight::light,
                                      Font::Weight::regular, Font::Weight::medium, Font::Weight::semibold,
                                      Font::Weight::bold, Font::Weight::heavy, Font::Weight::black}) {
        // The font is set on the stack and not on its two children, so symbol and word take the
        // same size and weight and can be compared as a pair.
        weights.push_back(HStack({.spacing = 2}, {Image::systemName("checkmark"), Text("Sent")})
                              .font(Font::system(15, weight)));
    }

    std::vector<View> beside;
    // The same pair at four text sizes, again with one font for both, shows whether the symbol
    // keeps its proportion to the word as the text grows.
    for (const double size : {11.0, 13.0, 17.0, 22.0}) {
        beside.push_back(HStack({.spacing = 4}, {Image::systemName("folder.fill"), Text("Project")})
                             .font(Font::system(size))
                             .foregroundStyle(Color::secondary()));
    }

    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 16},
               {section("Symbols", VStack({.spacing = 4}, std::move(rows))),
                section("Weights", HStack({.spacing = 14}, std::move(weights))),
                section("Beside text", HStack({.spacing = 14}, std::move(beside))),
                section(
                    "Colours",
                    HStack(
                        {.spacing = 14},
                        {Image::systemName("exclamationmark.circle.fill").foregroundStyle(Color::red()),
                         Image::systemName("arrow.up.circle.fill")
                             .font(Font::system(22))
                             .foregroundStyle(Color::white()),
                         Image::systemName("xmark.circle.fill")
                             .font(Font::system(20))
                             .foregroundStyle(Color::white(1, 0.6)),
                         Image::systemName("camera.viewfinder")
                             .font(Font::system(20))
                             .foregroundStyle(Color::blue()),
                         // Two colours over a picture: the cross stays white where a cut-out would
                         // show the picture through.
                         Image::systemName("xmark.circle.fill")
                             .palette(Color::white(), Color::black().opacity(0.7))
                             .font(Font::system(20))
                             .padding(6)
                             .background(RoundedRectangle(6).fill(LinearGradient::colors(
                                 {Color::orange(), Color::pink()}, UnitPoint::top, UnitPoint::bottom)))}))})
        .padding(20);
}

// Stack alignments, spacing, spacers and frames.
View stacks() {
    // The padding comes before the background, so the panel reaches 6 points past the content on
    // all sides; the caption stays outside the panel.
    auto boxed = [](View content, const QString& name) {
        return VStack(
            {.spacing = 6},
            {std::move(content).padding(6).background(RoundedRectangle(6).fill(Color::white(1, 0.06))),
             caption(name)});
    };
    // The widths 60, 30 and 45 differ so that the alignment can be seen. The 30-point bar has 30
    // points to spare: none of it lies before the bar when leading, 15 when centred and all 30
    // when trailing.
    auto alignedColumn = [&](HorizontalAlignment alignment, const QString& name) {
        return boxed(
            VStack({.alignment = alignment, .spacing = 4},
                   {swatch(Color::blue(), 60), swatch(Color::teal(), 30), swatch(Color::green(), 45)}),
            name);
    };
    // The same idea turned on its side: with heights of 40, 20 and 30, centring puts the second
    // bar 10 points below the top and the third 5.
    auto alignedRow = [&](VerticalAlignment alignment, const QString& name) {
        return boxed(HStack({.alignment = alignment, .spacing = 4},
                            {swatch(Color::orange(), 20, 40), swatch(Color::pink(), 20, 20),
                             swatch(Color::purple(), 20, 30)}),
                     name);
    };
    // Two spacers share what the swatches leave over. Of the 320 points, 12 go to padding and 108
    // to three 36-point swatches, so 200 remain for the spacers and the stack's own spacing. The
    // border is drawn as a background after the frame, so it outlines the full 320 by 36.
    const View spacerRow =
        HStack({swatch(Color::red()), Spacer(), swatch(Color::yellow()), Spacer(), swatch(Color::green())})
            .padding(6)
            .frame(320, 36)
            .background(RoundedRectangle(6).strokeBorder(Color::white(1, 0.3), 1));
    // Three children of different sizes meet in one corner, which makes both the alignment and the
    // drawing order visible. The letter's padding holds it 4 points off that corner.
    const View layered =
        ZStack(Alignment::bottomTrailing, {swatch(Color::indigo(), 90, 60), swatch(Color::mint(), 40, 30),
                                           Text("Z").font(Font::system(12, Font::Weight::bold)).padding(4)});
    // The backgrounds follow the frames, so the tint shows the whole 90 by 50 area and where the
    // text sits in it. Before the frame, the tint would cover just the text. The middle one names
    // no alignment and so shows the default.
    const View framed =
        HStack({.spacing = 12},
               {Text("top leading")
                    .font(Font::system(10))
                    .frame({.width = 90, .height = 50, .alignment = Alignment::topLeading})
                    .background(Color::white(1, 0.08)),
                Text("centre").font(Font::system(10)).frame(90, 50).background(Color::white(1, 0.08)),
                Text("bottom trailing")
                    .font(Font::system(10))
                    .frame({.width = 90, .height = 50, .alignment = Alignment::bottomTrailing})
                    .background(Color::white(1, 0.08))});
    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 18},
               {section("VStack alignment",
                        HStack({.spacing = 16}, {alignedColumn(HorizontalAlignment::leading, "leading"),
                                                 alignedColumn(HorizontalAlignment::center, "center"),
                                                 alignedColumn(HorizontalAlignment::trailing, "trailing")})),
                section("HStack alignment",
                        HStack({.spacing = 16}, {alignedRow(VerticalAlignment::top, "top"),
                                                 alignedRow(VerticalAlignment::center, "center"),
                                                 alignedRow(VerticalAlignment::bottom, "bottom")})),
                section("Spacers", spacerRow), section("ZStack", layered), section("Frames", framed)})
        .padding(20);
}

// Fonts, weights, wrapping, truncation and alignment.
View text() {
    // Long enough to need several lines at the 260-point width below. It appears three times:
    // leading, centred, and cut to two lines, so the differences come from the modifiers alone.
    const QString paragraph =
        "A longer line of text wraps inside its frame and keeps whole words together where it can.";
    std::vector<View> weights;
    // The array's length is written out as 5, so adding a weight means raising that number too.
    for (const auto& [weight, name] :
         std::array<std::pair<Font::Weight, const char*>, 5>{{{Font::Weight::light, "Light"},
                                                              {Font::Weight::regular, "Regular"},
                                                              {Font::Weight::medium, "Medium"},
                                                              {Font::Weight::semibold, "Semibold"},
                                                              {Font::Weight::bold, "Bold"}}}) {
        weights.push_back(Text(name).font(Font::system(14, weight)));
    }
    // The path is too long for 180 points on one line, which forces a cut, and the mode decides
    // where it falls. The caption's fixed 50 points make the three paths start at the same place.
    auto truncated = [&](TruncationMode mode, const QString& name) {
        return HStack({.spacing = 8}, {caption(name).frame({.width = 50, .alignment = Alignment::leading}),
                                       Text("~/projects/island/ui/snapshot/samples.cpp")
                                           .lineLimit(1)
                                           .truncationMode(mode)
                                           .frame({.width = 180, .alignment = Alignment::leading})});
    };
    // The sizes run from 11 to 28 points, so the row is aligned on the first baseline; aligning
    // tops or centres would leave the numbers at different heights.
    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 14},
               {section("Sizes", HStack({.alignment = VerticalAlignment::firstTextBaseline, .spacing = 10},
                                        {Text("11").font(Font::system(11)), Text("13").font(Font::system(13)),
                                         Text("17").font(Font::system(17)), Text("22").font(Font::system(22)),
                                         Text("28").font(Font::system(28, Font::Weight::bold))})),
                section("Weights", HStack({.spacing = 12}, std::move(weights))),
                section("Styles",
                        HStack({.spacing = 12},
                               {Text("primary"), Text("secondary").foregroundStyle(Color::secondary()),
                                Text("tertiary").foregroundStyle(Color::tertiary()),
                                Text("monospaced").font(Font::system(13).monospaced()),
                                Text("italic").font(Font::system(13).italic()),
                                Text("red").foregroundStyle(Color::red())})),
                section("Wrapping",
                        VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                               {Text(paragraph).frame({.width = 260, .alignment = Alignment::leading}),
                                Text(paragraph)
                                    .multilineTextAlignment(TextAlignment::center)
                                    .frame({.width = 260})
                                    .background(Color::white(1, 0.06)),
                                Text(paragraph).lineLimit(2).frame(
                                    {.width = 260, .alignment = Alignment::leading})})),
                section("Truncation", VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                                             {truncated(TruncationMode::head, "head"),
                                              truncated(TruncationMode::middle, "middle"),
                                              truncated(TruncationMode::tail, "tail")}))})
        .padding(20);
}

// Built-in shapes filled, stroked and bordered, and a gradient.
View shapes() {
    // Used for a filled shape and for a bare gradient clipped to a capsule, so the two ways of
    // shaping one gradient stand side by side.
    const LinearGradient sunset = LinearGradient::colors({Color::orange(), Color::pink(), Color::purple()},
                                                         UnitPoint::topLeading, UnitPoint::bottomTrailing);
    // Shapes take the size they are offered, so this frame decides their geometry: in 64 by 44 the
    // circle is 44 across and the capsule's ends have a radius of 22. Six frames and five 14-point
    // gaps make 454, which with 40 of padding fits the sample's 520.
    auto labelled = [](View shape, const QString& name) {
        return VStack({.spacing = 6}, {std::move(shape).frame(64, 44), caption(name)});
    };
    // The strokes show where a line lies: `stroke` runs along the outline itself, while
    // `strokeBorder` draws on the shape inset by half the width, 1.5 points for the border of 3.
    // The dash pattern is 6 points on and 4 off. The card edge repeats its fill's radius and
    // corner style in the overlay so that the two outlines agree.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 18},
                  {section("Fills",
                           HStack({.spacing = 14},
                                  {labelled(Rectangle().fill(Color::blue()), "rectangle"),
                                   labelled(RoundedRectangle(12).fill(Color::teal()), "rounded"),
                                   labelled(RoundedRectangle(12, Corners::continuous).fill(Color::green()),
                                            "continuous"),
                                   labelled(Capsule().fill(Color::orange()), "capsule"),
                                   labelled(Circle().fill(Color::red()), "circle"),
                                   labelled(Ellipse().fill(Color::purple()), "ellipse")})),
                   section("Strokes",
                           HStack({.spacing = 14},
                                  {labelled(Circle().stroke(Color::white(), 2), "stroke"),
                                   labelled(Capsule().strokeBorder(Color::white(), 3), "border"),
                                   labelled(RoundedRectangle(8).stroke(
                                                Color::yellow(), StrokeStyle{.width = 2, .dash = {6, 4}}),
                                            "dashed"),
                                   labelled(RoundedRectangle(10, Corners::continuous)
                                                .fill(Color::white(1, 0.1))
                                                .overlay(RoundedRectangle(10, Corners::continuous)
                                                             .strokeBorder(Color::white(1, 0.4), 1)),
                                            "card edge")})),
                   section("Gradient", HStack({.spacing = 14},
                                              {labelled(RoundedRectangle(10).fill(sunset), "linear"),
                                               labelled(View(sunset).clipShape(Capsule()), "clipped")}))})
        .padding(20);
}

// Shadows under cards and symbols, opacity and a composited group.
View shadows() {
    // The shadow is applied last, after the background, so that the white card casts it along with
    // its label. Placed before the background, it would belong to the text alone.
    auto card = [](const QString& label, Shadow shadow) {
        return Text(label)
            .font(Font::system(12, Font::Weight::medium))
            .foregroundStyle(Color::black())
            .frame(110, 64)
            .background(RoundedRectangle(12, Corners::continuous).fill(Color::white()))
            .shadow(shadow);
    };
    // Offsets of 15 either way put the centres 30 points apart, so two 50-point circles overlap by
    // 20 and span 80, which is the width the frame states.
    const View overlapping = ZStack({Circle().fill(Color::red()).frame(50, 50).offset(-15, 0),
                                     Circle().fill(Color::blue()).frame(50, 50).offset(15, 0)})
                                 .frame(80, 50);
    // Both uses apply the same opacity of 0.5, and `compositingGroup` is the one difference
    // between them. Without it, red shows through blue where the circles overlap; with it, the
    // circles are first drawn as one picture and then faded, so the overlap stays blue.
    auto faded = [](View content, const QString& name) {
        return VStack({.spacing = 6}, {std::move(content).opacity(0.5), caption(name)});
    };
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 24},
                  {section("Shadows",
                           HStack({.spacing = 28},
                                  {card("soft", {.color = Color(0, 0, 0, 0.5), .radius = 10, .y = 4}),
                                   card("tight", {.color = Color(0, 0, 0, 0.8), .radius = 2, .y = 1}),
                                   card("glow", {.color = Color::blue().opacity(0.9), .radius = 16})})),
                   section("Symbol shadow",
                           HStack({.spacing = 20}, {Image::systemName("arrow.up.circle.fill")
                                                        .font(Font::system(28))
                                                        .foregroundStyle(Color::white())
                                                        .shadow(Color(0, 0, 0, 0.9), 6, 0, 3),
                                                    Text("Send")
                                                        .font(Font::system(17, Font::Weight::semibold))
                                                        .shadow(Color::pink(), 8)})),
                   section("Opacity",
                           HStack({.spacing = 28}, {faded(overlapping, "each part"),
                                                    faded(overlapping.compositingGroup(), "as a group")}))})
        .padding(24);
}

// A composition in the island's own manner: a dark card with a confirmation, menu rows and a failure.
View card() {
    // `on` picks both the trailing symbol and the tint. The background stays in place with a clear
    // colour when off, so both kinds of row go through the same padding, height and background.
    auto menuRow = [](const QString& title, bool on) {
        return HStack({.spacing = 6}, {Text(title).lineLimit(1), Spacer(8),
                                       If(
                                           on,
                                           [] {
                                               return Image::systemName("checkmark")
                                                   .font(Font::system(11, Font::Weight::semibold));
                                           },
                                           [] {
                                               return Image::systemName("chevron.right")
                                                   .font(Font::system(10, Font::Weight::semibold))
                                                   .foregroundStyle(Color::secondary());
                                           })})
            .padding(Edges::horizontal, 8)
            .frame({.height = 26})
            .background(
                RoundedRectangle(6, Corners::continuous).fill(on ? Color::white(1, 0.08) : Color::clear()));
    };
    // No radius is needed for the pill: a capsule rounds across its shorter side, so the height of
    // 28 gives ends with a radius of 14.
    const View sent = HStack({.spacing = 4}, {Image::systemName("checkmark"), Text("Sent")})
                          .font(Font::system(13, Font::Weight::semibold))
                          .padding(Edges::horizontal, 10)
                          .frame({.height = 28})
                          .background(Capsule().fill(Color::white(1, 0.14)));
    // The spacer takes the free width and pushes the arrow to the trailing edge. The width comes
    // from the 300-point frame added where this view is placed.
    const View input =
        HStack({.spacing = 8}, {Image::systemName("camera.viewfinder")
                                    .font(Font::system(20))
                                    .foregroundStyle(Color::white(1, 0.6)),
                                Text("Ask anything").foregroundStyle(Color::tertiary()), Spacer(),
                                Image::systemName("arrow.up.circle.fill").font(Font::system(22))})
            .padding(Edges::horizontal, 10)
            .frame({.height = 40})
            .background(RoundedRectangle(12, Corners::continuous).fill(Color::white(1, 0.08)));
    // Aligned on the first baseline so that the symbol stays beside the first line when the
    // message wraps. Font and colour are set on the stack and reach symbol and text alike.
    const View failure = HStack({.alignment = VerticalAlignment::firstTextBaseline, .spacing = 4},
                                {Image::systemName("exclamationmark.circle.fill"),
                                 Text("The server closed the link before the reply arrived.").lineLimit(3)})
                             .font(Font::system(12))
                             .foregroundStyle(Color::red());
    // The order of the modifiers matters: 16 of padding goes inside the black card, the shadow
    // falls from the card, and the outer 28 leaves the shadow room to fade. The widest rows are
    // 300, so the whole is 300 + 32 + 56 = 388 of the sample's 400 points.
    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 12},
               {sent,
                VStack({.spacing = 2}, {menuRow("Fast", true), menuRow("Thorough", false)})
                    .frame({.width = 220}),
                input.frame({.width = 300}), failure.frame({.width = 300, .alignment = Alignment::leading})})
        .padding(16)
        .background(RoundedRectangle(22, Corners::continuous).fill(Color::black()))
        .shadow(Color(0, 0, 0, 0.6), 14, 0, 6)
        .padding(28);
}

// Shapes and controls the runtime added: continuous capsules beside circular ones, uneven corners, a clip
// larger than its view letting a badge spill out, plain buttons as they look normally and disabled, and the
// system face's weights.
View runtime() {
    // A fixed 110 points makes the label column equally wide in rows that are separate stacks, so
    // their contents start at the same place.
    auto label = [](const char* text) {
        return caption(text).frame({.width = 110, .alignment = Alignment::leading});
    };
    // The first two have the same size and differ in corner style alone. The third stands upright:
    // at 30 by 80 the shorter side is the width, so its ends are at the top and bottom.
    const View capsules =
        HStack({.spacing = 16}, {Capsule().fill(Color::white(1, 0.85)).frame(90, 34),
                                 Capsule(Corners::continuous).fill(Color::white(1, 0.85)).frame(90, 34),
                                 Capsule(Corners::continuous).fill(Color::orange()).frame(30, 80)});
    // The radii run top leading, bottom leading, bottom trailing, top trailing. So 18, 4, 18, 4
    // rounds two opposite corners strongly, and 0, 20, 20, 0 rounds the bottom two and leaves the
    // top square.
    const View uneven = HStack(
        {.spacing = 16},
        {UnevenRoundedRectangle(18, 4, 18, 4).fill(Color::blue()).frame(90, 60),
         UnevenRoundedRectangle(0, 20, 20, 0, Corners::continuous).fill(Color::green()).frame(90, 60)});
    // The badge is moved 8 points right and 8 up from the corner, so it reaches past the panel. A
    // negative inset grows the clip by 12 on all sides, which is more than 8 and keeps the badge
    // whole; a plain rectangle would cut it.
    const View spill =
        ZStack(Alignment::topTrailing,
               {RoundedRectangle(10, Corners::continuous).fill(Color::white(1, 0.15)).frame(90, 50),
                Circle().fill(Color::red()).frame(18, 18).offset(8, -8)})
            .clipShape(Rectangle().inset(-12));
    // The actions are empty because nothing presses a button while a sample is drawn. The first
    // two are alike except for `disabled`, so the row shows what that changes.
    const View buttons = HStack(
        {.spacing = 16}, {Button("Retry", [] {}).font(Font::system(12, Font::Weight::semibold)),
                          Button("Retry", [] {}).font(Font::system(12, Font::Weight::semibold)).disabled(),
                          Label("Open in Vorn", "folder.fill")});
    std::vector<View> weights;
    for (const Font::Weight weight : {Font::Weight::light, Font::Weight::regular, Font::Weight::medium,
                                      Font::Weight::semibold, Font::Weight::bold, Font::Weight::heavy}) {
        weights.push_back(Text("Waiting").font(Font::system(14, weight)));
    }
    // The two times are stacked and aligned at their trailing edges because 1 is narrow and 8 wide
    // in most faces: with equal digit widths, the colons stand one above the other.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 18},
                  {HStack({label("capsules"), capsules}), HStack({label("uneven corners"), uneven}),
                   HStack({label("clip spills out"), spill}), HStack({label("buttons, label"), buttons}),
                   HStack({label("Inter weights"), HStack({.spacing = 10}, std::move(weights))}),
                   HStack({label("tabular digits"),
                           VStack({.alignment = HorizontalAlignment::trailing, .spacing = 2},
                                  {Text("1:11").font(Font::system(13).monospacedDigit()),
                                   Text("8:08").font(Font::system(13).monospacedDigit())})})})
        .foregroundStyle(Color::white())
        .padding(20);
}

// Text fields on an island card: an empty one with its placeholder, one holding text, a message field
// grown to three lines, and selectable command text.
View fields(bool selecting) {
    auto field = [](View content) {
        return content.padding(Edges::horizontal, 10)
            .padding(Edges::vertical, 7)
            .background(RoundedRectangle(8, Corners::continuous).fill(Color::white(1, 0.14)));
    };
    // Two line breaks make three lines, within the field's limit of 6. The text ends in a word,
    // which is what selectLastWord goes on to select.
    QString message =
        "Rename the store's index to sessions,\nkeep the old name as an alias\nand update the tests";
    // The bindings are constants, so the fields show the given text and nothing is written back.
    // One field alone binds `focused` to true, which makes it the one to get the caret and the key
    // press. The frame with infinite limits fills the sample and holds the content at its top
    // leading corner.
    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 12},
               {section("placeholder", field(TextField(Binding<QString>::constant(""),
                                                       {.placeholder = "Ctrl to speak, Ctrl+⏎ Queue, ⏎ Send",
                                                        .placeholderColor = Color::white(1, 0.3)}))),
                section("text", field(TextField(Binding<QString>::constant("Search tasks for the login bug"),
                                                {.placeholder = "Search tasks  Ctrl+F"}))),
                section(
                    selecting ? "focused, a word selected" : "focused, with the caret after the last word",
                    field(TextField(
                        Binding<QString>::constant(message),
                        {.axis = Axis::vertical, .maxLines = 6, .focused = Binding<bool>::constant(true)}))),
                section("selectable text", SelectableText("git push --force-with-lease origin main")
                                               .font(Font::system(11).monospaced())
                                               .foregroundStyle(Color::white(1, 0.5)))})
        .foregroundStyle(Color::white())
        .font(Font::system(13))
        .padding(20)
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading});
}

// `Sample::view` is called without arguments, so this and the next function fix the flag of
// `fields` for their table entries.
View fieldsWithCaret() {
    return fields(false);
}

View fieldsWithSelection() {
    return fields(true);
}

// Control, Shift and Left extend the selection back by one word. The caret has to be at the end of
// the focused field for that to be the last word, so this runs after the refresh that gives the
// field its focus.
void selectLastWord(Keyboard& keyboard) {
    QKeyEvent select(QEvent::KeyPress, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    keyboard.keyPress(select);
}

// A name is what the command line matches and what a redraw uses as the file name, so it must be
// unique: a lookup returns the first match. The size is in points and fixes the picture's frame
// whatever the content needs, so a view that grows needs its entry changed too. The last field is
// left out where no keys are pressed, and renderSample tests for that.
constexpr std::array kSamples{
    Sample{
        "card", "an island-style card: confirmation, menu rows, input bar, failure line", {400, 300}, card},
    Sample{
        "runtime",
        "continuous capsules, uneven corners, a clip that lets content spill out, buttons, labels, weights",
        {520, 420},
        runtime},
    Sample{"shadows",
           "shadows under cards, symbols and text; opacity of parts and of a group",
           {460, 330},
           shadows},
    Sample{"shapes",
           "rectangles, rounded and continuous corners, capsules, circles; strokes; gradients",
           {520, 300},
           shapes},
    Sample{"stacks", "stack alignments, spacers, layered stacks and aligned frames", {420, 560}, stacks},
    Sample{"symbols",
           "every named symbol, the weights, sizes beside text, colours and two-colour drawing",
           {880, 440},
           symbolSheet},
    Sample{"text", "sizes, weights, styles, wrapping, line limits and truncation", {420, 480}, text},
    Sample{"fields",
           "text fields: a placeholder, text, a focused field with its caret, selectable text",
           {420, 330},
           fieldsWithCaret},
    Sample{"selection",
           "the same fields with a word selected in the focused one",
           {420, 330},
           fieldsWithSelection,
           selectLastWord},
};

}  // namespace

// The table has static storage, so the span, and pointers to its entries, stay valid for the whole
// run.
std::span<const Sample> samples() {
    return kSamples;
}

// The match is exact, including case. An unknown name gives null, which the caller has to test
// for.
const Sample* findSample(std::string_view name) {
    const auto found = std::ranges::find(kSamples, name, &Sample::name);
    return found == kSamples.end() ? nullptr : &*found;
}

// Each call builds its own clock, tree and keyboard, so nothing carries over from one sample to
// the next.
QImage renderSample(const Sample& sample, double scale) {
    // The clock is never advanced here, so anything that depends on time is drawn at its starting
    // moment.
    ManualClock clock;
    Tree tree;
    tree.setClock(clock);
    // Declared after the tree and the clock it is given, and so destroyed before them.
    Keyboard keyboard(tree, clock);
    View view = sample.view().frame(sample.size.width(), sample.size.height()).background(kBackdrop);
    tree.update(view, sample.size);
    tree.refresh();  // focus asked for by a view takes effect after the pass that made it
    // The focused field exists and has its focus by now, so the keys reach it; a refresh later
    // they would miss the pass below.
    if (sample.prepare) sample.prepare(keyboard);
    // Brings what the keys changed, such as a selection, into the tree before it is drawn.
    tree.refresh();
    return tree.render(scale);
}

}  // namespace island::ui::snapshot
