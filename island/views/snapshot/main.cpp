// island-view-snapshot: draws the island card's sample views to PNG files for review.
//
//   island-view-snapshot                                 lists the samples
//   island-view-snapshot <sample> <out.png> [--scale 2]  draws one
//   island-view-snapshot --redraw <folder>               draws every sample at scale 2 into <folder>, the
//                                                        reference images the tests compare against

#include <QDir>
#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <string>
#include <string_view>

#include "island/views/snapshot/view_samples.h"

namespace {

using island::views::snapshot::viewSamples;

void listSamples(std::FILE* out) {
    std::fprintf(out,
                 "usage: island-view-snapshot <sample> <out.png> [--scale <pixels a point>]\n"
                 "       island-view-snapshot --redraw <folder>\n\nsamples:\n");
    for (const auto& sample : viewSamples()) {
        std::fprintf(out, "  %-12.*s %.*s\n", static_cast<int>(sample.name.size()), sample.name.data(),
                     static_cast<int>(sample.description.size()), sample.description.data());
    }
}

int fail(const std::string& message) {
    std::fprintf(stderr, "island-view-snapshot: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Fonts need a platform, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    if (argc == 1) {
        listSamples(stdout);
        return 0;
    }
    if (argc == 3 && std::string_view(argv[1]) == "--redraw") {
        const QDir folder(QString::fromLocal8Bit(argv[2]));
        if (!folder.exists()) return fail("no folder " + folder.path().toStdString());
        for (const auto& sample : viewSamples()) {
            const QString file =
                folder.filePath(QString::fromUtf8(sample.name.data(), sample.name.size()) + ".png");
            if (!island::ui::snapshot::renderSample(sample, 2).save(file, "PNG")) {
                return fail("cannot write " + file.toStdString());
            }
            std::printf("%s\n", qPrintable(file));
        }
        return 0;
    }
    double scale = 2;
    if (argc == 5 && std::string_view(argv[3]) == "--scale") {
        bool ok = false;
        scale = QString::fromLocal8Bit(argv[4]).toDouble(&ok);
        if (!ok || scale <= 0 || scale > 8) return fail("--scale takes a number above 0 and at most 8");
    } else if (argc != 3) {
        listSamples(stderr);
        return 2;
    }
    const auto* sample = island::views::snapshot::findViewSample(argv[1]);
    if (!sample) {
        listSamples(stderr);
        return fail(std::string("no sample named \"") + argv[1] + "\"");
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (!island::ui::snapshot::renderSample(*sample, scale).save(path, "PNG")) {
        return fail("cannot write " + path.toStdString());
    }
    return 0;
}
