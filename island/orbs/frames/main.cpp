// orb-frames <folder>: renders chosen frames of the orbs to PNGs so that they can be looked at: the voice
// orb in each dictation state, the lens orb over a sample backdrop and without one, and every look of
// the dot orb. The frames come from the real driver on a manual clock, so they are what the island draws.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <functional>

#include "island/orbs/bot_face.h"
#include "island/orbs/lens.h"
#include "island/orbs/orb_driver.h"
#include "island/orbs/orb_engine.h"
#include "island/orbs/prism.h"
#include "island/support/modules.h"

namespace {

using island::Dictation;
using island::ManualClock;
using namespace island::orbs;

// What the voice orb shows after `state` has held for `held` at microphone `level`.
OrbFrame frameAfter(Dictation state, float level, std::chrono::milliseconds held) {
    // Clock, orb clock and driver are new for each call, so one frame never depends on the frames
    // asked for before it.
    ManualClock clock;
    OrbClock orbClock;
    // The callback overwrites this with each frame, so the newest one is returned. It is declared
    // before the driver, which holds a reference to it and is destroyed first.
    OrbFrame last;
    OrbDriver driver(
        clock, 80, [&](const OrbFrame& f) { last = f; }, orbClock);
    clock.advance(std::chrono::milliseconds(400));
    // Recording is entered through 300 ms of starting. Any other state is set here already, so it
    // gets these 300 ms on top of `held`: transcribing with 1200 ms is drawn after 1500 ms.
    driver.setState(state == Dictation::recording ? Dictation::starting : state);
    clock.advance(std::chrono::milliseconds(300));
    driver.setState(state);
    driver.setLevel(level);
    clock.advance(held);
    return last;
}

struct Sample {
    QString name;
    QImage image;
};

// Lays samples out in a row on a dark and a light band, labelled, and saves the sheet.
void saveSheet(const QString& path, const std::vector<Sample>& samples, int cell) {
    // Height of the strip for the names below the two bands. Seven samples in cells of 200 make a
    // sheet of 1400 by 418 pixels.
    const int label = 18;
    QImage sheet(cell * static_cast<int>(samples.size()), 2 * cell + label,
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(20, 22, 28));
    QPainter painter(&sheet);
    painter.fillRect(0, cell, sheet.width(), cell, QColor(236, 238, 242));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        int x = static_cast<int>(i) * cell;
        // Centres the image in its cell: 160 pixels in a cell of 200 start 20 pixels in. An image
        // larger than the cell would get a negative offset and spill over its neighbours. A null
        // image draws nothing, but its name still appears.
        QPointF at(x + (cell - samples[i].image.width()) / 2.0, (cell - samples[i].image.height()) / 2.0);
        painter.drawImage(at, samples[i].image);
        painter.drawImage(at + QPointF(0, cell), samples[i].image);
        painter.setPen(Qt::white);
        painter.drawText(QRect(x, 2 * cell, cell, label), Qt::AlignCenter, samples[i].name);
    }
    // The painter has to let go of the sheet before it is saved.
    painter.end();
    sheet.save(path);
}

// Writes each pick as a PNG of its own with its transparency kept, then all of them together on
// one sheet.
void voiceOrbs(const QDir& out) {
    using std::chrono::milliseconds;
    struct Pick {
        QString name;
        Dictation state;
        float level;
        milliseconds held;
        float frost;
        bool spectral;
    };
    // The last two picks share state, level and time and differ only in frost and spectral, so
    // those two settings can be compared directly.
    const Pick picks[] = {
        {"idle", Dictation::idle, 0, milliseconds(2500), 0, true},
        {"starting", Dictation::starting, 0, milliseconds(300), 0, true},
        {"recording quiet", Dictation::recording, 0.005f, milliseconds(1500), 0, true},
        {"recording loud", Dictation::recording, 0.09f, milliseconds(1500), 0, true},
        {"transcribing", Dictation::transcribing, 0, milliseconds(1200), 0, true},
        {"frosted", Dictation::recording, 0.03f, milliseconds(1500), 0.8f, true},
        {"white rim", Dictation::recording, 0.03f, milliseconds(1500), 0, false},
    };
    std::vector<Sample> samples;
    for (const auto& pick : picks) {
        // A new Prism for each pick keeps anything it holds between draws out of the next picture.
        Prism prism;
        QImage image = prism.draw(
            prismArgs(frameAfter(pick.state, pick.level, pick.held), pick.frost, pick.spectral), 2);
        // Works on a copy of the name because replace changes the string in place and the sheet
        // still needs the spaces: "recording loud" is saved as voice-recording-loud.png.
        image.save(out.filePath("voice-" + QString(pick.name).replace(' ', '-') + ".png"));
        samples.push_back({pick.name, image});
    }
    saveSheet(out.filePath("voice-orbs.png"), samples, 200);
}

// A stand-in for the screen behind the lens: a wallpaper, a window with lines of text and a button.
QImage sampleBackdrop(int side) {
    // RGB32 is one of the formats Lens::draw reads directly, so the backdrop is not converted for
    // each pick.
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, side, side);
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(1, QColor(200, 110, 150));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(250, 250, 252));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(side * 0.12, side * 0.18, side * 0.8, side * 0.66), 8, 8);
    painter.setPen(QColor(40, 40, 48));
    QFont font = painter.font();
    // Pixels rather than points, so the text keeps its proportion to the picture whatever the
    // screen's resolution: 13 pixels for a side of 192.
    font.setPixelSize(side / 14);
    painter.setFont(font);
    // Baselines run from 0.3 to 0.7 of the side, inside the window, which spans 0.18 to 0.84.
    for (int line = 0; line < 5; ++line) {
        painter.drawText(QPointF(side * 0.18, side * (0.3 + 0.1 * line)), "The quick brown fox");
    }
    painter.setBrush(QColor(30, 120, 250));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(side * 0.75, side * 0.74), side * 0.06, side * 0.06);
    return image;
}

