#include "island/views/transcript/message_text.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>

#include "island/connection/background.h"
#include "island/transcript/markdown.h"
#include "island/transcript/markdown_inline.h"
#include "island/ui/accessibility.h"
#include "island/ui/lazy_rows.h"
#include "island/ui/long_text.h"
#include "island/ui/scroll.h"
#include "island/ui/text_bounds.h"
#include "island/ui/text_field.h"
#include "island/views/image_views.h"
#include "island/views/style/type_scale.h"

namespace island::views::transcript {

namespace model = island::transcript;

namespace {

QString qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The look of a message's Markdown blocks; opacities are of white unless said otherwise.
struct MessageStyle {
    // The message's own text, which every block inherits unless it sets its own.
    static constexpr double textSize = style::type::body;
    static constexpr double textOpacity = 0.85;
    static constexpr double blockSpacing = 8;
    // Headings: levels 1 and 2 larger, the others at the text's size.
    static constexpr double largeHeadingSize = style::type::heading;
    static constexpr double headingTop = 2;
    static constexpr double quoteOpacity = 0.55;
    static constexpr double quoteInset = 10;
    static constexpr double quoteBarWidth = 2;
    static constexpr double quoteBarOpacity = 0.2;
    static constexpr double codeSize = style::type::caption;
    static constexpr double codePadding = 8;
    static constexpr double codeRadius = 8;
    static constexpr double codeFillOpacity = 0.06;
    static constexpr double listSpacing = 4;
    static constexpr double markerSpacing = 6;
    static constexpr double markerOpacity = 0.4;
    // How far each level of a nested list moves in.
    static constexpr double listIndent = 14;
    static constexpr double imageRadius = 8;
    static constexpr double imageMaxWidth = 200;
    static constexpr double imageMaxHeight = 120;
    static constexpr double ruleOpacity = 0.15;
    static constexpr double ruleThickness = 1;
    static constexpr double ruleInset = 2;
    // Tables: the hairlines and border in the primary colour, the header row's fill.
    static constexpr double tableLineOpacity = 0.15;
    static constexpr double tableLineWidth = 1;
    static constexpr double tableRadius = 10;
    static constexpr double cellInsetX = 10;
    static constexpr double cellInsetY = 6;
    static constexpr double headerFillOpacity = 0.06;
    // Lists and tables of more rows than this build only those near what shows.
    static constexpr std::size_t lazyRows = 128;
    // Room added to a column sized from the advances of its cells' characters, for what shaping adds.
    static constexpr double cellSlack = 2;
};

const ui::Color messageColor = ui::Color::white(1, MessageStyle::textOpacity);
ui::Font messageFont() {
    return ui::Font::system(MessageStyle::textSize);
}

// The height a line of `font` takes, as a short text's layout sets it.
double linePitch(const ui::Font& font) {
    static const ui::AttributedText sample(QStringLiteral("X"));
    ui::TextRequest request;
    request.text = &sample;
    request.textHash = ui::hashText(sample);
    request.font = font;
    return ui::layoutText(request)->size.height();
}

// Content that scrolls sideways where it is wider than the message and otherwise stands still at the
// leading edge (a scroll view would centre what is narrower than itself).
ui::View sideways(ui::View content) {
    return ui::ViewThatFits(
        ui::Axis::horizontal,
        {content.frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading}),
         ui::ScrollView({.horizontal = true, .vertical = false, .showsIndicators = false}, content)});
}

// ---- Tables ----

const ui::Color lineColor = ui::Color::primary().opacity(MessageStyle::tableLineOpacity);

// `TableLayout` over the view layer's subviews: the cells row by row, then the hairlines.
class TableGrid final : public ui::Layout {
  public:
    explicit TableGrid(model::TableLayout layout) : layout_(std::move(layout)) {}

    QSizeF sizeThatFits(const ui::Proposal& proposal, const ui::LayoutSubviews& subviews) const override {
        const model::TableSize size =
            layout_.sizeThatFits(width(proposal), subviews.size(), cellSize(subviews));
        return {size.width, size.height};
    }

    void placeSubviews(const QRectF& bounds, const ui::Proposal& proposal,
                       const ui::LayoutSubviews& subviews) const override {
        const std::vector<model::TableFrame> frames =
            layout_.place({bounds.x(), bounds.y(), bounds.width(), bounds.height()}, width(proposal),
                          subviews.size(), cellSize(subviews));
        for (std::size_t i = 0; i < frames.size() && i < subviews.size(); ++i) {
            const model::TableFrame& f = frames[i];
            subviews[i]->place({f.x, f.y}, ui::Proposal(f.width, f.height));
        }
    }

