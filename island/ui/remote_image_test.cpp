// RemoteImage's rounds of loading, on a manual clock with a scripted source.
#include "island/ui/remote_image.h"

#include <gtest/gtest.h>

#include "island/ui/inspect.h"
#include "island/ui/nodes.h"

namespace island::ui {
namespace {

using namespace std::chrono_literals;

// Answers its attempts from a script (nothing once the script runs out) and notes when each came.
class ScriptedSource final : public ImageSource {
  public:
    struct Log {
        std::vector<std::pair<QString, Duration>> attempts;
    };
    ScriptedSource(QString name, std::vector<bool> script, ManualClock& clock, std::shared_ptr<Log> log,
                   std::optional<QImage> cached = std::nullopt)
        : name_(std::move(name)),
          script_(std::move(script)),
          clock_(clock),
          log_(std::move(log)),
          cached_(std::move(cached)) {}

    QString name() const override { return name_; }
    std::optional<QImage> cached() const override { return cached_; }
    QCoro::Task<std::optional<QImage>> load() const override {
        size_t attempt = next_++;
        log_->attempts.emplace_back(name_, std::chrono::duration_cast<Duration>(clock_.now() - start));
        if (attempt < script_.size() && script_[attempt]) co_return picture();
        co_return std::nullopt;
    }
    static QImage picture() {
        QImage image(8, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return image;
    }
    WallTime start;

  private:
    QString name_;
    std::vector<bool> script_;
    ManualClock& clock_;
    std::shared_ptr<Log> log_;
    std::optional<QImage> cached_;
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
    Tree tree;
    std::shared_ptr<ScriptedSource::Log> log = std::make_shared<ScriptedSource::Log>();
    WallTime start = clock.now();

    ImageFixture() { tree.setClock(clock); }
    std::shared_ptr<ScriptedSource> source(QString name, std::vector<bool> script,
                                           std::optional<QImage> cached = std::nullopt) {
        auto made = std::make_shared<ScriptedSource>(std::move(name), std::move(script), clock, log, cached);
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
    f.tree.update(RemoteImage(f.source("a", {}, ScriptedSource::picture())).frame(40, 40), {40, 40});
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

}  // namespace
}  // namespace island::ui
