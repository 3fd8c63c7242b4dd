// island-symbol-ink <out.cpp>: inks every symbol at the weights text uses and writes them as the source of
// `inkedAtBuild()`, so the island draws its first symbols without path operations. Run by the build.
#include <QFile>
#include <QPainterPath>
#include <cstdio>
#include <string>

#include "island/ui/symbol_ink.h"
#include "island/ui/symbol_sketches.h"

namespace {

// The path's arrays, named `<stem>Points` and `<stem>Moves`; empty paths have none. Answers the path's
// initialiser for a `BuiltPath`.
std::string writePath(std::string& out, const QPainterPath& path, const std::string& stem) {
    const char* rule = path.fillRule() == Qt::WindingFill ? "Qt::WindingFill" : "Qt::OddEvenFill";
    if (path.isEmpty()) return std::string("{{}, {}, ") + rule + "}";
    std::string points = "constexpr double " + stem + "Points[] = {";
    std::string moves = "constexpr int " + stem + "Moves[] = {";
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        char pair[96];
        // Hexadecimal: every double exactly as inked.
        std::snprintf(pair, sizeof pair, "%a, %a, ", element.x, element.y);
        points += pair;
        if (element.isMoveTo()) moves += std::to_string(i) + ", ";
    }
    out += points + "};\n" + moves + "};\n";
    return "{" + stem + "Points, " + stem + "Moves, " + rule + "}";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: island-symbol-ink <out.cpp>\n", stderr);
        return 2;
    }
    std::string arrays;
    std::string entries;
    int count = 0;
    for (const island::ui::NamedSketch& named : island::ui::symbolSketches()) {
        const island::ui::SymbolSketch sketch = named.sketch();
        for (QFont::Weight weight : island::ui::kInkedWeights) {
            const island::ui::InkedSymbol inked = island::ui::inkSketch(sketch, weight);
            const std::string stem = "ink" + std::to_string(count++);
            const std::string body = writePath(arrays, inked.body, stem + "Body");
            const std::string mark = writePath(arrays, inked.mark, stem + "Mark");
            entries += "    {\"" + std::string(named.name) + "\", " + std::to_string(int(weight)) + ", " +
                       body + ", " + mark + "},\n";
        }
    }
    const std::string source =
        "// Written by island-symbol-ink when the island is built: every symbol inked at the weights text uses.\n"
        "#include \"island/ui/symbol_ink.h\"\n\n"
        "namespace island::ui {\nnamespace {\n\n" +
        arrays + "\nconst BuiltInk built[] = {\n" + entries + "};\n\n}  // namespace\n\n" +
        "std::span<const BuiltInk> inkedAtBuild() {\n    return built;\n}\n\n}  // namespace island::ui\n";
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(source.data(), qint64(source.size())) != qint64(source.size()) || !file.flush()) {
        std::fprintf(stderr, "island-symbol-ink: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