  private:
    // A horizontal scroll view offers its content no width: then the table fills `layout_.width`.
    static std::optional<double> width(const ui::Proposal& proposal) {
        if (!proposal.width || std::isinf(*proposal.width)) return std::nullopt;
        return proposal.width;
    }
    model::TableLayout::CellSize cellSize(const ui::LayoutSubviews& subviews) const {
        const std::size_t columns = layout_.columns;
        return [&subviews, columns](std::size_t row, std::size_t column, std::optional<double> width) {
            const QSizeF size =
                subviews[row * columns + column]->sizeThatFits(ui::Proposal(width, std::nullopt));
            return model::TableSize{size.width(), size.height()};
        };
    }

    model::TableLayout layout_;
};

ui::View tableCell(const std::string& text, bool header) {
    ui::View cell = InlineText(text);
    if (header) cell = cell.font(messageFont().weight(ui::Font::Weight::semibold));
    return cell.padding(ui::Edges::horizontal, MessageStyle::cellInsetX)
        .padding(ui::Edges::vertical, MessageStyle::cellInsetY)
        .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::topLeading})
        .background(header ? ui::View(ui::Color::primary().opacity(MessageStyle::headerFillOpacity))
                           : ui::View(ui::Color::clear()));
}

// The size each cell of a long table takes on one line by the advances of its characters (the header
// semibold), row by row: a cell's text is rendered again only where its column is narrower than that.
struct TableSizes {
    model::TableLayout layout;
    std::vector<model::TableSize> natural;
    double regularPitch = 0;
    double semiboldPitch = 0;

    explicit TableSizes(const model::TableRows& rows)
        : layout(model::TableLayout::of(rows, std::nullopt, model::TableLayout{}.narrowest, rows.size())),
          regularPitch(linePitch(regular())),
          semiboldPitch(linePitch(semibold())) {
        natural.reserve(layout.rows * layout.columns);
        for (std::size_t r = 0; r < layout.rows; ++r) {
            for (std::size_t c = 0; c < layout.columns; ++c)
                natural.push_back(size(rows, r, c, std::nullopt));
        }
    }
    static ui::Font regular() { return messageFont(); }
    static ui::Font semibold() { return messageFont().weight(ui::Font::Weight::semibold); }
    // The size of a cell offered `width` (none: on one line), its insets included.
    model::TableSize size(const model::TableRows& rows, std::size_t r, std::size_t c,
                          std::optional<double> width) const {
        const std::size_t at = r * layout.columns + c;
        if (width && at < natural.size() && natural[at].width <= *width) return natural[at];
        const double inner = width ? std::max(1.0, *width - 2 * MessageStyle::cellInsetX) : ui::infinity;
        const ui::TextExtent extent = ui::extentByAdvances(inlineText(model::tableCell(rows, r, c)),
                                                           r == 0 ? semibold() : regular(), inner);
        return {extent.width + 2 * MessageStyle::cellInsetX + MessageStyle::cellSlack,
                std::max(1, extent.lines) * (r == 0 ? semiboldPitch : regularPitch) +
                    2 * MessageStyle::cellInsetY};
    }
};

// The cell sizes of a long table, shared by the transcript's two columns of one message: the most recent
// few, by the rows' content.
std::shared_ptr<const TableSizes> tableSizes(const model::TableRows& rows) {
    std::size_t hash = rows.size();
    for (const auto& row : rows) {
        for (const std::string& cell : row) hash = hash * 1099511628211u ^ std::hash<std::string>()(cell);
        hash = hash * 1099511628211u ^ row.size();
    }
    static std::list<std::pair<std::size_t, std::shared_ptr<const TableSizes>>> recent;
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        if (it->first != hash) continue;
        recent.splice(recent.begin(), recent, it);
        return recent.front().second;
    }
    recent.emplace_front(hash, std::make_shared<const TableSizes>(rows));
    if (recent.size() > 2) recent.pop_back();
    return recent.front().second;
}

