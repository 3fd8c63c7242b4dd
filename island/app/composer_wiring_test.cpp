#include "island/app/composer_wiring.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "island/composer/composer_fixture.h"

namespace island::app {
namespace {

class ComposerWiringTest : public ComposerTest {
  protected:
    void SetUp() override {
        ComposerTest::SetUp();
        start();
        nameKeysFromSettings(*composer, defaults);
    }
    std::pair<std::string, std::optional<std::string>> signs() const {
        return {composer->islandPart().tapKey(), composer->islandPart().captureHint()};
    }
};

// The desktop app writes the settings file and sends `prefs`; the file is read back on its own time and the
// settings say they changed. The card's placeholder and capture hint name the keys the settings name then,
// each time, not the ones they named when the island started.
TEST_F(ComposerWiringTest, TheKeySignsFollowEveryChangeOfTheSettings) {
    using Signs = std::pair<std::string, std::optional<std::string>>;
    EXPECT_EQ(signs(), (Signs{"", "Ctrl+Shift+2"})) << "no settings: the default capture key";
    struct Case {
        QJsonObject settings;
        Signs signs;
    };
    const Case cases[] = {
        {{{keys::key, "option"}, {keys::captureKey, "21 2304"}}, {"option", "Ctrl+Alt+4"}},
        {{{keys::key, "command"}, {keys::captureKey, "21 2304"}}, {"command", "Ctrl+Alt+4"}},
        {{{keys::key, "command"}, {keys::captureKey, "none"}}, {"command", std::nullopt}},
        {{{keys::key, "control"}}, {"control", "Ctrl+Shift+2"}},
    };
    for (const Case& c : cases) {
        defaults.replaceFromOutside(c.settings);
        EXPECT_EQ(signs(), c.signs) << QJsonDocument(c.settings).toJson().toStdString();
    }
}

}  // namespace
}  // namespace island::app
