#pragma once

// A Composer on a Store on virtual time, against scripted servers: the shared set-up of the Composer's tests.

#include <QJsonArray>
#include <QJsonObject>
#include <memory>
#include <vector>

#include "island/composer/composer.h"
#include "island/platform/sounds.h"
#include "island/store/store_fixture.h"

namespace island {

// Records the cues asked for and the keep-awake switch.
class FakeSounds final : public Sounds {
  public:
    void play(Cue cue) override { played.push_back(cue); }
    void keepAwake(bool on) override { awake.push_back(on); }
    std::vector<Cue> played;
    std::vector<bool> awake;
};

class ComposerTest : public StoreTest {
  protected:
    FakeSounds sounds;
    std::vector<QString> clipboard;
    std::unique_ptr<Composer> composer;
    int hides = 0;
    int presents = 0;
    std::vector<bool> recordings;

    void TearDown() override {
        composer.reset();
        StoreTest::TearDown();
    }

    // A time `ago` before the clock's now, as servers write it.
    std::string when(Duration ago) const { return Composer::stamp(clock.now() - ago); }

    // The home server lists these sessions; the Store and the Composer start and settle.
    void start(const QJsonArray& sessions = {}) {
        server.on("list_session_index_items", Answer::ok(sessions));
        server.on("agent_availability", Answer::ok(QJsonArray{}));
        server.on("list_models", Answer::ok(QJsonArray{}));
        // A send reads the session's entry first.
        server.on("get_session_by_id", [sessions](const ScriptedServer::Call& call) {
            for (const auto& entry : sessions) {
                if (entry.toObject()["sessionId"] == call.args["sessionId"]) return Answer::ok(entry);
            }
            return Answer::null();
        });
        startConnected();
        makeComposer();
    }

    void makeComposer() {
        composer = std::make_unique<Composer>(
            Composer::Services{*store, defaults, clock, sounds,
                               [this](const QString& text) { clipboard.push_back(text); }},
            homeId);
        composer->hide = [this] { ++hides; };
        composer->present = [this] { ++presents; };
        composer->recordingChanged = [this](bool on) { recordings.push_back(on); };
    }

    QJsonObject session(const QString& id, Duration ago, const QString& project = "/work/app") {
        return testing_store::item(id, "completed", QString::fromStdString(when(ago)), project);
    }

    std::vector<std::string> listedIds() const {
        std::vector<std::string> ids;
        for (const auto& row : composer->listed()) ids.push_back(row.key->id);
        return ids;
    }

    void type(const std::string& text) { composer->setTyping(text); }

    // Starts an operation without waiting for it, and lets it run as far as it can.
    template <typename T>
    void begin(QCoro::Task<T> task) {
        spawn([task = std::move(task)]() mutable -> QCoro::Task<> { co_await std::move(task); });
        settle();
    }
};

}  // namespace island