ui::View longTableCell(const model::TableRows& rows, std::size_t r, std::size_t c, double width) {
    const bool header = r == 0;
    ui::View cell = InlineText(model::tableCell(rows, r, c));
    if (header) cell = cell.font(messageFont().weight(ui::Font::Weight::semibold));
    return cell.padding(ui::Edges::horizontal, MessageStyle::cellInsetX)
        .padding(ui::Edges::vertical, MessageStyle::cellInsetY)
        .frame({.width = width, .alignment = ui::Alignment::topLeading})
        .accessibility({.role = header ? ui::AccessibleRole::columnHeader : ui::AccessibleRole::cell,
                        .row = int(r),
                        .column = int(c)})
        .id(int(c));
}

// A table of many rows: its columns sized and its rows' heights known from the advances of every cell's
// characters (no cell is shaped for it), its header built and the other rows only near what shows.
ui::View longTable(const model::TableRows& table, std::optional<double> available) {
    const std::shared_ptr<const TableSizes> sizes = tableSizes(table);
    model::TableLayout layout = sizes->layout;
    layout.width = available;
    const model::TableLayout::Measure measured =
        layout.measure(std::nullopt, layout.rows * layout.columns,
                       [&](std::size_t r, std::size_t c, std::optional<double> width) {
                           return sizes->size(table, r, c, width);
                       });
    if (measured.widths.empty()) return ui::View();
    auto widths = std::make_shared<const std::vector<double>>(measured.widths);
    auto rows = std::make_shared<const model::TableRows>(table);
    auto row = [rows, widths](std::size_t r) {
        std::vector<ui::View> cells;
        cells.reserve(widths->size());
        for (std::size_t c = 0; c < widths->size(); ++c)
            cells.push_back(longTableCell(*rows, r, c, (*widths)[c]));
        return ui::HStack({.alignment = ui::VerticalAlignment::top, .spacing = 0}, std::move(cells));
    };
    const std::vector<double> heights(measured.heights.begin() + 1, measured.heights.end());
    ui::View body = ui::LazyRows(
        {.spacing = 0}, int(heights.size()), [heights](std::optional<double>) { return heights; },
        [row](int i) {
            // Each row under a hairline.
            return row(std::size_t(i) + 1)
                .overlay(ui::View(lineColor).frame({.height = MessageStyle::tableLineWidth}),
                         ui::Alignment::top);
        });
    // The hairlines between the columns, the table's height long.
    std::vector<ui::View> columns;
    for (std::size_t c = 0; c < widths->size(); ++c) {
        ui::View line = c + 1 < widths->size() ? ui::View(lineColor) : ui::View(ui::Color::clear());
        columns.push_back(
            ui::View(ui::Color::clear())
                .frame({.width = (*widths)[c], .maxHeight = ui::infinity})
                .overlay(line.frame({.width = MessageStyle::tableLineWidth, .maxHeight = ui::infinity}),
                         ui::Alignment::trailing));
    }
    const ui::RoundedRectangle border(MessageStyle::tableRadius, ui::Corners::continuous);
    return ui::VStack(
               {.alignment = ui::HorizontalAlignment::leading, .spacing = 0},
               {row(0).background(ui::Color::primary().opacity(MessageStyle::headerFillOpacity)).id("header"),
                std::move(body).id("rows")})
        .frame({.width = std::accumulate(widths->begin(), widths->end(), 0.0),
                .alignment = ui::Alignment::topLeading})
        .overlay(ui::HStack({.spacing = 0}, std::move(columns)), ui::Alignment::topLeading)
        .accessibility({.role = ui::AccessibleRole::table})
        .clipShape(border)
        .overlay(border.strokeBorder(lineColor, MessageStyle::tableLineWidth));
}

// ---- Blocks ----

// A block's Markdown as the message draws it, made from the block when the message was not prepared ahead.
struct PreparedBlock {
    model::MarkdownBlock block;
    // The block's text (prose, heading, quote: inline-rendered; code: plain) when made ahead; the block's
    // own copy of it is then dropped.
    std::optional<ui::BoundedText> text;
    friend bool operator==(const PreparedBlock&, const PreparedBlock&) = default;
};

bool hasLink(const ui::AttributedText& text) {
    return std::any_of(text.runs.cbegin(), text.runs.cend(),
                       [](const ui::TextRun& run) { return !run.link.isEmpty(); });
}

// Links are followed in a text laid out whole; a long text is laid out as it shows, and its links are
// drawn as the rest of it.
ui::View styledText(ui::AttributedText styled) {
    if (hasLink(styled) && !ui::isLongText(styled)) return ui::LinkedText(std::move(styled));
    return ui::Text(std::move(styled));
}

