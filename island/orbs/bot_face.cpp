#include "island/orbs/bot_face.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdint>

#include "island/orbs/orbs_log.h"
#include "island/support/modules.h"

namespace island::orbs {

namespace {

constexpr int drawSize = 64;

// The id as the script gets it: a long id costs the script time in proportion to its length, so past a few
// hundred bytes it is handed over as a hash of the whole id, which still picks one face for one id.
QString scriptId(const std::string& id) {
    if (id.size() <= BotFaces::longestId) return QString::fromStdString(id);
    std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a, 64 bits
    for (unsigned char byte : id) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return QStringLiteral("#") + QString::number(hash, 16).rightJustified(16, QLatin1Char('0'));
}

}  // namespace

BotFacePicture::BotFacePicture(std::unique_ptr<QSvgRenderer> renderer) : renderer_(std::move(renderer)) {}
BotFacePicture::~BotFacePicture() = default;

const QImage& BotFacePicture::image(int pixels) {
    auto found = images_.find(pixels);
    if (found != images_.end()) return found->second;
    QImage image(std::max(pixels, 1), std::max(pixels, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer_->render(&painter, QRectF(0, 0, image.width(), image.height()));
    painter.end();
    return images_.emplace(pixels, std::move(image)).first->second;
}

BotFaces::BotFaces(QString scriptPath, std::chrono::milliseconds budget)
    : scriptPath_(std::move(scriptPath)), budget_(budget) {}

BotFaces::~BotFaces() = default;

bool BotFaces::load() {
    if (loaded_) return script_ != nullptr;
    loaded_ = true;
    QFile file(scriptPath_);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(orbsLog, "bot faces: cannot read %s", qPrintable(scriptPath_));
        return false;
    }
    const QString source = QString::fromUtf8(file.readAll());
    using Open = FaceScript* (*)(const QString& source, const QString& path, int budgetMs);
    auto open = reinterpret_cast<Open>(moduleSymbol(openModule("faces"), "vorn_island_open_face_script"));
    if (!open) return false;
    ++scriptRuns_;
    script_.reset(open(source, scriptPath_, int(budget_.count())));
    return script_ != nullptr;
}

std::shared_ptr<BotFacePicture> BotFaces::face(const Bot& bot) {
    auto cached = cache_.find(bot);
    if (cached != cache_.end()) return cached->second;
    if (!load()) return nullptr;

    ++scriptRuns_;
    std::optional<QString> drawn = script_->draw(scriptId(bot.id), bot.avatar, drawSize);
    std::shared_ptr<BotFacePicture> picture;
    if (drawn) {
        auto renderer = std::make_unique<QSvgRenderer>(drawn->toUtf8());
        if (renderer->isValid()) picture = std::make_shared<BotFacePicture>(std::move(renderer));
    }
    // A failure is kept too: the script would fail again, and every redraw would pay for it.
    cache_.emplace(bot, picture);
    return picture;
}

BotFaces& botFaces() {
    static BotFaces faces;
    return faces;
}

}  // namespace island::orbs
