/*
 * Checks that the wire values decode from JSON, that a project survives encoding, and that a
 * missing required key refuses the value. The last test and the compile-time check guard the parts
 * that are easy to forget when a member is added: equality, hash and wire form.
 */
#include "island/protocol/pick_types.h"

#include <gtest/gtest.h>

#include "island/protocol/wire_test_support.h"

namespace island {
namespace {

using Misses = std::vector<std::string>;
using testing::fieldsLeftOut;
using testing::tryDecode;

TEST(PickTypesTest, ProjectReadsAndWritesBack) {
    // "remote" is null and "space" is absent, and both must come out as `std::nullopt`.
    const auto project =
        tryDecode<Project>(R"({"path":"/w/app","name":"app","lastSelected":"","remote":null})");
    ASSERT_TRUE(project);
    EXPECT_EQ(*project, (Project{"/w/app", "app", "", std::nullopt, std::nullopt}));
    EXPECT_EQ(encode(*project), R"({"path":"/w/app","name":"app","lastSelected":""})");

    const JSON fullJSON = JSON::Object{{"path", "/w/app"},
                                       {"name", "app"},
                                       {"lastSelected", "2026-12-15T10:09:06.123Z"},
                                       {"remote", "git@x:o/app.git"},
                                       {"space", "work"}};
    const Project full{"/w/app", "app", "2026-12-15T10:09:06.123Z", "git@x:o/app.git", "work"};
    EXPECT_EQ(tryDecode<Project>(fullJSON), full);
    // The text is parsed again, so the comparison is between JSON values, not between spellings of
    // them.
    EXPECT_EQ(decode<JSON>(encode(full)), fullJSON);
    EXPECT_FALSE(tryDecode<Project>(R"({"path":"/w/app","name":"app"})"));
    // The second element lacks "name" and "lastSelected"; one bad element fails the whole list
    // instead of being dropped from it.
    EXPECT_FALSE(
        tryDecode<std::vector<Project>>(R"([{"path":"/a","name":"a","lastSelected":""},{"path":"/b"}])"));
}

static_assert(testing::hashable<Project, Model, AgentAvailability, CloneProgress, AgentPick>,
              "pick values hash like every wire value");

TEST(PickTypesTest, ModelsAndAvailability) {
    const auto models = tryDecode<std::vector<Model>>(R"([
        {"id":"opus","label":"Opus","efforts":["low","high"],"defaultEffort":"high","supportsFast":true},
        {"id":"mini","label":"Mini","efforts":[],"supportsFast":false,"secondary":true}])");
    ASSERT_TRUE(models);
    EXPECT_EQ(models->at(0), (Model{"opus", "Opus", {"low", "high"}, "high", true, std::nullopt}));
    // A "secondary" that is sent arrives as a set optional; the first model omits it and keeps
    // `std::nullopt`, which is distinct from false.
    EXPECT_EQ(models->at(1).secondary, true);
    EXPECT_FALSE(tryDecode<Model>(R"({"id":"m","label":"M","efforts":[]})")) << "supportsFast is required";

    EXPECT_EQ(tryDecode<AgentAvailability>(
                  R"({"harness":"pi","available":false,"label":"pi","reason":"Not installed"})"),
              (AgentAvailability{"pi", false, "pi", "Not installed"}));
    const auto progress = tryDecode<CloneProgress>(R"({"slug":"o-r","line":"Receiving objects: 40%"})");
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->line, "Receiving objects: 40%");
}

TEST(PickTypesTest, EveryFieldTakesPartInEqualityHashAndWireForm) {
    EXPECT_EQ(fieldsLeftOut(Project{"/w/app", "app", "2026-12-15T10:09:06Z", "git@host:o/app", "team"}),
              Misses{});
    // `secondary` holds false rather than nothing, so the optional is present and has a value to
    // write.
    EXPECT_EQ(fieldsLeftOut(Model{"opus", "Opus", {"low", "high"}, "high", true, false}), Misses{});
    EXPECT_EQ(fieldsLeftOut(AgentAvailability{"codex", false, "Codex", "not installed"}), Misses{});
    EXPECT_EQ(fieldsLeftOut(CloneProgress{"o/app", "Receiving objects: 40%"}), Misses{});
}

}  // namespace
}  // namespace island