ui::View inlineOf(const std::string& text, const std::optional<ui::BoundedText>& prepared) {
    if (!prepared) return InlineText(text);
    if (hasLink(prepared->text) && !prepared->longText) return ui::LinkedText(prepared->text);
    return ui::Text(*prepared);
}

ui::View heading(const model::MarkdownBlock::Heading& heading,
                 const std::optional<ui::BoundedText>& prepared) {
    return inlineOf(heading.text, prepared)
        .font(ui::Font::system(heading.level <= 2 ? MessageStyle::largeHeadingSize : MessageStyle::textSize,
                               ui::Font::Weight::semibold))
        .foregroundStyle(ui::Color::white())
        .padding(ui::Edges::top, MessageStyle::headingTop);
}

ui::View quote(const std::string& text, const std::optional<ui::BoundedText>& prepared) {
    return inlineOf(text, prepared)
        .foregroundStyle(ui::Color::white(1, MessageStyle::quoteOpacity))
        .padding(ui::Edges::leading, MessageStyle::quoteInset)
        .overlay(ui::Rectangle()
                     .fill(ui::Color::white(1, MessageStyle::quoteBarOpacity))
                     .frame({.width = MessageStyle::quoteBarWidth, .maxHeight = ui::infinity}),
                 ui::Alignment::leading);
}

ui::View code(const std::string& code, const std::optional<ui::BoundedText>& prepared) {
    return sideways((prepared ? ui::Text(*prepared) : ui::Text(qstring(code)))
                        .font(ui::Font::system(MessageStyle::codeSize, ui::Font::Weight::regular,
                                               ui::Font::Design::monospaced))
                        .padding(MessageStyle::codePadding))
        .background(ui::RoundedRectangle(MessageStyle::codeRadius, ui::Corners::continuous)
                        .fill(ui::Color::white(1, MessageStyle::codeFillOpacity)));
}

ui::View listItem(const model::ListItem& item) {
    return ui::HStack({.alignment = ui::VerticalAlignment::firstTextBaseline,
                       .spacing = MessageStyle::markerSpacing},
                      {ui::Text(qstring(item.marker))
                           .font(messageFont().monospacedDigit())
                           .foregroundStyle(ui::Color::white(1, MessageStyle::markerOpacity)),
                       InlineText(item.text)})
        .padding(ui::Edges::leading, MessageStyle::listIndent * item.indent);
}

// The items' heights at `width`, from the advances of their characters: what a long list stands on before
// its items are built.
std::vector<double> listHeights(const std::vector<model::ListItem>& items, std::optional<double> width) {
    const ui::Font font = messageFont();
    const ui::Font markerFont = font.monospacedDigit();
    const double pitch = linePitch(font);
    // Before the width is known nothing is built: one line each.
    if (!width) return std::vector<double>(items.size(), pitch);
    std::vector<double> heights;
    heights.reserve(items.size());
    for (const model::ListItem& item : items) {
        const double marker =
            ui::extentByAdvances(ui::AttributedText(qstring(item.marker)), markerFont, ui::infinity).width;
        const double room = std::max(
            1.0, *width - MessageStyle::listIndent * item.indent - marker - MessageStyle::markerSpacing);
        heights.push_back(std::max(1, ui::extentByAdvances(inlineText(item.text), font, room).lines) * pitch);
    }
    return heights;
}

ui::View list(const model::MarkdownBlock::List& list) {
    const ui::VStackOptions options{.alignment = ui::HorizontalAlignment::leading,
                                    .spacing = MessageStyle::listSpacing};
    if (list.items.size() > MessageStyle::lazyRows) {
        auto items = std::make_shared<const std::vector<model::ListItem>>(list.items);
        return ui::LazyRows(
            {.alignment = options.alignment, .spacing = MessageStyle::listSpacing}, int(items->size()),
            [items](std::optional<double> width) { return listHeights(*items, width); },
            [items](int i) { return listItem((*items)[std::size_t(i)]); });
    }
    std::vector<ui::View> rows;
    rows.reserve(list.items.size());
    for (std::size_t i = 0; i < list.items.size(); ++i) rows.push_back(listItem(list.items[i]).id(int(i)));
    return ui::VStack(options, std::move(rows));
}

ui::View image(const std::string& url) {
    ImageRef ref;
    ref.url = url;
    return ui::Component([ref](ui::Context& context) {
        const ViewImage::Value open = context.environment<ViewImage>();
        return ui::Button(
            [open, ref] {
                if (open) open({ref}, 0);
            },
            RemoteImage(ref, false)
                .clipShape(ui::RoundedRectangle(MessageStyle::imageRadius, ui::Corners::continuous))
                .frame({.maxWidth = MessageStyle::imageMaxWidth,
                        .maxHeight = MessageStyle::imageMaxHeight,
                        .alignment = ui::Alignment::leading})
                // An image that did not load still opens the viewer.
                .contentShape(ui::Rectangle()));
    });
}

