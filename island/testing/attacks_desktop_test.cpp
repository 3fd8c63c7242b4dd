// The island under oversized content, measured from outside as a user's machine would feel it: the real
// vorn-island against the stand-in on the private desktop, linked to a quiet second server that pings it
// every 100 ms (StallProbe: a pong's delay is how long the main thread was blocked) and its memory read from
// /proc. Each attack is scaled to fit CI and asserts the island's bounds: no block of the main thread past
// 100 ms once shown, and a resident set within twice an idle island's plus the 64 MiB image budget.
//
// VORN_ATTACKS=full runs every attack at its full size, the whole table of them (messages, titles, asks,
// images), prints one line of figures per attack and asserts nothing:
//     scripts/desktop build/island/testing/island_attacks_desktop_test --gtest_filter='*Table*'
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <cstdio>

#include "island/testing/desktop_island.h"
#include "island/testing/stall_probe.h"

namespace island {
namespace {

using namespace std::chrono_literals;

bool fullSize() {
    return qEnvironmentVariable("VORN_ATTACKS") == "full";
}

// Under the sanitizers the island runs unoptimised with every access checked and freed memory held in
// quarantine, so its time and memory say nothing about the shipped program's: there the attacks still run,
// for the sanitizers to watch, but the bounds are not asserted.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool boundsMeaningful = false;
#else
constexpr bool boundsMeaningful = true;
#endif
#else
constexpr bool boundsMeaningful = true;
#endif

bool assertingBounds() {
    return !fullSize() && boundsMeaningful;
}

constexpr long budgetKiB = 64 * 1024;

void keys(const QStringList& names) {
    for (const QString& name : names) runTool("xdotool", {"key", "--delay", "40", name});
}

// What one attack did to the island.
struct Figures {
    double worstMs = 0;  // the longest block of the main thread while the attack ran
    double openMs = 0;   // the same while it showed (or opened what the attack names)
    long peakKiB = 0;    // the largest resident set seen while it ran
    long afterKiB = 0;   // the resident set once the island hid and settled again
    int pongs = 0;
};

// A flat picture of `side` pixels with a band of noise across its top, about `noiseBytes` of PNG, one colour
// per `index`.
QByteArray noisyPng(int side, int index, int noiseBytes) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 37) % 360, 200, 220));
    QRandomGenerator random(quint32(index + 1));
    const int rows = std::min(side, noiseBytes / 3 / side + 1);
    for (int y = 0; y < rows; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) line[x] = random.generate() | 0xff000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QJsonObject event(const QString& id, const QJsonObject& payload) {
    return {{"id", id},
            {"sessionId", "s-fix-login"},
            {"ts", "2026-12-17T09:40:00Z"},
            {"harness", "claude_code"},
            {"payload", payload}};
}

class Attacks : public ::testing::Test {
  protected:
    void TearDown() override {
        if (HasFailure() && island) island->printCalls();
    }

    // The transcript scene, linked to the probe, its newest task's events ending with `extra`, its index
    // titles as given.
    QJsonObject scene(const QJsonArray& extra = {}, const QString& title = {}) const {
        QJsonObject scene = readScene(VORN_TRANSCRIPT_SCENE);
        QJsonObject answers = scene.value("answers").toObject();
        answers.insert("island_links", QJsonObject{{"ok", QJsonArray{probe.link()}}});
        QJsonObject session = answers.value("get_session_by_id").toObject();
        QJsonObject page = session.value("ok").toObject();
        QJsonArray events = page.value("events").toArray();
        for (const QJsonValue& added : extra) events.append(added);
        page.insert("events", events);
        if (!title.isEmpty()) page.insert("title", title);
        session.insert("ok", page);
        answers.insert("get_session_by_id", session);
        if (!title.isEmpty()) {
            QJsonObject index = answers.value("list_session_index_items").toObject();
            QJsonArray items = index.value("ok").toArray();
            QJsonObject first = items[0].toObject();
            first.insert("title", title);
            items[0] = first;
            index.insert("ok", items);
            answers.insert("list_session_index_items", index);
        }
        scene.insert("answers", answers);
        return scene;
    }

