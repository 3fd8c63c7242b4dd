// A frame of the island card, about 300 nodes (a header, rows of text, symbols and shapes), rebuilt, laid
// out and drawn into a 568 × 680 image at 2x, beside the same frame drawn with direct QPainter calls (its
// texts laid out each frame, or once and kept as the view layer keeps them). Every figure is the process's
// CPU time: Qt fills large areas on its raster threads. Then
// the card with its shadow and rounded clip: a whole frame, against the frames of the retained tree where
// only a hover on one row or a one-second timeline text changed, with 13 rows (what the card shows) up to
// 10,000 rows below its clip, so the cost of a pass can be compared as the tree grows. Then a spring moving
// the card's height, one frame at a time, beside the same frames rebuilt whole. Repetitions and
// interleaving come from the command line (--benchmark_repetitions=N
// --benchmark_enable_random_interleaving=true).
#include <benchmark/benchmark.h>

#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <array>
#include <functional>
#include <vector>

#include "island/ui/symbols.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

constexpr QSizeF frameSize(568, 680);
constexpr double scale = 2;
constexpr int rowCount = 13;

struct RowData {
    QString title;
    QString detail;
    QString age;
    bool busy;
};

std::vector<RowData> rows(int count = rowCount) {
    std::vector<RowData> data;
    for (int i = 0; i < count; ++i) {
        data.push_back({QString("Refactor the session store, part %1").arg(i + 1),
                        QString("Edited store.cpp, connection.cpp and %1 more files").arg(i % 7),
                        QString("%1m").arg(i * 3 % 59), i % 3 == 0});
    }
    return data;
}

View row(const RowData& data) {
    return HStack({.spacing = 8},
                  {If(data.busy, Circle().fill(Color::orange()).frame(8, 8),
                      Circle().fill(Color::green()).frame(8, 8)),
                   VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                          {Text(data.title).font(Font::system(13, Font::Weight::semibold)).lineLimit(1),
                           Text(data.detail)
                               .font(Font::system(11))
                               .foregroundStyle(Color::white().opacity(0.55))
                               .lineLimit(1)}),
                   Spacer(0),
                   Text(data.age)
                       .font(Font::system(11).monospacedDigit())
                       .foregroundStyle(Color::white().opacity(0.4)),
                   Image::systemName("chevron.right")
                       .font(Font::system(11))
                       .foregroundStyle(Color::white().opacity(0.3))})
        .padding(Edges::horizontal, 10)
        .padding(Edges::vertical, 5)
        .background(RoundedRectangle(8, Corners::continuous).fill(Color::white().opacity(0.06)))
        .help(data.title);
}

View card(const std::vector<RowData>& data) {
    std::vector<View> list;
    for (size_t i = 0; i < data.size(); ++i) list.push_back(row(data[i]).id(int(i)));
    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 4},
               {HStack({Image::systemName("waveform"),
                        Text("Island").font(Font::system(15, Font::Weight::bold)), Spacer(),
                        Capsule()
                            .fill(Color::white().opacity(0.12))
                            .frame(60, 20)
                            .overlay(Text("3 busy").font(Font::system(11)))}),
                Rectangle().fill(Color::white().opacity(0.15)).frame({.height = 1}), Group(std::move(list))})
        .padding(16)
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top})
        .background(RoundedRectangle(20, Corners::continuous).fill(Color::black()))
        .overlay(
            RoundedRectangle(20, Corners::continuous).inset(0.25).stroke(Color::white().opacity(0.12), 0.5));
}

