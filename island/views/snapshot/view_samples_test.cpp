#include "island/views/snapshot/view_samples.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <cstdlib>
#include <ostream>
#include <string>

namespace island::ui::snapshot {
// Test names and failures name the sample, not its bytes.
inline void PrintTo(const Sample& sample, std::ostream* out) {
    *out << sample.name;
}
}  // namespace island::ui::snapshot

namespace island::views::snapshot {
namespace {

// How far a drawing may stray from its reference: font hinting and vectorised colour maths differ a
// little between builds (optimised or sanitized), a changed view differs far more.
constexpr int channelTolerance = 24;
constexpr double strayShare = 0.003;

class ViewSampleTest : public testing::TestWithParam<ui::snapshot::Sample> {};

TEST_P(ViewSampleTest, LooksLikeItsReferenceImage) {
    const ui::snapshot::Sample& sample = GetParam();
    const QString name = QString::fromUtf8(sample.name.data(), sample.name.size());
    const QString file = QDir(VORN_SNAPSHOT_REFERENCE).filePath(name + ".png");
    const QImage drawn = ui::snapshot::renderSample(sample, 2).convertToFormat(QImage::Format_ARGB32);
    // Views free some of their state on the next turn of the event loop (the lens's backdrop): let it run.
    QCoreApplication::processEvents();
    const QImage reference = QImage(file).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(reference.isNull()) << "no reference image " << file.toStdString()
                                     << "; draw them with scripts/redraw-view-snapshots and look at them";
    ASSERT_EQ(drawn.size(), reference.size());

    int strays = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            const int worst =
                std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                          std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
            strays += worst > channelTolerance;
        }
    }
    const double share = double(strays) / (drawn.width() * drawn.height());
    EXPECT_LE(share, strayShare)
        << strays << " pixels differ from " << file.toStdString()
        << "; if the change is meant, run scripts/redraw-view-snapshots and look at them";
}

INSTANTIATE_TEST_SUITE_P(Reference, ViewSampleTest, testing::ValuesIn(viewSamples()), [](const auto& info) {
    std::string name(info.param.name);
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
});

TEST(ViewSampleTest, FindsSamplesByName) {
    for (const auto& sample : viewSamples()) EXPECT_EQ(findViewSample(sample.name), &sample);
    EXPECT_EQ(findViewSample("no such sample"), nullptr);
}

}  // namespace
}  // namespace island::views::snapshot