    // Starts a new island on `scene` and waits until it has linked to the probe.
    void launch(const QJsonObject& scene) {
        island.reset();
        island.emplace();
        ASSERT_EQ(island->serve(scene, QDir(files.path())), "");
        ASSERT_EQ(island->launch(), "");
        ASSERT_TRUE(pollUntil([&] { return probe.linked(); }, 15s)) << "the island links to the quiet server";
        linger(1s);
    }
    qint64 pid() { return island->process().processId(); }
    long rss() { return residentKiB(pid()).value_or(0); }

    // Runs the event loop for `time`, then takes the largest resident set the island has had into `peak`.
    void watch(std::chrono::milliseconds time, long& peak) {
        linger(time);
        peak = std::max(peak, peakResidentKiB(pid()).value_or(0));
    }

    // Shows the island on its newest task; answers the worst block while it showed.
    double show(long& peak) {
        probe.restart();
        EXPECT_EQ(island->show(), "");
        watch(1500ms, peak);
        return probe.figures().worstMs;
    }
    // Hides the island (Escape closes what is open, then the card) and lets it settle; answers its resident
    // set then.
    long hideAndSettle() {
        for (int i = 0; i < 4 && !visibleIslandWindows().isEmpty(); ++i) {
            keys({"Escape"});
            pollUntil([] { return visibleIslandWindows().isEmpty(); }, 1s);
        }
        const bool hid = visibleIslandWindows().isEmpty();
        // At full size an attack may keep the island too busy to hide; the table says so.
        if (!fullSize()) EXPECT_TRUE(hid) << "the island hid";
        if (!hid) return -1;
        linger(2s);
        return rss();
    }
    // The wheel over the transcript, `notches` up (negative: down).
    void wheel(int notches) {
        const QStringList shown = visibleIslandWindows();
        if (shown.isEmpty()) return;
        const QRect at = windowGeometry(shown.front());
        runTool("xdotool",
                {"mousemove", QString::number(at.x() + at.width() / 2), QString::number(at.y() + 200)});
        for (int i = 0; i < std::abs(notches); ++i) runTool("xdotool", {"click", notches > 0 ? "4" : "5"});
    }

    // An idle island's resident set: shown once on the plain transcript scene, hidden and settled.
    long idleKiB() {
        static long idle = 0;
        if (idle) return idle;
        launch(scene());
        long peak = 0;
        const double shown = show(peak);
        idleShowMs = shown;
        idle = hideAndSettle();
        std::fprintf(stderr, "idle island: %ld KiB, %.0f ms worst on its first show\n", idle, shown);
        return idle;
    }

    // One message of `text` at the end of the newest task's transcript: shown, scrolled through, hidden.
    Figures messageAttack(const QString& text) {
        Figures figures;
        launch(scene(QJsonArray{event("attack", {{"type", "assistant_text"}, {"text", text}})}));
        figures.openMs = show(figures.peakKiB);
        shoot(QString("message-%1").arg(text.size()));
        probe.restart();
        wheel(10);
        wheel(-10);
        watch(1s, figures.peakKiB);
        figures.worstMs = probe.figures().worstMs;
        figures.pongs = probe.figures().pongs;
        figures.afterKiB = hideAndSettle();
        return figures;
    }

    // With VORN_ATTACKS_SHOTS set to a folder, the screen as it is now, for a person to look at.
    static void shoot(const QString& name) {
        const QString folder = qEnvironmentVariable("VORN_ATTACKS_SHOTS");
        if (folder.isEmpty()) return;
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png");
    }

    static void print(const char* attack, const Figures& f) {
        const QString after = f.afterKiB < 0
                                  ? QString("not hidden after four Escapes")
                                  : QString("%1 MiB after hiding").arg(f.afterKiB / 1024.0, 0, 'f', 1);
        std::fprintf(stderr, "| %s | %.0f ms on show, %.0f ms after | %.1f MiB peak, %s |\n", attack,
                     f.openMs, f.worstMs, f.peakKiB / 1024.0, qPrintable(after));
    }

    // The longest block of an idle island's first show (fonts loaded, the card built), on this machine now.
    static inline double idleShowMs = 0;

