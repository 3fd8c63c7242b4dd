// The faces module: the face script's JavaScript engine (Qt Qml), which the island loads with the first bot
// face it draws (see island/support/modules.h).
#include <QJSEngine>
#include <QJSValue>
#include <QLoggingCategory>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "island/orbs/face_script.h"
#include "island/support/module_build.h"

namespace island::orbs {
namespace {

// The orbs' diagnostics, as the program names them.
Q_LOGGING_CATEGORY(facesLog, "vorn-island.orbs", QtInfoMsg)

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

class EngineFaceScript final : public FaceScript {
  public:
    explicit EngineFaceScript(std::chrono::milliseconds budget) : budget_(budget) {}

    bool load(const QString& source, const QString& path) {
        QJSValue result = bounded([&] { return engine_.evaluate(source, path); });
        if (result.isError()) {
            qCWarning(facesLog, "bot faces: the face script failed to load: %s",
                      qPrintable(result.toString()));
            return false;
        }
        QJSValue draw = engine_.globalObject().property(QStringLiteral("botFace"));
        if (!draw.isCallable()) {
            qCWarning(facesLog, "bot faces: the face script defines no botFace function");
            return false;
        }
        draw_ = draw;
        return true;
    }

    std::optional<QString> draw(const QString& id, const std::optional<BotAvatar>& avatar,
                                int size) override {
        QJSValue shape = QJSValue::NullValue;
        if (avatar) {
            shape = engine_.newObject();
            shape.setProperty(QStringLiteral("shape"), QString::fromStdString(avatar->shape));
            shape.setProperty(QStringLiteral("hue"), avatar->hue);
        }
        QJSValueList arguments{QJSValue(id), shape, QJSValue(size)};
        QJSValue result = bounded([&] { return draw_.call(arguments); });
        if (result.isError() || result.isUndefined() || result.isNull()) return std::nullopt;
        return result.toString();
    }

  private:
    // Runs `work` with a watchdog that interrupts the engine once the budget is spent.
    QJSValue bounded(const std::function<QJSValue()>& work) {
        Watchdog watchdog(engine_, budget_);
        return work();
    }

    std::chrono::milliseconds budget_;
    QJSEngine engine_;
    QJSValue draw_;
};

}  // namespace
}  // namespace island::orbs

extern "C" {

__attribute__((visibility("default"))) extern const char vorn_island_module_build[] = VORN_MODULE_BUILD;

// The script `source` (read from `path`) loaded in an engine of its own whose every run stops after
// `budgetMs`, or null (with a warning) when it fails to load or defines no botFace function.
__attribute__((visibility("default"))) island::orbs::FaceScript* vorn_island_open_face_script(
    const QString& source, const QString& path, int budgetMs) {
    auto script = std::make_unique<island::orbs::EngineFaceScript>(std::chrono::milliseconds(budgetMs));
    if (!script->load(source, path)) return nullptr;
    return script.release();
}
}