ui::View rule() {
    return ui::Rectangle()
        .fill(ui::Color::white(1, MessageStyle::ruleOpacity))
        .frame({.height = MessageStyle::ruleThickness, .maxWidth = ui::infinity})
        .padding(ui::Edges::vertical, MessageStyle::ruleInset);
}

ui::View block(const PreparedBlock& prepared) {
    const std::optional<ui::BoundedText>& text = prepared.text;
    return std::visit(
        [&text](const auto& kind) -> ui::View {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, model::MarkdownBlock::Prose>) {
                return inlineOf(kind.text, text);
            } else if constexpr (std::is_same_v<Kind, model::MarkdownBlock::Heading>) {
                return heading(kind, text);
            } else if constexpr (std::is_same_v<Kind, model::MarkdownBlock::Quote>) {
                return quote(kind.text, text);
            } else if constexpr (std::is_same_v<Kind, model::MarkdownBlock::Code>) {
                return code(kind.code, text);
            } else if constexpr (std::is_same_v<Kind, model::MarkdownBlock::List>) {
                return list(kind);
            } else if constexpr (std::is_same_v<Kind, model::MarkdownBlock::Table>) {
                return MarkdownTable(kind.rows);
            } else if constexpr (std::is_same_v<Kind, model::MarkdownBlock::Image>) {
                return image(kind.url);
            } else {
                return rule();
            }
        },
        prepared.block.kind);
}

// Splits a message into blocks and renders their texts, with nothing of the main thread: a long message is
// prepared on a worker.
std::atomic<long> preparations{0};

std::vector<PreparedBlock> prepare(std::string_view text) {
    ++preparations;
    std::vector<model::MarkdownBlock> blocks = model::markdownBlocks(text);
    std::vector<PreparedBlock> prepared;
    prepared.reserve(blocks.size());
    for (model::MarkdownBlock& block : blocks) {
        PreparedBlock made{std::move(block), std::nullopt};
        std::visit(
            [&made](auto& kind) {
                using Kind = std::decay_t<decltype(kind)>;
                // Bounded and hashed here: the text node takes it as it is.
                if constexpr (std::is_same_v<Kind, model::MarkdownBlock::Code>) {
                    made.text = ui::boundText(ui::AttributedText(qstring(kind.code)));
                    kind.code = {};
                } else if constexpr (std::is_same_v<Kind, model::MarkdownBlock::Prose> ||
                                     std::is_same_v<Kind, model::MarkdownBlock::Heading> ||
                                     std::is_same_v<Kind, model::MarkdownBlock::Quote>) {
                    made.text = ui::boundText(inlineText(kind.text));
                    kind.text = {};
                }
            },
            made.block.kind);
        prepared.push_back(std::move(made));
    }
    return prepared;
}

ui::View blocksView(std::vector<PreparedBlock> blocks) {
    std::vector<ui::View> views;
    views.reserve(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // A block whose content is as it was keeps its subtree: only what changed is laid out again.
        views.push_back(ui::Component(std::move(blocks[i]), [](ui::Context&, const PreparedBlock& b) {
                            return block(b);
                        }).id(int(i)));
    }
    return ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = MessageStyle::blockSpacing},
                      std::move(views))
        .font(messageFont())
        .foregroundStyle(messageColor)
        .fixedSize(false, true);
}

// A message longer than this is split and rendered on a worker; it shows once that is done.
constexpr std::size_t preparedAhead = 256 * 1024;

// A long message's blocks, with the text they were made from: held with them, its characters name the task
// that makes them and are no other text's while it runs.
using Prepared = std::pair<PooledText, std::vector<PreparedBlock>>;
using Blocks = std::shared_ptr<const Prepared>;

// The blocks prepared of the long messages shown lately: the transcript's plain and scrolling columns show
// the same message, and the second finds what the first made.
std::vector<std::weak_ptr<const Prepared>>& preparedLately() {
    static std::vector<std::weak_ptr<const Prepared>> recent;
    std::erase_if(recent, [](const std::weak_ptr<const Prepared>& blocks) { return blocks.expired(); });
    return recent;
}

