/*
 * Runs a table of setting texts through captureKeyFrom and compares the whole optional each time,
 * so a key turned off (nothing) and the default key stay two different outcomes.
 */
#include "island/shell/capture_key.h"

#include <gtest/gtest.h>

namespace island {
namespace {

TEST(CaptureKeyTest, TheSettingGivesTheKeyOrTheDefault) {
    // No accepted row expects the default's 19 and 768, so a text that wrongly fell back to the
    // default would fail its row.
    const std::pair<std::optional<QString>, std::optional<HotKeySpec>> cases[] = {
        {std::nullopt, defaultCaptureKey},
        {QString("none"), std::nullopt},
        {QString("18 4352"), HotKeySpec{18, 4352}},
        {QString("  18   4352 "), HotKeySpec{18, 4352}},
        {QString("18 x 4352"), HotKeySpec{18, 4352}},  // a piece that is no number is skipped
        {QString("18"), defaultCaptureKey},
        {QString("a b"), defaultCaptureKey},
        {QString("1 2 3"), defaultCaptureKey},
        {QString(""), defaultCaptureKey},
        {QString("None"), defaultCaptureKey},
        {QString("18 -1"), defaultCaptureKey},
        {QString("-18 256"), defaultCaptureKey},
        {QString("18 4294967296"), defaultCaptureKey},
        {QString("4294967295 0"), HotKeySpec{4294967295u, 0}},
        {QString("18 99999999999999999999"), defaultCaptureKey},
        {QString("18\t256"), defaultCaptureKey},  // only spaces separate
        {QString("+18 256"), HotKeySpec{18, 256}},
    };
    for (const auto& [setting, key] : cases) {
        // A missing setting is labelled "(missing)", which keeps it apart from the empty text in a
        // failure message.
        EXPECT_EQ(captureKeyFrom(setting), key) << setting.value_or("(missing)").toStdString();
    }
}

}  // namespace
}  // namespace island
