// RemoteImage's rounds of loading, on a manual clock with a scripted source.
#include "island/ui/remote_image.h"

#include <gtest/gtest.h>

#include "island/ui/inspect.h"
#include "island/ui/nodes.h"

namespace island::ui {
namespace {

using namespace std::chrono_literals;

// Answers its attempts from a script (nothing once the script runs out) and notes when each came; decodes
// the picture at the pixels asked for into its budget, or fails them while `decodes` says so.
class ScriptedSource final : public ImageSource {
  public:
    struct Log {
        std::vector<std::pair<QString, Duration>> attempts;
        std::vector<QSize> decodes;
    };
    ScriptedSource(QString name, std::vector<bool> script, ManualClock& clock, std::shared_ptr<Log> log,
                   ImageBudget& budget, bool cached = false)
        : name_(std::move(name)),
          script_(std::move(script)),
          clock_(clock),
          log_(std::move(log)),
          budget_(budget),
          cached_(cached) {}

    QString name() const override { return name_; }
    std::optional<RemotePicture> cached() const override {
        if (!cached_) return std::nullopt;
        return RemotePicture{size, budget_.find(name_)};
    }
    QCoro::Task<std::optional<RemotePicture>> load(QSize pixels) const override {
        if (!pixels.isEmpty()) {
            log_->decodes.push_back(pixels);
            if (!decodes) co_return std::nullopt;
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::red);
            co_return RemotePicture{size, budget_.keep(name_, std::move(image))};
        }
        size_t attempt = next_++;
        log_->attempts.emplace_back(name_, std::chrono::duration_cast<Duration>(clock_.now() - start));
        if (attempt < script_.size() && script_[attempt]) co_return RemotePicture{size};
        co_return std::nullopt;
    }
    WallTime start;
    QSize size{800, 400};
    bool decodes = true;

  private:
    QString name_;
    std::vector<bool> script_;
    ManualClock& clock_;
    std::shared_ptr<Log> log_;
    ImageBudget& budget_;
    bool cached_;
    mutable size_t next_ = 0;
};

enum class Shown { placeholder, failureMark, fallback, image };

Shown shown(Tree& tree) {
    Inspection inspection(tree);
    if (!inspection.findAll(NodeKind::image).empty()) return Shown::image;
    if (inspection.findText("no picture")) return Shown::fallback;
    if (inspection.findSymbol("photo")) return Shown::failureMark;
    return Shown::placeholder;
}

struct ImageFixture {
    ManualClock clock;
    // A round cancelled when the tree goes away ends on a later turn of the event loop; give it that turn
    // before the clock it slept on goes.
    struct FinishCancelledRounds {
        ~FinishCancelledRounds() { drainEvents(); }
    } finishCancelledRounds;
    ImageBudget budget;
    Tree tree;
    std::shared_ptr<ScriptedSource::Log> log = std::make_shared<ScriptedSource::Log>();
    WallTime start = clock.now();

    ImageFixture() { tree.setClock(clock); }
    std::shared_ptr<ScriptedSource> source(QString name, std::vector<bool> script, bool cached = false) {
        auto made =
            std::make_shared<ScriptedSource>(std::move(name), std::move(script), clock, log, budget, cached);
        made->start = start;
        return made;
    }
    void show(std::shared_ptr<const ImageSource> source, RemoteImageOptions options = {}) {
        tree.update(RemoteImage(std::move(source), std::move(options)).frame(40, 40), {40, 40});
        settle();
    }
    // Lets started work run and passes pick up the state it set.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            drainEvents();
            tree.refresh();
        }
    }
    void advanceTo(Duration since) {
        clock.advance(std::chrono::duration_cast<Duration>(start + since - clock.now()));
        settle();
    }
    std::vector<Duration> attemptTimes() const {
        std::vector<Duration> times;
        for (const auto& [name, at] : log->attempts) times.push_back(at);
        return times;
    }
};

