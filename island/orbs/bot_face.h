#pragma once

#include <QImage>
#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "island/orbs/face_script.h"
#include "island/protocol/bot_types.h"
#include "island/protocol/hashing.h"

class QSvgRenderer;

namespace island::orbs {

// A bot's face: the SVG picture the face script drew, rasterised on demand for each pixel size.
class BotFacePicture {
  public:
    explicit BotFacePicture(std::unique_ptr<QSvgRenderer> renderer);
    ~BotFacePicture();
    // The face drawn into a square of `pixels` (transparent around it), kept for the next call.
    const QImage& image(int pixels);

  private:
    std::unique_ptr<QSvgRenderer> renderer_;
    std::map<int, QImage> images_;
};

// Draws bots' faces by running the face script (`botface.js`, a resource of the program) in a JavaScript
// engine: `botFace(id, avatar, 64)` with the values passed as arguments, never written into source text.
// The script is loaded once; a script that cannot load disables every face for good. Faces are cached by
// the whole `Bot` value, so a bot whose record changes is drawn again; a bot the script gives no face is
// remembered as faceless for the session, and without the faces module no bot has a face. Each run of the
// script is bounded in time: a script that runs too long is interrupted and yields no face. An id longer
// than `longestId` bytes reaches the script as a hash of the whole id.
// Main thread only.
class BotFaces {
  public:
    static constexpr auto defaultBudget = std::chrono::milliseconds(250);
    static constexpr std::size_t longestId = 256;

    explicit BotFaces(QString scriptPath = QStringLiteral(":/orbs/botface.js"),
                      std::chrono::milliseconds budget = defaultBudget);
    ~BotFaces();

    // The bot's face, or none when the script gives no picture.
    std::shared_ptr<BotFacePicture> face(const Bot& bot);

    // How many times the script has been run or loaded, for tests of the cache.
    int scriptRuns() const { return scriptRuns_; }

  private:
    bool load();

    QString scriptPath_;
    std::chrono::milliseconds budget_;
    bool loaded_ = false;
    std::unique_ptr<FaceScript> script_;
    std::unordered_map<Bot, std::shared_ptr<BotFacePicture>, Hash> cache_;
    int scriptRuns_ = 0;
};

// The process's faces (main thread only).
BotFaces& botFaces();

}  // namespace island::orbs
