#include "island/orbs/bot_face.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "island/orbs/orbs_log.h"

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

// Interrupts the engine when the budget runs out before it is destroyed.
class Watchdog {
  public:
    Watchdog(QJSEngine& engine, std::chrono::milliseconds budget)
        : engine_(engine), thread_([this, budget] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, budget, [this] { return finished_; })) engine_.setInterrupted(true);
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
        engine_.setInterrupted(false);  // ready for the next run
    }

  private:
    QJSEngine& engine_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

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

QJSValue BotFaces::bounded(const std::function<QJSValue()>& work) {
    Watchdog watchdog(*engine_, budget_);
    ++scriptRuns_;
    return work();
}

bool BotFaces::load() {
    if (loaded_) return draw_.has_value();
    loaded_ = true;
    QFile file(scriptPath_);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(orbsLog, "bot faces: cannot read %s", qPrintable(scriptPath_));
        return false;
    }
    QString source = QString::fromUtf8(file.readAll());
    engine_ = std::make_unique<QJSEngine>();
    QJSValue result = bounded([&] { return engine_->evaluate(source, scriptPath_); });
    if (result.isError()) {
        qCWarning(orbsLog, "bot faces: the face script failed to load: %s", qPrintable(result.toString()));
        return false;
    }
    QJSValue draw = engine_->globalObject().property(QStringLiteral("botFace"));
    if (!draw.isCallable()) {
        qCWarning(orbsLog, "bot faces: the face script defines no botFace function");
        return false;
    }
    draw_ = draw;
    return true;
}

std::shared_ptr<BotFacePicture> BotFaces::face(const Bot& bot) {
    auto cached = cache_.find(bot);
    if (cached != cache_.end()) return cached->second;
    if (!load()) return nullptr;

    QJSValue avatar = QJSValue::NullValue;
    if (bot.avatar) {
        avatar = engine_->newObject();
        avatar.setProperty(QStringLiteral("shape"), QString::fromStdString(bot.avatar->shape));
        avatar.setProperty(QStringLiteral("hue"), bot.avatar->hue);
    }
    QJSValueList arguments{QJSValue(scriptId(bot.id)), avatar, QJSValue(drawSize)};
    QJSValue result = bounded([&] { return draw_->call(arguments); });
    std::shared_ptr<BotFacePicture> picture;
    if (!result.isError() && !result.isUndefined() && !result.isNull()) {
        auto renderer = std::make_unique<QSvgRenderer>(result.toString().toUtf8());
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
