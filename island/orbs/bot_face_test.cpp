/*
 * Checks bot faces from script to pixels: a `Bot` record goes in, the script's SVG is rasterised,
 * and colours, coverage or run counts are read back. One group runs the program's own script and
 * judges the pictures by hue and covered area. The other writes small scripts to a temporary
 * folder to provoke failures, endless loops and long ids. `scriptRuns()` tells a cached answer
 * from a fresh run, since loading and drawing both raise it.
 */
#include "island/orbs/bot_face.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <set>

namespace island::orbs {
namespace {

// Name and path are fixed, so two records made here share a cache entry exactly when id and avatar
// agree. The cache test puts back the name "Reviewer" by hand and relies on this value.
Bot botWith(std::string id, std::optional<BotAvatar> avatar) {
    Bot bot;
    bot.id = std::move(id);
    bot.name = "Reviewer";
    bot.path = "/work/reviewer";
    bot.avatar = std::move(avatar);
    return bot;
}

// Counts the pixels of the face and the hue of its most common strong colour.
struct FaceLook {
    int covered = 0;
    // Stays -1 when no strongly coloured pixel is found. That fails each hue check below: the
    // nearest expectations, 30 and 330, are 31 and 29 degrees away, beyond the tolerance of 25.
    int hue = -1;
};
FaceLook lookOf(const QImage& image) {
    FaceLook look;
    std::map<int, int> hues;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            if (c.alpha() < 128) continue;
            ++look.covered;
            // Hues are counted in buckets 20 degrees wide and reported as the bucket's middle: 120
            // falls in bucket 6 and comes back as 130. The tolerance of 25 has to absorb up to 10
            // degrees of this rounding.
            if (c.hsvSaturation() > 80 && c.value() > 80) ++hues[c.hsvHue() / 20];
        }
    }
    int most = 0;
    for (auto [bucket, count] : hues) {
        if (count > most) most = count, look.hue = bucket * 20 + 10;
    }
    return look;
}

// Distance around the colour circle, so 350 and 10 are 20 apart, not 340.
int hueDistance(int a, int b) {
    int d = std::abs(a - b) % 360;
    return std::min(d, 360 - d);
}

TEST(BotFaces, DrawsAFaceForEveryShapeInTheAvatarsHue) {
    BotFaces faces;
    struct Case {
        const char* shape;
        double hue;
        int expectedHue;
    };
    // The hue 0.5 is expected as 180, half a turn, while the larger values are expected as
    // degrees. An unknown shape must still give a face.
    const Case cases[] = {
        {"circle", 210, 210}, {"squircle", 30, 30},  {"hexagon", 120, 120},     {"blob", 280, 280},
        {"drop", 0.5, 180},   {"diamond", 330, 330}, {"no-such-shape", 60, 60},
    };
    std::set<int> coverages;
    for (const auto& c : cases) {
        auto face = faces.face(botWith("bot-7", BotAvatar{c.shape, c.hue}));
        ASSERT_NE(face, nullptr) << c.shape;
        FaceLook look = lookOf(face->image(64));
        EXPECT_GT(look.covered, 64 * 64 / 4) << c.shape;
        EXPECT_LT(look.covered, 64 * 64) << c.shape << ": transparent around the head";
        EXPECT_LE(hueDistance(look.hue, c.expectedHue), 25) << c.shape << " hue " << look.hue;
        coverages.insert(look.covered);
    }
    EXPECT_GE(coverages.size(), 5u) << "shapes differ";
}

TEST(BotFaces, ABotWithoutAnAvatarStillGetsItsOwnFace) {
    BotFaces faces;
    auto a = faces.face(botWith("alpha", std::nullopt));
    auto b = faces.face(botWith("beta", std::nullopt));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->image(48), b->image(48));
    EXPECT_EQ(a->image(48).size(), QSize(48, 48));
}

TEST(BotFaces, FacesAreCachedByTheWholeBotRecord) {
    BotFaces faces;
    Bot bot = botWith("bot-1", BotAvatar{"circle", 200});
    auto first = faces.face(bot);
    // Two runs by now, the load and the first drawing.
    int runs = faces.scriptRuns();
    EXPECT_EQ(faces.face(bot), first);
    EXPECT_EQ(faces.scriptRuns(), runs);
    bot.name = "Renamed";
    auto renamed = faces.face(bot);
    // Compares pointers, not pixels; `first` is still held, so its address cannot be reused by the
    // new picture.
    EXPECT_NE(renamed, first);
    EXPECT_EQ(faces.scriptRuns(), runs + 1);
    bot.name = "Reviewer";
    EXPECT_EQ(faces.face(bot), first) << "the old entry stays";
}

TEST(BotFaces, TheServersTextNeverBecomesScript) {
    // Values travel as arguments: an id or shape that looks like code is only ever data.
    BotFaces faces;
    auto face = faces.face(botWith("\"); throw new Error(\"x\"); (\"", BotAvatar{"</svg><script>", 10}));
    ASSERT_NE(face, nullptr);
}

class ScriptFixture : public ::testing::Test {
  protected:
    // The script is read on the first `face()` call, not here, and each call overwrites the same
    // path, so use one result before asking for the next. The return must stay a plain temporary:
    // `BotFaces` can be neither copied nor moved.
    BotFaces facesWith(const QString& source, std::chrono::milliseconds budget = BotFaces::defaultBudget) {
        QString path = folder.filePath("botface.js");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(source.toUtf8());
        file.close();
        return BotFaces(path, budget);
    }
    QTemporaryDir folder;
    Bot bot = botWith("bot-1", BotAvatar{"circle", 200});
};

