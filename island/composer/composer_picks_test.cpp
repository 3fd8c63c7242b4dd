// Picks for a new session: loading and settling them from the servers, remembering them, the menus'
// groups and labels, and stepping through agents, models, efforts and projects.
#include "island/composer/composer_fixture.h"

using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace island {
namespace {

// Projects given the same remote fall into one group when loaded. Without a remote the key is left
// out altogether, and the project stands in a group of its own.
QJsonObject project(const QString& path, const QString& lastSelected, std::optional<QString> remote = {}) {
    QJsonObject p{{"path", path}, {"name", path.section('/', -1)}, {"lastSelected", lastSelected}};
    if (remote) p.insert("remote", *remote);
    return p;
}

QJsonObject agent(const QString& harness, bool available) {
    return {{"harness", harness}, {"available", available}, {"label", harness}, {"reason", ""}};
}

// An empty efforts array means a model with no effort to step through. The secondary key is
// written only when true, so plain models also cover its absence.
QJsonObject model(const QString& id, QJsonArray efforts = {}, bool secondary = false) {
    QJsonObject m{{"id", id}, {"label", id}, {"efforts", efforts}, {"supportsFast", false}};
    if (secondary) m.insert("secondary", true);
    return m;
}

class ComposerPicks : public ComposerTest {
  protected:
    ScriptedServer studio;
    // The id the store gave the linked machine, which is what checkouts carry, not the "studio-1"
    // of the link. It is null until linkStudio has run.
    QUuid studioId;

    // A second machine, linked through the desktop app's links.
    void linkStudio(const QJsonArray& projects, const QJsonArray& agents) {
        // Scripted before the link is made, so that anything asked of the studio on connecting
        // finds its answer ready.
        studio.on("list_session_index_items", Answer::ok(QJsonArray{}));
        studio.on("list_bots", Answer::ok(QJsonArray{}));
        studio.on("pr_marks", Answer::ok(QJsonArray{}));
        studio.on("bot_previews", Answer::ok(QJsonObject{}));
        studio.on("list_projects", Answer::ok(projects));
        studio.on("agent_availability", Answer::ok(agents));
        studio.on("list_models", Answer::ok(QJsonArray{}));
        // It is the home server that hands out the link; followApp reads it from there and
        // connects to the studio's address.
        server.on("island_links",
                  Answer::ok(QJsonArray{QJsonObject{{"id", "studio-1"},
                                                    {"name", "Studio"},
                                                    {"url", QString::fromStdString(studio.address())},
                                                    {"token", "t"}}}));
        ASSERT_TRUE(finish(composer->followApp()));
        settle();
        studioId = store->servers().back().id;
        // loadPicks asks connected servers only, so a studio that was not up would drop out of a
        // test without a word.
        ASSERT_TRUE(isUp(studioId));
    }

    // Searches what loadPicks last stored, so a load has to come first. It returns a copy, which
    // stays valid when the list is replaced; a missing checkout fails the test and gives an empty
    // one.
    Checkout at(const QUuid& server, const std::string& path) const {
        for (const auto& c : composer->picksPart().checkouts()) {
            if (c.server == server && c.project.path == path) return c;
        }
        ADD_FAILURE() << "no checkout " << path;
        return {};
    }
};

TEST_F(ComposerPicks, LoadingPicksTheLastUsedProjectAnAvailableHarnessAndLoadsItsModelsOnce) {
    server.on("list_projects", Answer::ok(QJsonArray{project("/work/app", "2026-01-02T00:00:00Z"),
                                                     project("/work/lib", "2026-01-03T00:00:00Z"),
                                                     project("/work/old", "2026-01-03T00:00:00Z")}));
    start();
    server.on("agent_availability",
              Answer::ok(QJsonArray{agent("claude_code", false), agent("codex", true)}));
    // The default stands second on purpose: simply taking the first model offered would give
    // gpt-a.
    server.on("list_models", Answer::ok(QJsonArray{model("gpt-a"), model("gpt-6.2-sol")}));
    ASSERT_TRUE(finish(composer->loadPicks()));

    ASSERT_EQ(composer->picksPart().checkouts().size(), 3u);
    EXPECT_EQ(composer->picksPart().checkout()->project.path,
              "/work/lib");                               // latest time; the earlier one wins a tie
    EXPECT_EQ(composer->picksPart().harness(), "codex");  // claude_code is not available here
    EXPECT_EQ(defaults.string(keys::harness), "codex");
    EXPECT_EQ(composer->picksPart().modelId(), "gpt-6.2-sol");  // the harness's default, offered here
    ASSERT_TRUE(composer->picksPart().model());
    // Both loadPicks and the settling that setCheckout may queue lead to loadModels, yet the pair
    // must be asked for once.
    EXPECT_EQ(server.calls("list_models").size(), 1);
    EXPECT_EQ(server.calls("list_models")[0].args, (QJsonObject{{"harness", "codex"}}));

    // Loading again keeps the picked project and asks for no models it has.
    ASSERT_TRUE(finish(composer->loadPicks()));
    EXPECT_EQ(composer->picksPart().checkout()->project.path, "/work/lib");
    EXPECT_EQ(server.calls("list_models").size(), 1);
}

TEST_F(ComposerPicks, ModelsAreAskedForWhateverTheLengthOfTheHarnessName) {
    // A name past a short string's inline buffer lives on the heap: a request copied bit by bit into the call
    // frees it twice, one within the buffer frees the caller's memory.
    server.on("list_projects", Answer::ok(QJsonArray{project("/work/app", "2026-01-02T00:00:00Z")}));
    start();
    for (const QString harness : {"codex", "a-harness-whose-name-outgrows-any-inline-buffer"}) {
        // A fresh composer holds no models, so each round really sends the request instead of
        // finding the pair already answered.
        makeComposer();
        server.on("agent_availability", Answer::ok(QJsonArray{agent(harness, true)}));
        server.on("list_models", Answer::ok(QJsonArray{model("m-" + harness)}));
        // The scripted server lives through both rounds and keeps its calls, so each round is
        // measured against the count before it.
        const auto before = server.calls("list_models").size();
        ASSERT_TRUE(finish(composer->loadPicks())) << harness.toStdString();
        ASSERT_EQ(server.calls("list_models").size(), before + 1) << harness.toStdString();
        EXPECT_EQ(server.calls("list_models").last().args, (QJsonObject{{"harness", harness}}));
        EXPECT_EQ(composer->picksPart().harness(), harness.toStdString());
        // Looked up by server and full harness name: a name damaged on its way through the call or
        // the await would leave the models under another key.
        const auto& models = composer->picksPart().modelsOn().at(homeId).at(harness.toStdString());
        ASSERT_EQ(models.size(), 1u);
        EXPECT_EQ(models[0].id, ("m-" + harness).toStdString());
    }
}

TEST_F(ComposerPicks, TheLastUsedProjectIsTheLatestInstantHoweverItsTimeIsWritten) {
    // The fields are named for the instants meant. 09:30 at offset -01:00 is 10:30 UTC and so
    // later than 10:00Z, though its text sorts first; "soon" sorts after any digit but is no time
    // at all, so it must lose.
    struct Case {
        const char* what;
        QString earlier;
        QString later;
    };
    // Each pair would pick the earlier project by text order.
    const std::vector<Case> cases{
        {"whole seconds against milliseconds", "2026-01-02T10:00:00.500Z", "2026-01-02T10:00:01Z"},
        {"an offset", "2026-01-02T10:00:00Z", "2026-01-02T09:30:00-01:00"},
        {"lower-case zone", "2026-01-02T10:00:00Z", "2026-01-02t10:00:01z"},
        {"unreadable against any", "soon", "2026-01-02T10:00:00Z"},
    };
    server.on("list_projects", Answer::ok(QJsonArray{}));
    start();
    for (const auto& c : cases) {
        // Both listing orders are tried, so that neither "first wins" nor "last wins" can pass for
        // comparing the times.
        for (const bool laterFirst : {false, true}) {
            const auto early = project("/work/early", c.earlier);
            const auto late = project("/work/late", c.later);
            server.on("list_projects",
                      Answer::ok(laterFirst ? QJsonArray{late, early} : QJsonArray{early, late}));
            // loadPicks keeps a pick that is still listed. Without clearing it, /work/late from
            // the first round would stay picked and the later rounds would prove nothing.
            composer->setCheckout(std::nullopt);
            ASSERT_TRUE(finish(composer->loadPicks()));
            ASSERT_TRUE(composer->picksPart().checkout()) << c.what;
            EXPECT_EQ(composer->picksPart().checkout()->project.path, "/work/late")
                << c.what << " " << laterFirst;
        }
    }
}

TEST_F(ComposerPicks, FailuresOfTheLocalServerAreShownAndModelsAreAskedAgain) {
    start();
    server.on("list_projects", Answer::err("projects are broken"));
    ASSERT_TRUE(finish(composer->loadPicks()));
    EXPECT_EQ(composer->islandPart().notice(), "projects are broken");
    EXPECT_TRUE(composer->picksPart().checkouts().empty());
    EXPECT_FALSE(composer->picksPart().checkout());
    // With no checkout picked, the picked server is the home one, so loadModels below still has a
    // server to ask.
    EXPECT_EQ(composer->picksPart().pickedServer(), homeId);

    // Chosen by hand, since the failed load brought no agents that could settle the harness.
    composer->picksPart().setHarness("codex");
    server.on("list_models", Answer::err("no models"));
    ASSERT_TRUE(finish(composer->loadModels()));
    EXPECT_EQ(composer->islandPart().notice(), "no models");
    server.on("list_models", Answer::ok(QJsonArray{}));
    ASSERT_TRUE(finish(composer->loadModels()));
    ASSERT_TRUE(finish(composer->loadModels()));
    // The failure stored nothing, so the pair was asked again; the empty list counts as an answer.
    auto codex = server.calls("list_models");
    // Loading the picks may have asked for another harness's models, so only the codex calls are
    // counted: one that failed, one answered with an empty list, and none for the third load.
    codex.removeIf([](const ScriptedServer::Call& call) { return call.args["harness"] != "codex"; });
    EXPECT_EQ(codex.size(), 2);
    composer->picksPart().setHarness("claude_code");
    EXPECT_EQ(composer->picksPart().modelId(), "opus");  // an empty list to check against: the default stands
    // modelId can name a default that no list contains, whereas model needs an entry in the list
    // and so finds nothing.
    EXPECT_FALSE(composer->picksPart().model());
}

TEST_F(ComposerPicks, AnotherMachineThatFailsAddsNothingAndSaysNothing) {
    start();
    server.on("list_projects", Answer::ok(QJsonArray{project("/work/app", "2026-01-01T00:00:00Z")}));
    linkStudio(QJsonArray{project("/srv/app", "2026-02-01T00:00:00Z")}, QJsonArray{agent("codex", true)});
    // Replaced only after linking, so the studio is connected and gets asked but never answers for
    // its projects. Its agents do answer, and are dropped along with the failed projects.
    studio.on("list_projects", Answer::hold());
    // Clears whatever start and the linking may have left, so that a notice seen below can only
    // come from this load.
    composer->setNotice(std::nullopt);
    // Begun and not finished: the load cannot end until the clock has moved past the studio's time
    // limit.
    begin(composer->loadPicks());
    // Five seconds is the limit for a machine other than home, so the held call times out here
    // while the home server's sixty seconds are far from over.
    clock.advance(5s);
    settle();
    EXPECT_EQ(composer->islandPart().notice(), std::nullopt);
    ASSERT_EQ(composer->picksPart().checkouts().size(), 1u);
    // The studio's project has the later date, February against January, and would have been
    // picked had it been counted.
    EXPECT_EQ(composer->picksPart().checkout()->server, homeId);
}

TEST_F(ComposerPicks, ChangingMachineSettlesTheHarnessForIt) {
    server.on("list_projects", Answer::ok(QJsonArray{project("/work/app", "2026-01-01T00:00:00Z")}));
    start();
    server.on("agent_availability", Answer::ok(QJsonArray{agent("codex", true), agent("claude_code", true)}));
    linkStudio(QJsonArray{project("/srv/app", "2026-02-01T00:00:00Z")},
               QJsonArray{agent("claude_code", false), agent("pi", true)});
    ASSERT_TRUE(finish(composer->loadPicks()));
    // The most recent project overall lives on the studio: its machine offers pi only.
    EXPECT_EQ(composer->picksPart().checkout()->server, studioId);
    EXPECT_EQ(composer->picksPart().harness(), "pi");

    // setHarness does not settle anything by itself, so codex stands although the studio does not
    // offer it. The move to the home machine is what checks it.
    composer->picksPart().setHarness("codex");
    composer->setCheckout(at(homeId, "/work/app"));
    // setCheckout only queues the settling; without running the queue here the harness would be
    // read too soon.
    settle();
    EXPECT_EQ(composer->picksPart().harness(),
              "codex");  // available here: kept although another is listed first

    // Neither machine offers grok, so any settling would replace it. That it survives shows that
    // none took place.
    composer->picksPart().setHarness("grok");
    composer->setCheckout(at(homeId, "/work/app"));  // the same machine: nothing settles
    settle();
    EXPECT_EQ(composer->picksPart().harness(), "grok");
}

TEST_F(ComposerPicks, RememberedPicksAndWorktreeChoices) {
    start();
    EXPECT_TRUE(composer->picksPart().worktree());
    composer->picksPart().setWorktree(false);  // no project picked: nothing changes, nothing is written
    EXPECT_TRUE(composer->picksPart().worktree());
    EXPECT_FALSE(defaults.value(keys::worktreeByProject));

    // Put together by hand and listed by no server: setCheckout takes it as it is, and the
    // worktree choice needs just its path.
    composer->setCheckout(Checkout{homeId, Project{"/work/app", "app", "", {}, {}}});
    EXPECT_TRUE(composer->picksPart().worktree());
    composer->picksPart().setWorktree(false);
    EXPECT_FALSE(composer->picksPart().worktree());
    // Worktree choices are kept by project path, so one project's choice says nothing about
    // another's.
    EXPECT_EQ(defaults.value(keys::worktreeByProject), QJsonValue(QJsonObject{{"/work/app", false}}));

    composer->picksPart().pickModel("sonnet");
    composer->picksPart().pickEffort("low", "sonnet");
    // Models are remembered by harness and efforts by model, so sonnet brings its own effort back
    // whenever it is picked again.
    EXPECT_EQ(defaults.value(keys::newModels), QJsonValue(QJsonObject{{"claude_code", "sonnet"}}));
    EXPECT_EQ(defaults.value(keys::newEfforts), QJsonValue(QJsonObject{{"sonnet", "low"}}));
    // The new composer has only the stored defaults to go by, which shows that the picks were
    // written and are read back.
    makeComposer();
    EXPECT_EQ(composer->picksPart().modelId(), "sonnet");
    EXPECT_EQ(composer->picksPart().effortPicks().at("sonnet"), "low");
}

TEST_F(ComposerPicks, ModelIdFollowsThePickOnlyWhileTheServerOffersIt) {
    struct Case {
        const char* harness;
        std::optional<std::string> pick;
        QJsonArray models;
        std::string modelId;
    };
    const std::vector<Case> cases{
        {"claude_code", std::nullopt, {}, "opus"},                              // nothing known: the default
        {"claude_code", "sonnet", {}, "sonnet"},                                // nothing known: the pick
        {"claude_code", "sonnet", {model("opus"), model("sonnet")}, "sonnet"},  // offered
        {"claude_code", "gone", {model("haiku"), model("opus")}, "opus"},       // the default instead
        {"claude_code", "gone", {model("haiku"), model("fast")}, "haiku"},      // else the first offered
        {"pi", "gone", {model("pi-1")}, ""},                                    // no default: none
        {"pi", std::nullopt, {}, ""},
    };
    start();
    for (const auto& c : cases) {
        // Removes the pick left by the previous case; the rows without a pick would otherwise
        // inherit it.
        defaults.remove(keys::newModels);
        if (c.pick)
            defaults.setValue(keys::newModels, QJsonObject{{c.harness, QString::fromStdString(*c.pick)}});
        // Written before makeComposer, so that the new composer starts out with this harness and
        // pick.
        defaults.setString(keys::harness, c.harness);
        server.on("list_models", Answer::ok(c.models));
        makeComposer();
        // The rows with no models skip the load, so that the server's offer is unknown rather than
        // known to be empty.
        if (!c.models.isEmpty()) {
            ASSERT_TRUE(finish(composer->loadModels()));
        }
        EXPECT_EQ(composer->picksPart().modelId(), c.modelId) << c.harness << " " << c.pick.value_or("-");
    }
}

TEST_F(ComposerPicks, SteppingWrapsAndSkipsWhatCannotBeUsed) {
    // /work/a and /work/a2 share a remote and make one group, /work/b makes another: three
    // checkouts, but two steps for nextProject. /work/a2 has the latest time and is picked first.
    server.on("list_projects",
              Answer::ok(QJsonArray{project("/work/a", "2026-01-01T00:00:00Z", "git@x:a"),
                                    project("/work/b", "2026-01-02T00:00:00Z"),
                                    project("/work/a2", "2026-01-03T00:00:00Z", "git@x:a")}));
    start();
    server.on("agent_availability",
              Answer::ok(QJsonArray{agent("claude_code", true), agent("codex", false), agent("pi", true)}));
    server.on("list_models",
              Answer::ok(QJsonArray{model("opus", {"low", "medium", "high"}), model("haiku", {}, true),
                                    model("sonnet", {"low", "high"})}));
    server.on("set_last_selected_project", Answer::null());
    ASSERT_TRUE(finish(composer->loadPicks()));
    ASSERT_EQ(composer->picksPart().checkout()->project.path, "/work/a2");

    // Agents: only the available ones, wrapping.
    composer->picksPart().nextAgent();
    EXPECT_EQ(composer->picksPart().harness(), "pi");
    composer->picksPart().nextAgent();
    EXPECT_EQ(composer->picksPart().harness(), "claude_code");

    // Models: the secondary one is left out of the short list.
    std::vector<std::string> models;
    // Starting at opus, the short list is opus and sonnet, so three steps give sonnet, opus and
    // sonnet again.
    for (int i = 0; i < 3; ++i) {
        composer->picksPart().nextModel();
        models.push_back(composer->picksPart().modelId());
    }
    EXPECT_THAT(models, ElementsAre("sonnet", "opus", "sonnet"));
    composer->picksPart().pickModel("haiku");  // picked from the menu: in effect, so listed
    std::vector<std::string> shortlist;
    for (const auto& m : composer->picksPart().shortlist()) shortlist.push_back(m.id);
    EXPECT_THAT(shortlist, ElementsAre("opus", "haiku", "sonnet"));
    composer->picksPart().nextEffort();  // haiku has no efforts
    EXPECT_FALSE(composer->picksPart().effortPicks().contains("haiku"));

    // Efforts: from the one in effect (the default "high"), wrapping.
    composer->picksPart().pickModel("opus");
    composer->picksPart().nextEffort();
    EXPECT_EQ(composer->picksPart().effortPicks().at("opus"), "low");
    composer->picksPart().nextEffort();
    EXPECT_EQ(composer->picksPart().effortPicks().at("opus"), "medium");

    // Projects: one step per repository, to its most recently picked checkout.
    composer->nextProject();
    EXPECT_EQ(composer->picksPart().checkout()->project.path, "/work/b");
    composer->nextProject();
    EXPECT_EQ(composer->picksPart().checkout()->project.path, "/work/a2");
    // pickCheckout queues its message to the server, so the two calls are there to count only
    // after the queue has run.
    settle();
    const auto told = server.calls("set_last_selected_project");
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[1].args, (QJsonObject{{"path", "/work/a2"}}));
    // The local list gets the new time from the pick itself, without loading again. The test clock
    // has not moved since, so the stamps can be compared exactly.
    EXPECT_EQ(at(homeId, "/work/a2").project.lastSelected, Composer::stamp(clock.now()));
}

TEST_F(ComposerPicks, LabelsNameTheMachineWhereTheProjectLivesElsewhereToo) {
    server.on("list_projects",
              Answer::ok(QJsonArray{project("/work/app", "2026-01-01T00:00:00Z", "git@x:app"),
                                    project("/work/solo", "2026-01-01T00:00:00Z")}));
    start();
    // Two app checkouts here and one at home share a remote, so the five projects make three
    // groups: app, solo and tool.
    linkStudio(QJsonArray{project("/srv/app", "2026-01-01T00:00:00Z", "git@x:app"),
                          project("/srv/app-2", "2026-01-01T00:00:00Z", "git@x:app"),
                          project("/srv/tool", "2026-01-01T00:00:00Z")},
               QJsonArray{});
    ASSERT_TRUE(finish(composer->loadPicks()));
    EXPECT_EQ(composer->picksPart().projectGroups().size(), 3u);

    // Labels are worked out from the siblings of the picked checkout, so each block has to pick
    // its group before asking for them.
    composer->setCheckout(at(homeId, "/work/app"));
    EXPECT_EQ(composer->picksPart().siblings().size(), 3u);
    EXPECT_TRUE(composer->picksPart().showsMachine());
    // Home holds one of the three, so its name is enough. The studio holds two, so the project
    // follows the machine name, as a full path when asked for.
    EXPECT_EQ(composer->checkoutLabel(at(homeId, "/work/app"), false), "This computer");
    EXPECT_EQ(composer->checkoutLabel(at(studioId, "/srv/app"), false), "Studio \u00b7 app");
    EXPECT_EQ(composer->checkoutLabel(at(studioId, "/srv/app-2"), true), "Studio \u00b7 /srv/app-2");

    composer->setCheckout(at(homeId, "/work/solo"));
    EXPECT_FALSE(composer->picksPart().showsMachine());
    EXPECT_EQ(composer->checkoutLabel(at(homeId, "/work/solo"), false), "solo");
    // A path written with a trailing slash is labelled by its last folder all the same.
    EXPECT_EQ(composer->checkoutLabel(Checkout{homeId, Project{"/work/solo/", "solo", "", {}, {}}}, false),
              "solo");

    // The whole group is on one machine, but not the home one, so the machine is still named; a
    // single checkout there needs no project name.
    composer->setCheckout(at(studioId, "/srv/tool"));
    EXPECT_TRUE(composer->picksPart().showsMachine());
    EXPECT_EQ(composer->checkoutLabel(at(studioId, "/srv/tool"), false), "Studio");
    // No server in the store has this id, so no name is found and the general word stays.
    EXPECT_EQ(composer->checkoutLabel(Checkout{QUuid::createUuid(), Project{"/x", "x", "", {}, {}}}, false),
              "Server");

    // A pick of a checkout no server lists still counts.
    const Checkout stray{homeId, Project{"/tmp/stray", "stray", "", {}, {}}};
    // There is no listed copy to take the new time, so pickCheckout falls back to the checkout it
    // was given.
    composer->pickCheckout(stray);
    EXPECT_EQ(composer->picksPart().checkout(), stray);
}

TEST_F(ComposerPicks, ACheckoutHandedFromThePickedListItselfIsPickedAndToldToItsServer) {
    // A menu row may hand over the listed checkout itself, which the pick replaces with its new time.
    server.on("list_projects",
              Answer::ok(QJsonArray{
                  project("/work/a-project-with-a-path-longer-than-short-strings", "2026-01-02T00:00:00Z"),
                  project("/work/b", "2026-01-03T00:00:00Z")}));
    start();
    server.on("set_last_selected_project", Answer::null());
    ASSERT_TRUE(finish(composer->loadPicks()));
    ASSERT_EQ(composer->picksPart().checkouts().size(), 2u);
    // A string of its own, because the listed entry is replaced during the pick and should not be
    // read through the iterator afterwards.
    const std::string path = "/work/a-project-with-a-path-longer-than-short-strings";
    const auto listed =
        std::find_if(composer->picksPart().checkouts().begin(), composer->picksPart().checkouts().end(),
                     [&](const Checkout& c) { return c.project.path == path; });
    ASSERT_NE(listed, composer->picksPart().checkouts().end());
    // The argument refers into the very list that the pick changes. pickCheckout takes it by
    // value, so its copy exists before the entry is touched. /work/b is the later one and was
    // picked by the load, so this is a real change.
    composer->pickCheckout(*listed);
    settle();
    EXPECT_EQ(composer->picksPart().checkout()->project.path, path);
    const auto told = server.calls("set_last_selected_project");
    ASSERT_EQ(told.size(), 1);
    // The path reaches the server from the queued task's own copy, after pickCheckout has
    // returned. Its length puts it on the heap, where a dangling reference would be more likely to
    // show.
    EXPECT_EQ(told[0].args, (QJsonObject{{"path", QString::fromStdString(path)}}));
}

}  // namespace
}  // namespace island
