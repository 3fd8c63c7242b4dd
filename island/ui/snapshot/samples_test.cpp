#include "island/ui/snapshot/samples.h"

#include <gtest/gtest.h>

#include <QSet>
#include <string>

namespace island::ui::snapshot {
namespace {

class SampleTest : public testing::TestWithParam<Sample> {};

// The backdrop alone would be one colour; a sample that drew nothing on it shows as a flat image.
TEST_P(SampleTest, RendersVisibleContentAtTheRequestedScale) {
    const Sample& sample = GetParam();
    const QImage image = renderSample(sample, 2);
    ASSERT_EQ(image.size(), (sample.size * 2).toSize());

    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 50) << "a nearly flat image";
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255) << "the backdrop covers the image";
}

INSTANTIATE_TEST_SUITE_P(Snapshot, SampleTest, testing::ValuesIn(samples()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SampleTest, FindsSamplesByName) {
    for (const Sample& sample : samples()) EXPECT_EQ(findSample(sample.name), &sample);
    EXPECT_EQ(findSample("no such sample"), nullptr);
}

// A moving sample's frames change while it moves and come to rest: the last two frames (400 and 800 ms
// after the change) differ less than the first two.
TEST(AnimationSampleTest, FramesMoveAndSettle) {
    for (const AnimationSample& sample : animationSamples()) {
        SCOPED_TRACE(std::string(sample.name));
        EXPECT_EQ(findAnimationSample(sample.name), &sample);
        std::vector<QImage> frames = renderTimeline(sample, 1);
        ASSERT_EQ(frames.size(), sample.times.size());
        auto changed = [](const QImage& a, const QImage& b) {
            int count = 0;
            for (int y = 0; y < a.height(); ++y) {
                for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
            }
            return count;
        };
        const size_t n = frames.size();
        int early = changed(frames[0], frames[1]);
        int late = changed(frames[n - 2], frames[n - 1]);
        EXPECT_GT(early, 200);
        EXPECT_LT(late, early / 4);
    }
}

}  // namespace
}  // namespace island::ui::snapshot