TEST(RemoteImage, RetriesOnTheScheduleUntilAnAttemptLoads) {
    struct Case {
        const char* name;
        std::vector<bool> script;
        std::vector<Duration> attempts;
        Shown at1s;
        Shown atEnd;
    };
    const Case cases[] = {
        {"loads at once", {true}, {0ms}, Shown::image, Shown::image},
        {"loads on the third attempt", {false, false, true}, {0ms, 2s, 7s}, Shown::failureMark, Shown::image},
        {"never loads", {}, {0ms, 2s, 7s, 22s}, Shown::failureMark, Shown::failureMark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFixture f;
        f.tree.update(RemoteImage(f.source("a", c.script)).frame(40, 40), {40, 40});
        EXPECT_EQ(shown(f.tree), Shown::placeholder) << "loading: no mark yet";
        f.settle();
        f.advanceTo(1s);
        EXPECT_EQ(shown(f.tree), c.at1s);
        f.advanceTo(60s);
        EXPECT_EQ(f.attemptTimes(), c.attempts);
        EXPECT_EQ(shown(f.tree), c.atEnd);
        EXPECT_EQ(f.clock.pendingTimers(), 0) << "a round ends after its fourth attempt";
    }
}

TEST(RemoteImage, AFailedRoundShowsTheFallbackText) {
    ImageFixture f;
    f.show(f.source("a", {}), {.fallback = "no picture"});
    EXPECT_EQ(shown(f.tree), Shown::fallback);
}

TEST(RemoteImage, ACachedPictureShowsOnTheFirstFrameWithoutLoading) {
    ImageFixture f;
    f.budget.keep("a", QImage(80, 40, QImage::Format_ARGB32_Premultiplied));
    f.tree.update(RemoteImage(f.source("a", {}, true)).frame(40, 40), {40, 40});
    EXPECT_EQ(shown(f.tree), Shown::image);
    f.advanceTo(30s);
    EXPECT_TRUE(f.log->attempts.empty());
}

TEST(RemoteImage, ANewNameCancelsTheRoundAndStartsAnother) {
    ImageFixture f;
    f.show(f.source("a", {}));
    f.advanceTo(3s);  // "a" failed twice and waits for its third attempt at 7 s
    f.tree.update(RemoteImage(f.source("b", {false, true})).frame(40, 40), {40, 40});
    EXPECT_EQ(shown(f.tree), Shown::placeholder) << "a new name starts out loading, without the mark";
    f.settle();
    f.advanceTo(60s);
    using Attempt = std::pair<QString, Duration>;
    EXPECT_EQ(f.log->attempts, (std::vector<Attempt>{{"a", 0ms}, {"a", 2s}, {"b", 3s}, {"b", 5s}}));
    EXPECT_EQ(shown(f.tree), Shown::image);
}

TEST(RemoteImage, TheServerComingBackStartsAnotherRound) {
    ImageFixture f;
    auto source = f.source("a", {false, false, false, false, true});
    f.show(source, {.reachable = false});
    f.advanceTo(30s);
    EXPECT_EQ(f.log->attempts.size(), 4u);
    f.show(source, {.reachable = true});
    EXPECT_EQ(f.log->attempts.size(), 5u);
    EXPECT_EQ(shown(f.tree), Shown::image);
    f.show(source, {.reachable = false});
    f.advanceTo(60s);
    EXPECT_EQ(f.log->attempts.size(), 5u) << "losing the server starts nothing";
}

TEST(RemoteImage, LeavingTheTreeCancelsTheRound) {
    ImageFixture f;
    f.show(f.source("a", {}));
    f.tree.update(Text("gone"), {40, 40});
    f.advanceTo(60s);
    EXPECT_EQ(f.log->attempts.size(), 1u);
    EXPECT_EQ(f.clock.pendingTimers(), 0);
}

// What the image view in the tree draws from: its decoding, if any.
std::shared_ptr<const DecodedImage> drawnFrom(Tree& tree) {
    Inspection inspection(tree);
    for (const Inspected& found : inspection.findAll(NodeKind::image)) {
        const auto& node = static_cast<const ImageNode&>(*found.element().node);
        if (node.decoded) return node.decoded->image;
    }
    return nullptr;
}

// An 800 x 400 picture fits a 40-point square as 40 x 20 points: drawn at two pixels a point it is decoded at
// 80 x 40, and drawn again at that size or smaller it is not decoded again. Drawn larger, it is.
TEST(RemoteImage, ThePictureIsDecodedAtTheSizeItIsDrawn) {
    ImageFixture f;
    f.show(f.source("a", {true}));
    EXPECT_TRUE(f.log->decodes.empty()) << "nothing is decoded before it is drawn";
    f.tree.render(2);
    f.settle();
    EXPECT_EQ(f.log->decodes, std::vector<QSize>{QSize(80, 40)});
    ASSERT_TRUE(drawnFrom(f.tree));
    EXPECT_EQ(drawnFrom(f.tree)->size(), QSize(80, 40));
    EXPECT_EQ(f.budget.bytes(), std::size_t(80 * 40 * 4));
    for (double scale : {2.0, 1.5, 1.4}) {
        f.tree.render(scale);
        f.settle();
    }
    EXPECT_EQ(f.log->decodes.size(), 1u) << "a little smaller is drawn from what it has";
    f.tree.render(4);
    f.settle();
    EXPECT_EQ(f.log->decodes, (std::vector<QSize>{QSize(80, 40), QSize(160, 80)}));
    EXPECT_EQ(drawnFrom(f.tree)->size(), QSize(160, 80));
}

// The island hides and its budget lets every picture go: the view keeps its place, and the next drawing
// asks for the pixels again.
TEST(RemoteImage, PixelsTheBudgetLetGoAreDecodedAgainWhenNextDrawn) {
    ImageFixture f;
    f.show(f.source("a", {true}));
    f.tree.render(2);
    f.settle();
    ASSERT_EQ(f.log->decodes.size(), 1u);
    f.budget.releaseAll();
    EXPECT_EQ(f.budget.bytes(), 0u);
    ASSERT_TRUE(drawnFrom(f.tree));
    EXPECT_TRUE(drawnFrom(f.tree)->pixels().isNull());
    EXPECT_EQ(shown(f.tree), Shown::image) << "laid out as before, from the picture's size";
    f.tree.render(2);
    f.settle();
    EXPECT_EQ(f.log->decodes.size(), 2u);
    ASSERT_TRUE(drawnFrom(f.tree));
    EXPECT_FALSE(drawnFrom(f.tree)->pixels().isNull());
    EXPECT_EQ(f.log->attempts.size(), 1u) << "its size is not fetched again";
}

// A decoding that gives nothing is not asked for again by every later drawing; a new round tries again.
TEST(RemoteImage, AFailedDecodingWaitsForTheNextRound) {
    ImageFixture f;
    auto source = f.source("a", {true, true});
    source->decodes = false;
    f.show(source, {.reachable = true});
    for (int i = 0; i < 3; ++i) {
        f.tree.render(2);
        f.settle();
    }
    EXPECT_EQ(f.log->decodes.size(), 1u);
    source->decodes = true;
    f.show(source, {.reachable = false});
    f.show(source, {.reachable = true});
    f.tree.render(2);
    f.settle();
    EXPECT_EQ(f.log->decodes.size(), 2u);
    ASSERT_TRUE(drawnFrom(f.tree));
    EXPECT_FALSE(drawnFrom(f.tree)->pixels().isNull());
}

}  // namespace
}  // namespace island::ui
