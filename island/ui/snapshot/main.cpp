// island-snapshot: renders one of the view layer's sample views to a PNG file for review.
//
//   island-snapshot                                   lists the samples
//   island-snapshot <sample> <out.png> [--scale 2]    renders one
//
// An animation sample writes one file per frame of its timeline: out-0000ms.png, out-0050ms.png...

#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <string>
#include <string_view>

#include "island/ui/snapshot/samples.h"

namespace {

using island::ui::snapshot::samples;

void listSamples(std::FILE* out) {
    std::fprintf(out, "usage: island-snapshot <sample> <out.png> [--scale <pixels a point>]\n\nsamples:\n");
    for (const auto& sample : samples()) {
        std::fprintf(out, "  %-10.*s %.*s\n", static_cast<int>(sample.name.size()), sample.name.data(),
                     static_cast<int>(sample.description.size()), sample.description.data());
    }
    std::fprintf(out, "\nanimation samples (one file per frame: <out>-<ms>ms.png):\n");
    for (const auto& sample : island::ui::snapshot::animationSamples()) {
        std::fprintf(out, "  %-10.*s %.*s\n", static_cast<int>(sample.name.size()), sample.name.data(),
                     static_cast<int>(sample.description.size()), sample.description.data());
    }
}

int fail(const std::string& message) {
    std::fprintf(stderr, "island-snapshot: %s\n", message.c_str());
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
    double scale = 2;
    if (argc == 5 && std::string_view(argv[3]) == "--scale") {
        bool ok = false;
        scale = QString::fromLocal8Bit(argv[4]).toDouble(&ok);
        if (!ok || scale <= 0 || scale > 8) return fail("--scale takes a number above 0 and at most 8");
    } else if (argc != 3) {
        listSamples(stderr);
        return 2;
    }

    const QString path = QString::fromLocal8Bit(argv[2]);
    if (const auto* moving = island::ui::snapshot::findAnimationSample(argv[1])) {
        QString stem = path.endsWith(".png") ? path.chopped(4) : path;
        std::vector<QImage> frames = island::ui::snapshot::renderTimeline(*moving, scale);
        for (size_t i = 0; i < frames.size(); ++i) {
            QString file = QString("%1-%2ms.png").arg(stem).arg(moving->times[i], 4, 10, QChar('0'));
            if (!frames[i].save(file, "PNG")) return fail("cannot write " + file.toStdString());
        }
        return 0;
    }
    const auto* sample = island::ui::snapshot::findSample(argv[1]);
    if (!sample) {
        listSamples(stderr);
        return fail(std::string("no sample named \"") + argv[1] + "\"");
    }
    if (!island::ui::snapshot::renderSample(*sample, scale).save(path, "PNG")) {
        return fail("cannot write " + path.toStdString());
    }
    return 0;
}