void BM_ViewLayer(benchmark::State& state) {
    auto data = rows();
    QImage image(QSize(int(frameSize.width() * scale), int(frameSize.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    Tree tree;
    for (auto _ : state) {
        tree.update(card(data), frameSize);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(scale, scale);
        tree.draw(painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The same with every text laid out afresh, as on the first frame after a change of every text.
void BM_ViewLayerColdText(benchmark::State& state) {
    auto data = rows();
    QImage image(QSize(int(frameSize.width() * scale), int(frameSize.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    Tree tree;
    for (auto _ : state) {
        clearTextLayouts();
        tree.update(card(data), frameSize);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(scale, scale);
        tree.draw(painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void drawRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QBrush& brush) {
    QPainterPath path;
    addContinuousRoundedRect(path, rect, radius);
    painter.fillPath(path, brush);
}

// The texts of the frame drawn by hand.
enum class HandText { header, badge, title, detail, age };

// The frame by hand at fixed coordinates; `text` draws each text (the painter's font and pen set) for the
// row at `y` (the header's and badge's at 0).
void paintByHand(QImage& image, const std::vector<RowData>& data, const QFont& title, const QFont& small,
                 const QFont& header,
                 const std::function<void(QPainter&, HandText, std::size_t, double)>& text) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    QRectF bounds(QPointF(0, 0), frameSize);
    drawRoundedRect(painter, bounds, 20, Qt::black);
    QPainterPath outline;
    addContinuousRoundedRect(outline, bounds.adjusted(0.25, 0.25, -0.25, -0.25), 20);
    painter.strokePath(outline, QPen(QColor(255, 255, 255, 31), 0.5));
    drawSymbol(painter, "waveform", QRectF(16, 16, 16, 16), Qt::white);
    painter.setFont(header);
    painter.setPen(Qt::white);
    text(painter, HandText::header, 0, 0);
    painter.fillPath(
        [] {
            QPainterPath p;
            p.addRoundedRect(QRectF(492, 16, 60, 20), 10, 10);
            return p;
        }(),
        QColor(255, 255, 255, 31));
    painter.setFont(small);
    text(painter, HandText::badge, 0, 0);
    painter.fillRect(QRectF(16, 44, 536, 1), QColor(255, 255, 255, 38));
    double y = 49;
    for (std::size_t i = 0; i < data.size(); ++i) {
        QRectF rowRect(16, y, 536, 41);
        drawRoundedRect(painter, rowRect, 8, QColor(255, 255, 255, 15));
        painter.setPen(Qt::NoPen);
        painter.setBrush(data[i].busy ? QColor(255, 159, 10) : QColor(48, 209, 88));
        painter.drawEllipse(QRectF(26, y + 16.5, 8, 8));
        painter.setFont(title);
        painter.setPen(Qt::white);
        text(painter, HandText::title, i, y);
        painter.setFont(small);
        painter.setPen(QColor(255, 255, 255, 140));
        text(painter, HandText::detail, i, y);
        painter.setPen(QColor(255, 255, 255, 102));
        text(painter, HandText::age, i, y);
        drawSymbol(painter, "chevron.right", QRectF(528, y + 13, 14, 14), QColor(255, 255, 255, 77));
        y += 45;
    }
}

// The same frame by hand: QPainter::drawText with elision done by the font metrics, every frame.
void BM_DirectPainter(benchmark::State& state) {
    auto data = rows();
    QImage image(QSize(int(frameSize.width() * scale), int(frameSize.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    QFont title = Font::system(13, Font::Weight::semibold).qfont();
    QFont small = Font::system(11).qfont();
    QFont header = Font::system(15, Font::Weight::bold).qfont();
    for (auto _ : state) {
        paintByHand(
            image, data, title, small, header,
            [&](QPainter& painter, HandText which, std::size_t row, double y) {
                switch (which) {
                    case HandText::header:
                        painter.drawText(QPointF(40, 30), "Island");
                        break;
                    case HandText::badge:
                        painter.drawText(QRectF(492, 16, 60, 20), Qt::AlignCenter, "3 busy");
                        break;
                    case HandText::title:
                        painter.drawText(QPointF(42, y + 17), QFontMetricsF(title).elidedText(
                                                                  data[row].title, Qt::ElideRight, 440));
                        break;
                    case HandText::detail:
                        painter.drawText(QPointF(42, y + 33), QFontMetricsF(small).elidedText(
                                                                  data[row].detail, Qt::ElideRight, 440));
                        break;
                    case HandText::age:
                        painter.drawText(QPointF(500, y + 25), data[row].age);
                        break;
                }
            });
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The same frame by hand with its texts laid out once and kept (QStaticText), as the view layer keeps its
// text layouts between frames: the baseline of BM_ViewLayer, as BM_DirectPainter is that of
// BM_ViewLayerColdText.
void BM_DirectPainterWarmText(benchmark::State& state) {
    auto data = rows();
    QImage image(QSize(int(frameSize.width() * scale), int(frameSize.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    QFont title = Font::system(13, Font::Weight::semibold).qfont();
    QFont small = Font::system(11).qfont();
    QFont header = Font::system(15, Font::Weight::bold).qfont();
    const QTransform device = QTransform::fromScale(scale, scale);
    // Placed by its top left: the baseline's point less the font's ascent.
    struct Kept {
        QStaticText text;
        QPointF at;
    };
    auto keep = [&](const QString& text, const QFont& font, QPointF baseline) {
        Kept kept{QStaticText(text), baseline - QPointF(0, QFontMetricsF(font).ascent())};
        kept.text.setTextFormat(Qt::PlainText);
        kept.text.prepare(device, font);
        return kept;
    };
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF smallMetrics(small);
    const Kept island = keep("Island", header, QPointF(40, 30));
    Kept busy = keep("3 busy", small, QPointF(0, 0));
    busy.at = QPointF(522 - busy.text.size().width() / 2, 26 - busy.text.size().height() / 2);
    std::vector<std::array<Kept, 3>> texts;
    double top = 49;
    for (const auto& r : data) {
        texts.push_back(
            {keep(titleMetrics.elidedText(r.title, Qt::ElideRight, 440), title, QPointF(42, top + 17)),
             keep(smallMetrics.elidedText(r.detail, Qt::ElideRight, 440), small, QPointF(42, top + 33)),
             keep(r.age, small, QPointF(500, top + 25))});
        top += 45;
    }
    for (auto _ : state) {
        paintByHand(image, data, title, small, header,
                    [&](QPainter& painter, HandText which, std::size_t row, double) {
                        const Kept& kept =
                            which == HandText::header ? island
                            : which == HandText::badge
                                ? busy
                                : texts[row][std::size_t(which) - std::size_t(HandText::title)];
                        painter.drawStaticText(kept.at, kept.text);
                    });
        benchmark::DoNotOptimize(image.constBits());
    }
}

// ---- The card in its panel: shadow and rounded clip, retained between frames ---------------------------

using namespace std::chrono_literals;

constexpr QSizeF panelSize(560, 440);

// Each row keeps its hover in state, as the island's rows do; `hover` reaches one row's state.
View hoverRow(const RowData& data, std::function<void()>* hover) {
    return Component([data, hover](Context& context) {
        State<bool> hovered = context.state(false);
        if (hover) *hover = [hovered] { hovered.set(!*hovered); };
        return row(data).background(
            RoundedRectangle(8, Corners::continuous).fill(Color::white().opacity(*hovered ? 0.12 : 0)));
    });
}

View panel(const std::vector<RowData>& data, std::vector<std::function<void()>>& hovers) {
    std::vector<View> list;
    hovers.resize(data.size());
    for (size_t i = 0; i < data.size(); ++i) list.push_back(hoverRow(data[i], &hovers[i]).id(int(i)));
    View countdown = TimelineView(TimelineSchedule::everySecond(), [](const TimelineContext& timeline) {
        auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(timeline.date.time_since_epoch()).count();
        return Text(QString("0:%1").arg(seconds % 60, 2, 10, QChar('0')))
            .font(Font::system(11).monospacedDigit())
            .foregroundStyle(Color::white().opacity(0.5));
    });
    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 4},
               {HStack({Image::systemName("waveform"),
                        Text("Island").font(Font::system(15, Font::Weight::bold)), Spacer(), countdown}),
                Rectangle().fill(Color::white().opacity(0.15)).frame({.height = 1}), Group(std::move(list))})
        .padding(16)
        // The card shows what fits of its rows from the top, the rest cut off by its clip (the rows are
        // taller than the card), so its header and timeline are on screen.
        .frame({.height = panelSize.height() - 40, .maxWidth = infinity, .alignment = Alignment::top})
        .background(RoundedRectangle(20, Corners::continuous).fill(Color::black()))
        .clipShape(RoundedRectangle(20, Corners::continuous))
        .shadow(Color(0, 0, 0, 0.5), 12, 0, 4)
        .padding(20);
}

struct Panel {
    ManualClock clock;
    Tree tree;
    std::vector<RowData> data;
    std::vector<std::function<void()>> hovers;
    QImage image{QSize(int(panelSize.width() * scale), int(panelSize.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied};
    explicit Panel(int count = rowCount) : data(rows(count)) {
        tree.setClock(clock);
        tree.update(panel(data, hovers), panelSize);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(scale, scale);
        tree.draw(painter);
    }
};

// Every frame made afresh: the root view, every body, layout, and the whole picture with its layers.
void BM_PanelFullFrame(benchmark::State& state) {
    Panel p;
    for (auto _ : state) {
        p.tree.update(panel(p.data, p.hovers), panelSize);
        p.image.fill(Qt::transparent);
        QPainter painter(&p.image);
        painter.scale(scale, scale);
        p.tree.draw(painter);
        painter.end();
        benchmark::DoNotOptimize(p.image.constBits());
    }
}

double pixelsIn(const QRegion& region) {
    double pixels = 0;
    for (const QRect& rect : region) pixels += double(rect.width()) * rect.height();
    return pixels;
}

// The pointer moves onto or off one row: that row's body runs, and its rectangle is drawn again. The
// argument is the number of rows in the card.
void BM_PanelHoverToggle(benchmark::State& state) {
    Panel p(int(state.range(0)));
    double pixels = 0;
    for (auto _ : state) {
        p.hovers[6]();
        p.tree.refresh();
        pixels += pixelsIn(p.tree.paintDamage(p.image, scale));
    }
    // How much of the frame each hover draws again, in device pixels.
    state.counters["painted_px"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
}

// One second passes: the timeline's text runs again and only it is drawn again.
void BM_PanelTimelineTick(benchmark::State& state) {
    Panel p(int(state.range(0)));
    double pixels = 0;
    for (auto _ : state) {
        p.clock.advance(1s);
        p.tree.refresh();
        pixels += pixelsIn(p.tree.paintDamage(p.image, scale));
    }
    state.counters["painted_px"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
}

// ---- A spring animating the card's height ----------------------------------------------------------------

// The card of BM_ViewLayer (about 300 nodes) shown to a height from state, between 640 and 400 points, its
// top edge in place as the island's card grows downwards and its rows clipped below that height.
struct GrowingCard {
    ManualClock clock;
    Tree tree;
    std::vector<RowData> data = rows();
    std::function<void(double)> setHeight;
    bool tall = true;
    QImage image{QSize(int(frameSize.width() * scale), int(frameSize.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied};

    View content(double height) const {
        return card(data)
            .frame({.height = height, .alignment = Alignment::top})
            .clipped()
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top});
    }
    GrowingCard() {
        tree.setClock(clock);
        tree.update(Component([this](Context& context) {
                        State<double> height = context.state(640.0);
                        setHeight = [height](double value) { height.set(value); };
                        return content(*height);
                    }),
                    frameSize);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(scale, scale);
        tree.draw(painter);
    }
    // Sends the spring the other way; the pass that starts it is not a frame of the animation.
    void turn() {
        tall = !tall;
        withAnimation(Animation::spring(0.55, 0.825), [&] { setHeight(tall ? 640 : 400); });
        tree.refresh();
        tree.paintDamage(image, scale);
    }
};

// One frame of the spring: the driver ticks, the tree works out what moved, and only that is drawn again.
void BM_SpringHeightFrame(benchmark::State& state) {
    GrowingCard g;
    const long runs = g.tree.bodyRuns();
    long turns = 0;
    double pixels = 0;
    for (auto _ : state) {
        if (!g.tree.isAnimating()) {
            state.PauseTiming();
            g.turn();
            ++turns;
            state.ResumeTiming();
        }
        g.clock.advance(AnimationDriver::frameInterval);
        g.tree.refresh();
        pixels += pixelsIn(g.tree.paintDamage(g.image, scale));
    }
    // How much of the frame each animation frame draws again, in device pixels.
    state.counters["painted_px"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
    // Bodies run only for the changes that start the spring, never for its frames.
    if (g.tree.bodyRuns() - runs != turns) state.SkipWithError("a body ran during the animation");
}

// History, not a baseline (what the tree did before it animated in place): the same frames made the way a
// tree without animation would show them, a new root view at the height of the frame, every body, layout
// and the whole picture.
void BM_SpringHeightFullRebuild(benchmark::State& state) {
    GrowingCard g;
    Motion motion(Animation::spring(0.55, 0.825), {640}, {}, {400}, 1);
    double t = 0;
    bool down = true;
    for (auto _ : state) {
        t += 0.016;
        if (t > motion.duration()) {
            t = 0;
            down = !down;
        }
        double height = motion.at(t).value[0];
        if (!down) height = 1040 - height;
        g.tree.update(g.content(height), frameSize);
        g.image.fill(Qt::transparent);
        QPainter painter(&g.image);
        painter.scale(scale, scale);
        g.tree.draw(painter);
        painter.end();
        benchmark::DoNotOptimize(g.image.constBits());
    }
}

BENCHMARK(BM_SpringHeightFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SpringHeightFullRebuild)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_DirectPainter)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_DirectPainterWarmText)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ViewLayer)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ViewLayerColdText)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PanelFullFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PanelHoverToggle)
    ->ArgName("rows")
    ->Arg(rowCount)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_PanelTimelineTick)
    ->ArgName("rows")
    ->Arg(rowCount)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace island::ui