TEST_F(ScriptFixture, AScriptThatThrowsOrGivesNoPictureGivesNoFaceAndIsNotRunAgainForThatBot) {
    const char* scripts[] = {
        "function botFace() { throw new Error('no face today'); }",
        "function botFace() { return 42; }",
        "function botFace() { return {svg: true}; }",
        "function botFace() { return 'not a picture'; }",
        "function botFace() {}",
        "function botFace() { return null; }",
    };
    for (const char* script : scripts) {
        auto faces = facesWith(script);
        EXPECT_EQ(faces.face(bot), nullptr) << script;
        int runs = faces.scriptRuns();
        EXPECT_EQ(faces.face(bot), nullptr) << script;
        EXPECT_EQ(faces.scriptRuns(), runs) << "every redraw would pay for the failure again: " << script;
        Bot changed = bot;
        changed.name = "Renamed";
        EXPECT_EQ(faces.face(changed), nullptr) << script;
        EXPECT_EQ(faces.scriptRuns(), runs + 1) << "a changed record is tried: " << script;
    }
}

TEST_F(ScriptFixture, AScriptThatCannotLoadDisablesFacesForGood) {
    // A syntax error, a `botFace` that is no function, and a throw at top level: each must fail
    // while loading, before any drawing is counted.
    const char* scripts[] = {"function botFace( {", "var botFace = 3;", "throw new Error('broken');"};
    for (const char* script : scripts) {
        auto faces = facesWith(script);
        EXPECT_EQ(faces.face(bot), nullptr) << script;
        EXPECT_EQ(faces.face(botWith("other", std::nullopt)), nullptr) << script;
        EXPECT_EQ(faces.scriptRuns(), 1) << "loaded once, never run: " << script;
    }
    BotFaces missing(folder.filePath("no-such-file.js"));
    EXPECT_EQ(missing.face(bot), nullptr);
    // The count is raised only after the file has been read, so a missing file leaves it at zero.
    EXPECT_EQ(missing.scriptRuns(), 0) << "no script is ever evaluated";
}

TEST_F(ScriptFixture, ASlowScriptIsInterruptedAndTheEngineStaysUsable) {
    auto faces = facesWith(
        "var calls = 0;"
        "function botFace(id) {"
        "  calls++;"
        "  if (id === 'slow') { while (true) {} }"
        "  return '<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">'"
        "       + '<circle cx=\"32\" cy=\"32\" r=\"30\" fill=\"red\"/></svg>';"
        "}",
        std::chrono::milliseconds(50));
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(faces.face(botWith("slow", std::nullopt)), nullptr);
    // Far above the 50 ms budget, to leave room for loading and a busy machine while still
    // catching a run that is never interrupted.
    EXPECT_LT(elapsed.elapsed(), 5000);
    // Needs a different id, because "slow" is now remembered as faceless.
    auto face = faces.face(botWith("quick", std::nullopt));
    ASSERT_NE(face, nullptr) << "the next run is not interrupted";
    EXPECT_EQ(face->image(64).pixelColor(32, 32), QColor(Qt::red));
}

TEST_F(ScriptFixture, ALongIdReachesTheScriptBoundedAndStillPicksOneFacePerId) {
    // Draws only for ids of a bounded length, in a grey that the id picks.
    auto faces = facesWith(
        "function botFace(id) {"
        "  if (id.length > 300) return 'too long';"
        "  var h = 0; for (var i = 0; i < id.length; i++) h = (h * 31 + id.charCodeAt(i)) % 200;"
        "  var g = (h + 40).toString(16); if (g.length < 2) g = '0' + g;"
        "  return '<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">'"
        "       + '<rect width=\"8\" height=\"8\" fill=\"#' + g + g + g + '\"/></svg>';"
        "}");
    const std::string longId(1 << 20, 'a');
    auto face = faces.face(botWith(longId, std::nullopt));
    ASSERT_NE(face, nullptr) << "the script got the whole megabyte";
    // The new name forces a second run, so equal greys show that the hash is repeatable, not that
    // the cache answered.
    Bot again = botWith(longId, std::nullopt);
    again.name = "Another record, the same id";
    auto same = faces.face(again);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->image(8).pixelColor(4, 4), face->image(8).pixelColor(4, 4));
    // Ids that differ only past the bound are still told apart.
    std::set<QRgb> greys;
    for (char last : {'b', 'c', 'd', 'e', 'f'}) {
        auto other = faces.face(botWith(longId + last, std::nullopt));
        ASSERT_NE(other, nullptr);
        greys.insert(other->image(8).pixel(4, 4));
    }
    // The script has only 200 greys, so two ids may share one; asking for five distinct greys
    // would be too strict.
    EXPECT_GT(greys.size(), 1u);
    // A short id reaches the script as it is.
    EXPECT_NE(faces.face(botWith("short", std::nullopt)), nullptr);
}

TEST_F(ScriptFixture, TheScriptReceivesIdAvatarAndSizeAsArguments) {
    // Wrong arguments yield text that is no SVG and therefore no face. The strict comparison
    // requires a missing avatar to arrive as `null`, not `undefined`.
    auto faces = facesWith(
        "function botFace(id, avatar, size) {"
        "  var ok = id === 'bot-1' && size === 64 && avatar.shape === 'circle' && avatar.hue === 200;"
        "  var none = id === 'plain' && avatar === null;"
        "  return (ok || none) ? '<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">'"
        "       + '<rect width=\"8\" height=\"8\" fill=\"blue\"/></svg>' : 'wrong arguments';"
        "}");
    EXPECT_NE(faces.face(bot), nullptr);
    EXPECT_NE(faces.face(botWith("plain", std::nullopt)), nullptr);
}

}  // namespace
}  // namespace island::orbs
