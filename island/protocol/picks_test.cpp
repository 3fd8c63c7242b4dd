/*
 * Runs the fallback rules for models, efforts and stances over tables of cases, and reads
 * remembered picks from a JSON object in place of the user defaults. The expected values are
 * literals, so a change to the fixed tables, such as another default model for "claude_code",
 * shows up as a failing row here.
 */
#include "island/protocol/picks.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace island {
namespace {

// Builds a model from what the rules look at, its id and efforts; the id doubles as the label.
Model model(const std::string& id, std::vector<std::string> efforts = {},
            std::optional<std::string> defaultEffort = {}) {
    return Model{id, id, std::move(efforts), std::move(defaultEffort), false, std::nullopt};
}

TEST(PicksTest, UsableModel) {
    // "opus" comes second, so a fallback to the harness default can be told from a fallback to the
    // first model.
    const std::vector<Model> claude{model("sonnet"), model("opus")};
    // Neither id is the "codex" default, so this list reaches the last fallback.
    const std::vector<Model> codex{model("gpt-a"), model("gpt-b")};
    struct Case {
        const char* name;
        std::vector<Model> models;
        std::string pick;
        std::string harness;
        std::string expected;
    };
    const Case cases[] = {
        {"no models keeps even an unknown pick", {}, "not-offered", "claude_code", "not-offered"},
        {"an offered pick stays", claude, "sonnet", "claude_code", "sonnet"},
        {"an unoffered pick falls to the harness default", claude, "gone", "claude_code", "opus"},
        {"without an offered default, the first model", codex, "gone", "codex", "gpt-a"},
        {"the default itself is offered", {model("x"), model("gpt-6.2-sol")}, "", "codex", "gpt-6.2-sol"},
        {"pi has no default: empty, although models exist", claude, "gone", "pi", ""},
        {"fx has no default either", claude, "gone", "fx", ""},
        {"an unlisted harness has no default", claude, "gone", "opencode", ""},
        {"an offered pick wins for pi too", claude, "opus", "pi", "opus"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Picks::usableModel(c.models, c.pick, c.harness), c.expected) << c.name;
    }
}

TEST(PicksTest, UsableEffort) {
    using Effort = std::optional<std::string>;
    struct Case {
        const char* name;
        Model model;
        Effort pick;
        Effort expected;
    };
    // From the third row on, the cases go down the fallback chain: pick, model default, "high",
    // last effort. The final row has a default that the model does not list, which must be passed
    // over.
    const Case cases[] = {
        {"no efforts, no effort", model("m"), "high", std::nullopt},
        {"no efforts, even without a pick", model("m"), std::nullopt, std::nullopt},
        {"an offered pick wins", model("m", {"low", "high"}, "low"), "high", "high"},
        {"an unoffered pick falls to the model default", model("m", {"low", "medium"}, "low"), "max", "low"},
        {"then to high", model("m", {"low", "high", "max"}), "ultra", "high"},
        {"then to the last effort", model("m", {"low", "medium"}), std::nullopt, "medium"},
        {"an unoffered default is skipped", model("m", {"low", "high"}, "xhigh"), std::nullopt, "high"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Picks::usableEffort(c.model, c.pick), c.expected) << c.name;
    }
}

TEST(PicksTest, StanceForEveryHarnessAndStance) {
    // "stale" is in no harness's list: "codex" and "fx" turn it into "auto", "grok" and "pi" into
    // "bypassPermissions", and unlisted harnesses pass it through.
    const std::vector<std::string> stances{"bypassPermissions", "manual", "plan", "auto", "stale"};
    struct Row {
        std::string harness;
        std::vector<std::string> expected;  // one per entry of `stances`
    };
    const Row rows[] = {
        {"claude_code", {"bypassPermissions", "manual", "plan", "auto", "stale"}},
        {"opencode", {"bypassPermissions", "manual", "plan", "auto", "stale"}},
        {"codex", {"bypassPermissions", "manual", "manual", "auto", "auto"}},
        {"fx", {"bypassPermissions", "manual", "manual", "auto", "auto"}},
        {"grok", {"bypassPermissions", "manual", "manual", "auto", "bypassPermissions"}},
        {"pi",
         {"bypassPermissions", "bypassPermissions", "bypassPermissions", "bypassPermissions",
          "bypassPermissions"}},
    };
    for (const Row& row : rows) {
        // `expected` is read by the index of `stances`, so a stance added there needs a value in
        // every row, or the read runs past the end.
        for (size_t i = 0; i < stances.size(); ++i) {
            EXPECT_EQ(Picks::stanceFor(row.harness, stances[i]), row.expected[i])
                << row.harness << " " << stances[i];
        }
    }
}

TEST(PicksTest, OfferedStancesKeepMenuOrder) {
    const auto values = [](const std::string& harness) {
        std::vector<std::string> values;
        for (const Stance& stance : Picks::offeredStances(harness)) values.push_back(stance.value);
        return values;
    };
    EXPECT_EQ(values("opencode"), (std::vector<std::string>{"bypassPermissions", "manual", "plan", "auto"}));
    EXPECT_EQ(values("fx"), (std::vector<std::string>{"bypassPermissions", "manual", "auto"}));
    // "pi" accepts nothing, so its menu is empty and `offersStances`, which asks for at least two,
    // is false.
    EXPECT_EQ(values("pi"), std::vector<std::string>{});
    EXPECT_TRUE(Picks::offersStances("opencode"));
    EXPECT_TRUE(Picks::offersStances("codex"));
    EXPECT_TRUE(Picks::offersStances("grok"));
    EXPECT_FALSE(Picks::offersStances("pi"));
}

TEST(PrefsTest, MapReadsOnlyWholeTextDictionaries) {
    const QJsonObject defaults{
        {"new.models", QJsonObject{{"claude_code", "opus"}, {"codex", "gpt-b"}}},
        {"new.efforts", QJsonObject{{"opus", "high"}, {"gpt-b", 3}}},
        {"new.broken", "opus"},
    };
    const DefaultsLookup lookup = [&](const QString& key) -> std::optional<QJsonValue> {
        // Qt gives an undefined value for a key it does not hold, so absence is tested first to
        // make a missing setting an empty optional.
        if (!defaults.contains(key)) return std::nullopt;
        return defaults.value(key);
    };
    using Map = std::map<std::string, std::string>;
    EXPECT_EQ(Prefs::map("models", lookup), (Map{{"claude_code", "opus"}, {"codex", "gpt-b"}}));
    // "opus" has a text value, yet the number under "gpt-b" empties the whole result.
    EXPECT_EQ(Prefs::map("efforts", lookup), Map{}) << "one value that is not text";
    EXPECT_EQ(Prefs::map("broken", lookup), Map{}) << "not a dictionary";
    EXPECT_EQ(Prefs::map("missing", lookup), Map{});
}

}  // namespace
}  // namespace island
