// Typing one character into a field that holds 200 lines, in a 568 × 680 panel at 2x: the key goes through
// the keyboard to the editor, the bound text is written back, the field's body runs again, the tree lays
// out and draws what changed. Beside it, the baseline: the same keystroke into a bare QTextDocument, laid
// out and drawn over the same visible area with no view layer at all. Each iteration types a letter and
// deletes it again (two keystrokes). Repetitions and interleaving come from the command line
// (--benchmark_repetitions=N --benchmark_enable_random_interleaving=true).
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "island/ui/keyboard.h"
#include "island/ui/text_field.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

constexpr QSizeF panelSize(568, 680);
constexpr double scale = 2;
constexpr double fieldWidth = 520;

QString lines() {
    QStringList text;
    for (int i = 0; i < 200; ++i)
        text.push_back(
            QString("Line %1 of a long paste: the session store keeps every event it was sent").arg(i));
    return text.join('\n');
}

QKeyEvent letter() {
    return QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
}
QKeyEvent backspace() {
    return QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
}

struct Panel {
    ManualClock clock;
    Tree tree;
    Keyboard keyboard{tree, clock};
    QString text = lines();
    std::optional<int> focus = 0;
    View root;
    QImage image{QSize(int(panelSize.width() * scale), int(panelSize.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied};

    explicit Panel(int maxLines) {
        tree.setClock(clock);
        root = Component([this, maxLines](Context&) {
            auto binding =
                Binding<QString>([this] { return text; }, [this](QString now) { text = std::move(now); });
            auto focused =
                Binding<bool>([this] { return focus == 0; }, [this](bool on) { focus = on ? 0 : 1; });
            return VStack({.alignment = HorizontalAlignment::leading},
                          {Text("New message").font(Font::system(15, Font::Weight::semibold)),
                           TextField(binding, {.placeholder = "Send a message",
                                               .axis = Axis::vertical,
                                               .maxLines = maxLines,
                                               .focused = focused})
                               .frame({.width = fieldWidth}),
                           Spacer()})
                .padding(16)
                // Cut to the panel from the top, as the island's panel shows a card taller than itself: the
                // field's first lines are on screen.
                .frame({.height = panelSize.height(), .alignment = Alignment::top})
                .clipped()
                .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top})
                .background(RoundedRectangle(20, Corners::continuous).fill(Color::black()))
                .clipShape(RoundedRectangle(20, Corners::continuous));
        });
        tree.update(root, panelSize);
        tree.update(root, panelSize);  // the focus binding takes effect after the first pass
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(scale, scale);
        tree.draw(painter);
    }

    // Answers the device pixels drawn again.
    double key(const QKeyEvent& event) {
        keyboard.keyPress(event);
        tree.refresh();
        double pixels = 0;
        for (const QRect& rect : tree.paintDamage(image, scale))
            pixels += double(rect.width()) * rect.height();
        return pixels;
    }
};

// Where in the field the keys go: after its last line, or before its first.
enum class Caret { end, start };

void typeIntoField(benchmark::State& state, int maxLines, Caret caret) {
    Panel panel(maxLines);
    if (caret == Caret::start) panel.key(QKeyEvent(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier));
    double pixels = 0;
    for (auto _ : state) {
        pixels += panel.key(letter());
        pixels += panel.key(backspace());
    }
    state.SetItemsProcessed(state.iterations() * 2);
    // Device pixels each key draws again: a key typed where nobody sees it would draw none.
    state.counters["painted_px"] = benchmark::Counter(pixels / 2, benchmark::Counter::kAvgIterations);
    if (pixels == 0) state.SkipWithError("the keys drew nothing: the caret is outside the panel");
}

// The field shows 6 of its 200 lines and scrolls to the caret at their end.
void BM_TypeIntoSixLineField(benchmark::State& state) {
    typeIntoField(state, 6, Caret::end);
}

// The field grows to all 200 lines and the panel shows the first of them, where the keys go.
void BM_TypeIntoGrowingField(benchmark::State& state) {
    typeIntoField(state, 0, Caret::start);
}

// The editing model with no view layer: insert, lay out again, draw the field's visible area.
void BM_BareDocument(benchmark::State& state) {
    QTextDocument document;
    document.setDocumentMargin(0);
    document.documentLayout()->setPaintDevice(textDevice());
    document.setDefaultFont(Font::system(13).qfont());
    document.setPlainText(lines());
    document.setTextWidth(fieldWidth);
    document.size();
    // Shaped glyphs kept between frames, as the field keeps them.
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    QImage image(QSize(int(panelSize.width() * scale), int(panelSize.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    auto draw = [&] {
        QRectF block = document.documentLayout()->blockBoundingRect(cursor.block());
        QPainter painter(&image);
        painter.scale(scale, scale);
        painter.setClipRect(QRectF(0, 0, fieldWidth, panelSize.height()));
        painter.translate(0, panelSize.height() - block.bottom());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = block;
        document.documentLayout()->draw(&painter, context);
    };
    for (auto _ : state) {
        cursor.insertText("x");
        document.size();
        draw();
        cursor.deletePreviousChar();
        document.size();
        draw();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

BENCHMARK(BM_BareDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeIntoSixLineField)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeIntoGrowingField)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace island::ui
