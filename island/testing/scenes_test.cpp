// The sample scenes answer every command the island sends, each with a reply the island reads as that
// command's reply type: someone trying the island against the stand-in never meets "unknown command".

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <type_traits>

#include "island/composer/composer_requests.h"
#include "island/store/file_reads.h"
#include "island/store/index_reply.h"
#include "island/store/link.h"
#include "island/store/requests.h"
#include "island/support/clock.h"
#include "island/support/spawn.h"
#include "island/testing/pump.h"
#include "island/testing/stand_in.h"

namespace island {
namespace {

// One request type the island sends: its command, and a call of it whose reply is read as the island reads
// it. Throws what the call or the reading throws.
struct Command {
    std::string name;
    std::function<QCoro::Task<>(std::shared_ptr<Link>, Alive)> call;
};

template <typename R>
Command command() {
    return {R::cmd, [](std::shared_ptr<Link> link, Alive alive) -> QCoro::Task<> {
                R request;
                auto reply = co_await Link::call(std::move(link), std::move(request), std::move(alive));
                // The session index is read against what the index holds; here it holds nothing.
                if constexpr (std::is_same_v<decltype(reply), QByteArray>)
                    compareIndex(reply, HeldSessions());
            }};
}

// Every request type of the island (requests.h, composer_requests.h, file_reads.h). Two types may send one
// command and read its reply differently; the scene's answer must read as both.
const Command commands[] = {
    command<request::ListSessionIndexItems>(),
    command<request::ListProjects>(),
    command<request::ListBots>(),
    command<request::BotPreviews>(),
    command<request::PrMarks>(),
    command<request::ShareMachines>(),
    command<request::SessionEntry>(),
    command<request::NewestTurns>(),
    command<request::OlderTurns>(),
    command<request::SendMessage>(),
    command<request::SwitchAgent>(),
    command<request::RespondPermission>(),
    command<request::AnswerQuestions>(),
    command<request::MergePr>(),
    command<request::WorkStatusOf>(),
    command<request::SetSessionFlags>(),
    command<request::WorktreeDispositionOf>(),
    command<request::RemoveSessionWorktree>(),
    command<request::ReadFile>(),
    command<request::StartTranscription>(),
    command<request::CancelTranscription>(),
    command<request::TranscriptionLevel>(),
    command<request::StopTranscription>(),
    command<request::CutTranscription>(),
    command<request::RetryTranscription>(),
    command<request::IslandOpened>(),
    command<request::SelectedSession>(),
    command<request::IslandLinks>(),
    command<request::ShowSession>(),
    command<request::ExtendBoat>(),
    command<request::CreateDraft>(),
    command<request::PickProjects>(),
    command<request::AgentAvailabilityOf>(),
    command<request::ListModels>(),
    command<request::SetLastSelectedProject>(),
};

// The commands the island's own sources declare (`cmd = "..."` of a request type), tests left out.
std::set<std::string> declaredCommands() {
    const QRegularExpression declaration(R"re(constexpr auto cmd = "([a-z_]+)")re");
    std::set<std::string> names;
    QDirIterator files(VORN_ISLAND_SOURCE_DIR, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith("_test.cpp") || path.contains("/testing/")) continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        auto found = declaration.globalMatch(QString::fromUtf8(file.readAll()));
        while (found.hasNext()) names.insert(found.next().captured(1).toStdString());
    }
    return names;
}

TEST(SampleScenes, TheTableHoldsEveryCommandTheIslandDeclares) {
    std::set<std::string> tabled;
    for (const auto& command : commands) tabled.insert(command.name);
    const std::set<std::string> declared = declaredCommands();
    ASSERT_FALSE(declared.empty());
    for (const auto& name : declared)
        EXPECT_TRUE(tabled.contains(name))
            << name
            << ": add its request type to `commands` and an answer to each scene in island/testing/scenes/";
    for (const auto& name : tabled) EXPECT_TRUE(declared.contains(name)) << name << " is no longer sent";
}

// Each scene in turn behind a real stand-in and link; each command is called as many times as its scene
// has answers for it, so every answer in a list is read too.
TEST(SampleScenes, AnswerEveryCommandAsTheIslandReadsIt) {
    const QStringList scenes = QDir(VORN_SCENES_DIR).entryList({"*.json"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(scenes.isEmpty());
    for (const QString& name : scenes) {
        SCOPED_TRACE(name.toStdString());
        QFile file(QDir(VORN_SCENES_DIR).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject scene = QJsonDocument::fromJson(file.readAll()).object();
        ASSERT_FALSE(scene.isEmpty());

        QTemporaryDir folder;
        StandIn standIn(scene, QDir(VORN_SCENES_DIR), QDir(folder.filePath("uploads")),
                        [](const QJsonObject&) {});
        ManualClock clock;
        const auto link = connectionLinks(clock)({.server = QUuid::createUuid(),
                                                  .url = "ws://127.0.0.1:" + std::to_string(standIn.port()),
                                                  .token = standIn.token().toStdString()});
        link->connect();
        ASSERT_TRUE(pumpUntil([&] { return link->connected(); }));
        const Alive alive = std::make_shared<bool>(true);

        const QJsonObject answers = scene.value("answers").toObject();
        for (const auto& command : commands) {
            const QJsonValue written = answers.value(QString::fromStdString(command.name));
            const qsizetype calls = written.isArray() ? std::max<qsizetype>(written.toArray().size(), 1) : 1;
            for (qsizetype n = 0; n < calls; ++n) {
                auto failure = std::make_shared<std::optional<std::string>>();
                auto done = std::make_shared<bool>(false);
                spawn([&command, link, alive, failure, done]() -> QCoro::Task<> {
                    try {
                        co_await command.call(link, alive);
                    } catch (const std::exception& error) {
                        *failure = error.what();
                    }
                    *done = true;
                });
                // A held or unanswered call never finishes: that is no answer either.
                ASSERT_TRUE(pumpUntil([&] { return *done; }, std::chrono::seconds(5))) << command.name;
                EXPECT_EQ(*failure, std::nullopt) << command.name << ", answer " << n + 1;
            }
        }
        link->stop();
    }
}

}  // namespace
}  // namespace island
