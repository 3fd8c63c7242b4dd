/*
 * Turns command-line arguments into image files, using the catalogue the caller passes in for both
 * the listing and the lookup. A name is looked up among the animations first and then among the
 * still samples, so an animation hides a still sample of the same name. Status 0 means success, 1
 * a failure reported on stderr, and 2 arguments of the wrong form. Writing stops at the first file
 * that can't be saved, and files written before it stay in place.
 */
#include "island/ui/snapshot/program.h"

#include <QDir>
#include <QGuiApplication>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <string>

namespace island::ui::snapshot {
namespace {

template <typename Entry>
void listEntries(std::FILE* out, std::span<const Entry> entries) {
    for (const auto& entry : entries) {
        // A string_view need not end in a null character, so the length goes in as the precision,
        // which printf takes as an int.
        std::fprintf(out, "  %-12.*s %.*s\n", static_cast<int>(entry.name.size()), entry.name.data(),
                     static_cast<int>(entry.description.size()), entry.description.data());
    }
}

void listSamples(std::FILE* out, const Catalogue& catalogue) {
    const int length = static_cast<int>(catalogue.program.size());
    const char* name = catalogue.program.data();
    std::fprintf(out,
                 "usage: %.*s <sample> <out.png> [--scale <pixels a point>]\n"
                 "       %.*s --redraw <folder>\n\nsamples:\n",
                 length, name, length, name);
    listEntries(out, catalogue.samples);
    if (catalogue.animations.empty()) return;
    std::fprintf(out, "\nanimation samples (one file per frame: <out>-<ms>ms.png):\n");
    listEntries(out, catalogue.animations);
}

template <typename Entry>
const Entry* findEntry(std::span<const Entry> entries, std::string_view name) {
    const auto found = std::ranges::find(entries, name, &Entry::name);
    return found == entries.end() ? nullptr : &*found;
}

}  // namespace

int runSnapshotProgram(int argc, char** argv, const Catalogue& catalogue) {
    auto fail = [&](const std::string& message) {
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(catalogue.program.size()),
                     catalogue.program.data(), message.c_str());
        return 1;
    };
    // Fonts need a platform, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt chooses its platform while this object is constructed, so the variable above has to be
    // set first. A value already in the environment is kept.
    QGuiApplication app(argc, argv);

    if (argc == 1) {
        listSamples(stdout, catalogue);
        return 0;
    }
    // Tested before the sample forms, since `<sample> <out.png>` also makes an argc of 3.
    if (argc == 3 && std::string_view(argv[1]) == "--redraw") {
        const QDir folder(QString::fromLocal8Bit(argv[2]));
        if (!folder.exists()) return fail("no folder " + folder.path().toStdString());
        for (const auto& sample : catalogue.samples) {
            const QString file =
                folder.filePath(QString::fromUtf8(sample.name.data(), sample.name.size()) + ".png");
            if (!renderSample(sample, 2).save(file, "PNG")) return fail("cannot write " + file.toStdString());
            std::printf("%s\n", qPrintable(file));
        }
        return 0;
    }
    double scale = 2;
    // Five arguments without `--scale` in fourth place fall through to the usage text, as do four.
    if (argc == 5 && std::string_view(argv[3]) == "--scale") {
        bool ok = false;
        scale = QString::fromLocal8Bit(argv[4]).toDouble(&ok);
        if (!ok || scale <= 0 || scale > 8) return fail("--scale takes a number above 0 and at most 8");
    } else if (argc != 3) {
        listSamples(stderr, catalogue);
        return 2;
    }

    const QString path = QString::fromLocal8Bit(argv[2]);
    if (const auto* moving = findEntry(catalogue.animations, argv[1])) {
        const QString stem = path.endsWith(".png") ? path.chopped(4) : path;
        const std::vector<QImage> frames = renderTimeline(*moving, scale);
        for (size_t i = 0; i < frames.size(); ++i) {
            // The time is padded to four digits so that names sort in time order: `out.png` at 50
            // gives `out-0050ms.png`.
            const QString file = QString("%1-%2ms.png").arg(stem).arg(moving->times[i], 4, 10, QChar('0'));
            if (!frames[i].save(file, "PNG")) return fail("cannot write " + file.toStdString());
        }
        return 0;
    }
    const auto* sample = findEntry(catalogue.samples, argv[1]);
    if (!sample) {
        // The list goes first, which leaves the error itself as the last line on the terminal.
        listSamples(stderr, catalogue);
        return fail(std::string("no sample named \"") + argv[1] + "\"");
    }
    if (!renderSample(*sample, scale).save(path, "PNG")) return fail("cannot write " + path.toStdString());
    return 0;
}

}  // namespace island::ui::snapshot
