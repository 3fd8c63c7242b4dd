// Reading the desktop's reduce-motion wish: from an XSettings manager's data, and never at the cost of the
// main thread.
#include "island/platform/motion_preference.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <QByteArray>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThreadPool>
#include <map>
#include <string>
#include <vector>

#include "island/support/clock.h"
#include "island/testing/pump.h"

namespace island {
namespace {

// XSettings data as a manager writes it, in either byte order.
class Settings {
  public:
    explicit Settings(bool bigEndian) : big_(bigEndian) {
        data_.append(char(big_ ? 1 : 0)).append(3, '\0');
        card(7, 4);  // serial
        card(0, 4);  // count, set by count()
    }
    Settings& integer(const QByteArray& name, std::int32_t value) {
        head(0, name);
        card(std::uint32_t(value), 4);
        return counted();
    }
    Settings& string(const QByteArray& name, const QByteArray& value) {
        head(1, name);
        card(value.size(), 4);
        data_.append(value).append(pad(value.size()), '\0');
        return counted();
    }
    Settings& colour(const QByteArray& name) {
        head(2, name);
        data_.append(8, '\x7f');
        return counted();
    }
    const QByteArray& data() const { return data_; }

  private:
    static int pad(qsizetype length) { return int((4 - length % 4) % 4); }
    void card(std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (big_ ? size - 1 - i : i);
            data_.append(char((value >> shift) & 0xff));
        }
    }
    void head(char type, const QByteArray& name) {
        data_.append(type).append('\0');
        card(std::uint32_t(name.size()), 2);
        data_.append(name).append(pad(name.size()), '\0');
        card(3, 4);  // last change
    }
    Settings& counted() {
        ++count_;
        QByteArray count;
        for (int i = 0; i < 4; ++i) count.append(char((count_ >> (8 * (big_ ? 3 - i : i))) & 0xff));
        data_.replace(8, 4, count);
        return *this;
    }
    bool big_;
    std::uint32_t count_ = 0;
    QByteArray data_;
};

TEST(MotionPreference, FindsTheAnimationsSettingAmongOthers) {
    for (bool big : {false, true}) {
        for (std::int32_t value : {0, 1, -1}) {
            Settings settings(big);
            settings.string("Net/ThemeName", "Adwaita-dark")
                .colour("Gtk/Color")
                .integer("Gtk/CursorBlink", 1)
                .integer("Gtk/EnableAnimations", value)
                .string("Gtk/FontName", "Cantarell 11");
            EXPECT_EQ(xsettingsInteger(settings.data(), "Gtk/EnableAnimations"), value) << big;
            EXPECT_EQ(xsettingsInteger(settings.data(), "Gtk/CursorBlink"), 1);
            EXPECT_EQ(xsettingsInteger(settings.data(), "Gtk/Enable"), std::nullopt) << "names match whole";
            EXPECT_EQ(xsettingsInteger(settings.data(), "Net/ThemeName"), std::nullopt)
                << "a string is no integer";
        }
    }
}

// Data cut anywhere, or whose lengths and counts point past its end, gives nothing and reads nothing
// outside it (the sanitizer build checks the reads).
TEST(MotionPreference, MalformedSettingsGiveNothing) {
    Settings settings(false);
    settings.string("Net/ThemeName", "Adwaita").integer("Gtk/EnableAnimations", 0);
    const QByteArray whole = settings.data();
    for (qsizetype length = 0; length < whole.size(); ++length) {
        const QByteArray cut = whole.left(length);
        EXPECT_EQ(xsettingsInteger(QByteArrayView(cut.constData(), cut.size()), "Gtk/EnableAnimations"),
                  std::nullopt)
            << "cut at " << length;
    }
    struct Case {
        const char* what;
        qsizetype at;
        QByteArray bytes;
        QByteArrayView name = "Gtk/EnableAnimations";
    };
    const Case cases[] = {
        {"an unknown byte order", 0, QByteArray(1, '\x02')},
        {"more settings than there are, looking past them", 8, QByteArray("\x10\x00\x00\x00", 4),
         "Gtk/Other"},
        {"a name longer than the data", 14, QByteArray("\xff\xff", 2)},
        {"a string longer than the data", 36, QByteArray("\xff\xff\xff\x7f", 4)},
        {"an unknown type", 12, QByteArray(1, '\x09')},
    };
    for (const Case& c : cases) {
        QByteArray broken = whole;
        broken.replace(c.at, c.bytes.size(), c.bytes);
        EXPECT_EQ(xsettingsInteger(broken, c.name), std::nullopt) << c.what;
    }
}

TEST(MotionPreference, TheFakeTellsOnlyChanges) {
    FakeMotionPreference preference;
    std::vector<bool> changes;
    QObject::connect(&preference, &MotionPreference::changed,
                     [&](bool reduce) { changes.push_back(reduce); });
    preference.set(true);
    preference.set(true);
    preference.set(false);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// Sets environment variables for one test and puts them back after it.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }
    void set(const char* name, const QByteArray& value) {
        save(name);
        qputenv(name, value);
    }
    void unset(const char* name) {
        save(name);
        qunsetenv(name);
    }

  private:
    void save(const char* name) {
        if (!saved_.contains(name))
            saved_.emplace(name,
                           qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    std::map<std::string, std::optional<QByteArray>> saved_;
};

// A session bus that takes a connection and never says a word: a client that waits for it waits until it
// gives up.
class SilentBus {
  public:
    explicit SilentBus(const QString& path) { server_.listen(path); }
    bool listening() const { return server_.isListening(); }
    // Whether a client has connected (taking its connection).
    bool connected() {
        if (!client_) client_ = server_.nextPendingConnection();
        return client_ != nullptr;
    }
    // Whether the client is still there, waiting for an answer.
    bool clientWaiting() const {
        pollfd watched{int(client_->socketDescriptor()), POLLRDHUP, 0};
        return poll(&watched, 1, 0) == 0;
    }
    void close() {
        if (client_) client_->abort();
        server_.close();
    }

  private:
    QLocalServer server_;
    QLocalSocket* client_ = nullptr;
};

// Connecting to the session bus waits for the bus: the desktop reader connects off the main thread, so the
// program starts (motion on) while a bus that never answers keeps only a worker waiting.
TEST(DesktopMotionPreference, ABusThatNeverAnswersHoldsUpNothing) {
    QTemporaryDir folder;
    SilentBus bus(folder.filePath("bus"));
    ASSERT_TRUE(bus.listening());
    ScopedEnvironment environment;
    environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(folder.filePath("bus")));
    environment.unset("DISPLAY");  // nothing to fall back to
    DesktopMotionPreference preference;
    EXPECT_FALSE(preference.reduceMotion());
    ASSERT_TRUE(pumpUntil([&] { return bus.connected(); }));
    EXPECT_TRUE(bus.clientWaiting()) << "the reader returned only once the connection had given up";
    // The waiting connection fails now, and motion stays on.
    bus.close();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
    drainEvents();
    EXPECT_FALSE(preference.reduceMotion());
}

}  // namespace
}  // namespace island