// Saves the bare lens images with their alpha, while the sheet shows each one laid over the part
// of the backdrop it covers.
void lensOrbs(const QDir& out) {
    using std::chrono::milliseconds;
    // The orb is 160 pixels wide, which leaves a margin of 16 on each side; the crop below starts
    // at (16, 16) for that reason. Change this size and the crop must change with it. LensArgs
    // keeps only a pointer to the backdrop, so it has to outlive the draws.
    const QImage backdrop = sampleBackdrop(192);  // 1.2 x 80 pt at 2x
    backdrop.save(out.filePath("lens-backdrop.png"));
    struct Pick {
        QString name;
        Dictation state;
        float level;
        bool picture;
    };
    const Pick picks[] = {
        {"starting", Dictation::starting, 0, true},
        {"recording quiet", Dictation::recording, 0.005f, true},
        {"recording loud", Dictation::recording, 0.09f, true},
        {"transcribing", Dictation::transcribing, 0, false},
        {"idle", Dictation::idle, 0, false},
        {"no picture", Dictation::recording, 0.03f, false},
    };
    std::vector<Sample> samples;
    for (const auto& pick : picks) {
        Lens lens;
        OrbFrame frame = frameAfter(pick.state, pick.level, milliseconds(1500));
        // A null backdrop makes lensArgs set hasBackdrop to 0, and the lens then paints its smoky
        // glass in place of the refracted picture.
        QImage image = lens.draw(lensArgs(frame, pick.picture ? &backdrop : nullptr), 2);
        // Shown over the same backdrop, as on the screen (the picture is 1.2 times the orb).
        QImage shown = backdrop.copy(16, 16, 160, 160).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&shown);
        painter.drawImage(0, 0, image);
        painter.end();
        image.save(out.filePath("lens-" + QString(pick.name).replace(' ', '-') + ".png"));
        samples.push_back({pick.name, shown});
    }
    saveSheet(out.filePath("lens-orbs.png"), samples, 200);
}

void botFaceSheet(const QDir& out) {
    // One BotFaces serves all the picks.
    BotFaces faces;
    struct Pick {
        const char* id;
        std::optional<island::BotAvatar> avatar;
    };
    const Pick picks[] = {
        {"reviewer", island::BotAvatar{"circle", 210}},
        {"triage", island::BotAvatar{"squircle", 30}},
        {"release", island::BotAvatar{"hexagon", 120}},
        {"docs", island::BotAvatar{"blob", 280}},
        {"tests", island::BotAvatar{"drop", 0.5}},
        {"ops", island::BotAvatar{"diamond", 330}},
        {"plain-1", std::nullopt},
        {"plain-2", std::nullopt},
    };
    std::vector<Sample> samples;
    for (const auto& pick : picks) {
        island::Bot bot;
        bot.id = pick.id;
        bot.avatar = pick.avatar;
        auto face = faces.face(bot);
        // A bot without a face gets a null image, which leaves its cell empty above the name
        // instead of stopping the sheet.
        samples.push_back({pick.id, face ? face->image(96) : QImage()});
    }
    saveSheet(out.filePath("bot-faces.png"), samples, 120);
}

void dotOrbs(const QDir& out) {
    std::vector<Sample> samples;
    for (int i = 0; i < lookCount; ++i) {
        // Relies on the values of Look running from 0 to lookCount - 1 without gaps.
        auto look = static_cast<Look>(i);
        OrbEngine engine(OrbConfig{look, 64, 1, 1, 20, std::nullopt});
        QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds arbitrary pixels, and the dots are blended onto what is there.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Draws 64 units across the 128 pixels, the same 2x scale as the other orbs.
        painter.scale(2, 2);
        std::vector<Dot> dots;
        // Steps the engine through 57 times, 0 to 896, before the picture is taken at 900. The
        // dots of these steps are thrown away; the calls matter only for the state they advance.
        for (double t = 0; t < 900; t += 16) engine.draw(t, dots);  // walks and rolls move on
        engine.render(900, painter, QColor(255, 255, 255, 200));
        painter.end();
        samples.push_back(
            {QString::fromUtf8(rawValue(look).data(), static_cast<int>(rawValue(look).size())), image});
    }
    // Eight looks to a sheet, numbered from 1. Twenty looks would give sheets of 8, 8 and 4, with
    // std::min keeping the last row from running past the end.
    for (std::size_t from = 0; from < samples.size(); from += 8) {
        std::vector<Sample> row(samples.begin() + static_cast<long>(from),
                                samples.begin() + static_cast<long>(std::min(from + 8, samples.size())));
        saveSheet(out.filePath(QString("dot-orbs-%1.png").arg(from / 8 + 1)), row, 150);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QGuiApplication, which picks its platform when constructed. Offscreen lets
    // the tool run without a display, and a value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A tool of the build: the faces module is the build's.
    island::setModuleFolder(QStringLiteral(VORN_ISLAND_MODULE_FOLDER));
    // Exit code 2 means wrong usage and 1 a folder that cannot be made, so a calling script can
    // tell them apart.
    if (argc != 2) {
        QTextStream(stderr) << "usage: orb-frames <folder>\n";
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates missing parent folders too, and succeeds when the folder already exists.
    if (!out.mkpath(".")) {
        QTextStream(stderr) << "orb-frames: cannot make " << out.path() << "\n";
        return 1;
    }
    voiceOrbs(out);
    lensOrbs(out);
    botFaceSheet(out);
    dotOrbs(out);
    QTextStream(stdout) << "orb-frames: wrote the frames to " << out.path() << "\n";
    return 0;
}