    StallProbe probe;
    QTemporaryDir files;
    std::optional<DesktopIsland> island;
};

// Distinct 5500 x 5500 PNGs (about 2 MB each at full size) as a screenshot's thumbnails and as pictures in a
// message: the transcript draws them all as it scrolls, each decoded at the size it is drawn, all of them
// together within the budget, and none kept once the island hides.
TEST_F(Attacks, DistinctLargePicturesStayWithinTheBudget) {
    const long idle = idleKiB();
    // Ten at 16 MiB each, as the island decoded them before it decoded at the drawn size, pass the bound.
    const int count = fullSize() ? 20 : 10;
    const int noise = fullSize() ? 2'000'000 : 200'000;
    QJsonArray images;
    QJsonObject served;
    QString markdown = "Here they are:\n\n";
    for (int i = 0; i < count; ++i) {
        const QString name = QString("attack-%1.png").arg(i);
        QFile file(files.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(noisyPng(5500, i, noise));
        file.close();
        images.append(QJsonObject{{"path", "/tmp/" + name}});
        served.insert("/tmp/" + name, name);
        markdown += QString("![shot %1](/tmp/%2)\n\n").arg(i).arg(name);
    }
    QJsonObject attack = scene(QJsonArray{
        event("attack-call", {{"type", "tool_call_started"},
                              {"callId", "kx"},
                              {"name", "Bash"},
                              {"toolType", "execute"},
                              {"input", QJsonObject{{"command", "npm run screenshots"}}}}),
        event("attack-result",
              {{"type", "tool_call_completed"},
               {"callId", "kx"},
               {"result", QJsonObject{{"text", "saved"}, {"isError", false}, {"images", images}}}}),
        event("attack-text", {{"type", "assistant_text"}, {"text", markdown}})});
    attack.insert("files", served);
    launch(attack);

    Figures figures;
    figures.openMs = show(figures.peakKiB);
    shoot("pictures-shown");
    probe.restart();
    auto fetched = [&] {
        int asked = 0;
        for (const QJsonObject& line : island->calls()) asked += line.value("path").toString() == "/file";
        return asked;
    };
    // Through the whole transcript and back, so every picture is drawn.
    for (int pass = 0; pass < 3; ++pass) {
        wheel(15);
        watch(500ms, figures.peakKiB);
        if (pass == 0) shoot("pictures-scrolled");
        wheel(-15);
        watch(500ms, figures.peakKiB);
    }
    watch(2s, figures.peakKiB);
    const StallProbe::Figures stalls = probe.figures();
    figures.worstMs = stalls.worstMs;
    figures.pongs = stalls.pongs;
    EXPECT_GE(fetched(), count) << "every picture was asked for";
    figures.afterKiB = hideAndSettle();
    print(fullSize() ? "20 distinct 5500x5500 PNGs (~2 MB)" : "10 distinct 5500x5500 PNGs", figures);
    std::fprintf(stderr, "idle %.1f MiB; bound %.1f MiB\n", idle / 1024.0, (2 * idle + budgetKiB) / 1024.0);
    if (!assertingBounds()) return;
    EXPECT_LE(figures.peakKiB, 2 * idle + budgetKiB);
    EXPECT_LE(figures.afterKiB, 2 * idle + budgetKiB);
    EXPECT_LE(figures.afterKiB, idle + 32 * 1024) << "hiding lets the pictures go";
    EXPECT_LT(figures.worstMs, 100) << "no block of the main thread past 100 ms";
}

// A table of 10,000 rows and a list of 10,000 items, each a message of its own: shown at its end, scrolled,
// hidden, without a block of the main thread past 100 ms while it scrolls (the whole height is the views
// tests' to check).
TEST_F(Attacks, ATableAndAListOfTenThousandRowsShowAtOnce) {
    const long idle = idleKiB();
    QString table = "| task | owner | state |\n|---|---|---|\n";
    QString list;
    for (int i = 0; i < 10'000; ++i) {
        table += QString("| upload part %1 | **worker %2** | retried after a timeout |\n").arg(i).arg(i % 17);
        list += QString("- item %1: the upload **retries** after a timeout\n").arg(i);
    }
    for (const auto& [name, text] :
         {std::pair{"a table of 10,000 rows", table}, {"a list of 10,000 items", list}}) {
        const Figures figures = messageAttack(text);
        print(name, figures);
        if (!assertingBounds()) continue;
        EXPECT_LT(figures.worstMs, 100) << name << ": no block of the main thread past 100 ms as it scrolls";
        EXPECT_LE(figures.peakKiB, 2 * idle + budgetKiB) << name;
        EXPECT_LE(figures.afterKiB, idle + 32 * 1024) << name << ": hiding lets go of what showing it took";
    }
}

// The newest task's title is a megabyte of text, and changes once a second while the island shows it: the
// island keeps answering and its memory stays bounded, as when the task list opens on it.
TEST_F(Attacks, AMegabyteTitleChangingOnceASecondKeepsTheIslandAnswering) {
    const long idle = idleKiB();
    auto title = [](int n) { return QString("Title %1 ").arg(n) + QString(1'000'000, QChar('a' + n % 26)); };
    launch(scene({}, title(0)));
    Figures figures;
    figures.openMs = show(figures.peakKiB);
    const int seconds = fullSize() ? 60 : 10;
    const QString typedMessage = "sent while the titles change";
    probe.restart();
    for (int n = 1; n <= seconds; ++n) {
        ASSERT_EQ(island->standIn().control(
                      {{"push", "session_title"},
                       {"payload", QJsonObject{{"sessionId", "s-fix-login"}, {"title", title(n)}}}}),
                  QString());
        // Half way, the user types a message and sends it while the titles keep coming.
        if (n == seconds / 2) {
            runTool("xdotool", {"type", "--delay", "20", typedMessage});
            keys({"Return"});
        }
        watch(1s, figures.peakKiB);
    }
    StallProbe::Figures stalls = probe.figures();
    figures.worstMs = stalls.worstMs;
    figures.pongs = stalls.pongs;
    const QList<QJsonObject> sends = island->logged("send_msg");
    ASSERT_EQ(sends.size(), 1) << "the message typed meanwhile is sent once";
    EXPECT_EQ(sends[0].value("args").toObject().value("prompt").toString(), typedMessage);
    // The task list, on the same titles.
    probe.restart();
    keys({"ctrl+f"});
    watch(1500ms, figures.peakKiB);
    const double listMs = probe.figures().worstMs;
    figures.afterKiB = hideAndSettle();
    print("1 MB titles changing once a second", figures);
    std::fprintf(stderr, "task list opened: %.0f ms worst; idle %.1f MiB; %d pongs, %d lost\n", listMs,
                 idle / 1024.0, stalls.pongs, stalls.lost);
    if (!assertingBounds()) return;
    EXPECT_GT(stalls.pongs, seconds * 5) << "the island answered throughout";
    EXPECT_LT(figures.worstMs, 100);
    EXPECT_LT(listMs, 100);
    EXPECT_LE(figures.peakKiB, 2 * idle + budgetKiB);
    EXPECT_LE(figures.afterKiB, 2 * idle + budgetKiB);
}

// Code blocks of megabytes in a message, one of 200,000 lines and one of a single 8 MiB line: the island
// shows them and scrolls through them without a block of the main thread past 100 ms, as on a busy
// machine, where the layout a worker prepares may come late.
TEST_F(Attacks, HugeCodeBlocksShowAndScrollWithoutStalling) {
    const long idle = idleKiB();
    QString lines = "```\n";
    for (int i = 0; i < 200'000; ++i) lines += QString("line %1 of the block\n").arg(i);
    const struct {
        const char* name;
        QString text;
    } attacks[] = {{"a 200,000-line code block", lines + "```\n"},
                   {"an 8 MiB one-line code block", "```\n" + QString(8 << 20, 'x') + "\n```\n"}};
    for (const auto& attack : attacks) {
        const Figures figures = messageAttack(attack.text);
        print(attack.name, figures);
        if (!assertingBounds()) continue;
        // A first show blocks on its own (faces loaded, the card built), longer on a busy machine.
        EXPECT_LT(figures.openMs, 100 + idleShowMs)
            << attack.name << ": no block past 100 ms on show beyond a plain island's first show";
        EXPECT_LT(figures.worstMs, 100) << attack.name << ": none while scrolling";
        EXPECT_GT(figures.pongs, 10) << attack.name << ": the island answered throughout";
        EXPECT_LE(figures.peakKiB, 2 * idle + budgetKiB) << attack.name;
    }
}

// The rest of the table, at full size only: each message attack in a transcript, the title opened, asks.
TEST_F(Attacks, Table) {
    if (!fullSize()) GTEST_SKIP() << "VORN_ATTACKS=full runs the whole table";
    std::fprintf(stderr, "idle island: %.1f MiB\n", idleKiB() / 1024.0);
    const QString bars(1 << 20, '|');
    print("1 MiB of | in a message", messageAttack(bars));
    print("10^5 > in a quote", messageAttack(QString(100'000, '>') + " deep"));
    {
        QString nested;
        for (int i = 1; i <= 100'000; ++i) nested += QString(std::min(i, 64), '>') + " line\n";
        print("10^5 nested quote lines", messageAttack(nested));
    }
    {
        QString code = "```\n";
        for (int i = 0; i < 200'000; ++i) code += QString("line %1 of the block\n").arg(i);
        print("a 200,000-line code block", messageAttack(code + "```\n"));
    }
    print("an 8 MiB one-line code block", messageAttack("```\n" + QString(8 << 20, 'x') + "\n```\n"));
    {
        QString lines;
        for (int i = 0; i < 1000; ++i) lines += QString(1000, '|') + "\n";
        print("1,000 lines of 1,000 |", messageAttack(lines));
    }
    {
        // A 1 MB title: shown, and the task list opened on it.
        Figures figures;
        launch(scene({}, QString(1'000'000, 'T')));
        figures.openMs = show(figures.peakKiB);
        probe.restart();
        keys({"ctrl+f"});
        watch(1500ms, figures.peakKiB);
        figures.worstMs = probe.figures().worstMs;
        figures.afterKiB = hideAndSettle();
        print("a 1 MB session title (worst = opening the task list)", figures);
    }
    {
        // A question with 10,000 options: shown, then the arrow keys.
        QJsonArray options;
        for (int i = 0; i < 10'000; ++i) options.append(QJsonObject{{"label", QString("Option %1").arg(i)}});
        Figures figures;
        launch(scene());
        island->standIn().control(
            {{"push", "agent_event"},
             {"payload", event("ask-q", {{"type", "questions_asked"},
                                         {"requestId", "req-q"},
                                         {"questions", QJsonArray{QJsonObject{{"question", "Which one?"},
                                                                              {"options", options}}}}})}});
        linger(1s);
        figures.openMs = show(figures.peakKiB);
        probe.restart();
        for (int i = 0; i < 5; ++i) keys({"Down"});
        watch(1s, figures.peakKiB);
        figures.worstMs = probe.figures().worstMs;
        figures.afterKiB = hideAndSettle();
        print("a question with 10,000 options (worst = keys)", figures);
    }
    {
        // 30,000 asks for one session, pushed while the island is hidden, then shown.
        Figures figures;
        launch(scene());
        probe.restart();
        for (int i = 0; i < 30'000; ++i) {
            island->standIn().control(
                {{"push", "agent_event"},
                 {"payload", event(QString("ask-%1").arg(i), {{"type", "permission_requested"},
                                                              {"requestId", QString("r%1").arg(i)},
                                                              {"toolName", "Bash"},
                                                              {"input", QJsonObject{{"command", "make"}}},
                                                              {"options", QJsonArray{}}})}});
            if (i % 1000 == 999) watch(50ms, figures.peakKiB);
        }
        watch(2s, figures.peakKiB);
        const double hiddenMs = probe.figures().worstMs;
        figures.openMs = show(figures.peakKiB);
        figures.worstMs = std::max(hiddenMs, figures.openMs);
        figures.afterKiB = hideAndSettle();
        print("30,000 asks for one session (worst includes hidden)", figures);
    }
}

}  // namespace
}  // namespace island

int main(int argc, char** argv) {
    return island::desktopTestMain(argc, argv, "attack desktop tests");
}