Blocks preparedBlocks(const PooledText& text) {
    for (const std::weak_ptr<const Prepared>& known : preparedLately()) {
        if (Blocks blocks = known.lock(); blocks && blocks->first == text) return blocks;
    }
    return nullptr;
}

}  // namespace

ui::AttributedText inlineText(std::string_view text) {
    ui::AttributedText out;
    const model::InlineRuns runs = model::inlineMarkdown(text);
    out.runs.reserve(runs.size());
    for (const model::InlineRun& run : runs) {
        ui::TextRun styled;
        styled.text = qstring(run.text);
        if (run.strong) styled.weight = ui::Font::Weight::bold;
        styled.italic = run.emphasis;
        styled.monospaced = run.code;
        styled.strikethrough = run.strikethrough;
        if (!run.link.empty()) styled.link = qstring(run.link);
        out.runs.push_back(std::move(styled));
    }
    return out;
}

ui::View InlineText(std::string_view text) {
    return styledText(inlineText(text));
}

ui::View MessageText(PooledText message) {
    return ui::Component(std::move(message), [](ui::Context& context, const PooledText& message) {
        const std::string_view text = message;
        if (text.size() <= preparedAhead) {
            std::vector<PreparedBlock> blocks;
            for (model::MarkdownBlock& block : model::markdownBlocks(text))
                blocks.push_back({std::move(block), std::nullopt});
            return blocksView(std::move(blocks));
        }
        // Megabytes of Markdown take longer to split and render than a frame: the last blocks made stay
        // until the text's own are ready, unless the other column made them already.
        const ui::State<Blocks> prepared = context.state(Blocks());
        if (Blocks made = preparedBlocks(message)) return blocksView(made->second);
        ui::View shown =
            *prepared ? blocksView((*prepared)->second) : ui::View(ui::Color::clear()).frame({.height = 0});
        const auto name = static_cast<long long>(reinterpret_cast<std::uintptr_t>(text.data()));
        return shown.task(ui::Identity(name), [prepared, message](Cancellation cancel) -> QCoro::Task<> {
            Blocks blocks = preparedBlocks(message);
            if (!blocks) {
                blocks = co_await onWorkerThread(
                    [message] { return std::make_shared<const Prepared>(message, prepare(message)); });
                if (cancel.isCancelled()) co_return;
                preparedLately().push_back(blocks);
            }
            prepared.set(std::move(blocks));
        });
    });
}

long preparedLongMessages() {
    return preparations;
}

ui::View MarkdownTable(model::TableRows rows) {
    return ui::Component(std::move(rows), [](ui::Context& context, const model::TableRows& rows) {
        const ui::State<std::optional<double>> available = context.state(std::optional<double>());
        if (rows.size() > MessageStyle::lazyRows) {
            return sideways(longTable(rows, *available)).onSizeChange([available](QSizeF size) {
                if (*available != size.width()) available.set(size.width());
            });
        }
        const model::TableLayout layout = model::TableLayout::of(rows, *available);
        std::vector<ui::View> subviews;
        subviews.reserve(layout.rows * layout.columns + layout.rows + layout.columns);
        for (std::size_t r = 0; r < layout.rows; ++r) {
            for (std::size_t c = 0; c < layout.columns; ++c) {
                subviews.push_back(tableCell(model::tableCell(rows, r, c), r == 0)
                                       .accessibility({.role = r == 0 ? ui::AccessibleRole::columnHeader
                                                                      : ui::AccessibleRole::cell,
                                                       .row = int(r),
                                                       .column = int(c)})
                                       .id(int(r * layout.columns + c)));
            }
        }
        const std::size_t hairlines =
            (layout.columns > 0 ? layout.columns - 1 : 0) + (layout.rows > 0 ? layout.rows - 1 : 0);
        for (std::size_t i = 0; i < hairlines; ++i) subviews.push_back(ui::View(lineColor).id(-1 - int(i)));

        const ui::RoundedRectangle border(MessageStyle::tableRadius, ui::Corners::continuous);
        ui::View grid = ui::CustomLayout(std::make_shared<TableGrid>(layout), std::move(subviews))
                            .accessibility({.role = ui::AccessibleRole::table})
                            .clipShape(border)
                            .overlay(border.strokeBorder(lineColor, MessageStyle::tableLineWidth));
        return sideways(std::move(grid)).onSizeChange([available](QSizeF size) {
            if (*available != size.width()) available.set(size.width());
        });
    });
}

}  // namespace island::views::transcript
