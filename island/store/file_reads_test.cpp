// Reading a file of a server's machine through its link, as the image loader's second way does.
#include "island/store/file_reads.h"

#include "island/store/store_fixture.h"

using namespace std::chrono_literals;

namespace island {
namespace {

class FileReads : public StoreTest {
  protected:
    // Runs one read to its end; nothing read and a read that never ended are both none.
    static std::optional<std::string> readNow(const ImageLoader::ReadThrough& read, const std::string& path) {
        return finish(read(path)).value_or(std::nullopt);
    }
};

TEST_F(FileReads, AFileIsReadWithReadFileThroughTheServersLink) {
    startConnected();
    const ImageLoader::ReadThrough read = fileReads(store->serversPart(), homeId);
    struct Case {
        const char* name;
        ScriptedServer::Answer answer;
        std::optional<std::string> dataUrl;
    };
    // The last two cases give none by different ways: a reply without the field decodes to an
    // empty FileBody, while a refusal makes the call throw, which the reader catches.
    const Case cases[] = {
        {"the file", Answer::ok(QJsonObject{{"dataUrl", "data:image/png;base64,AAAA"}}),
         "data:image/png;base64,AAAA"},
        {"no data URL", Answer::ok(QJsonObject{}), std::nullopt},
        {"a refusal", Answer::err("No such file"), std::nullopt},
    };
    for (const Case& c : cases) {
        server.on("read_file", c.answer);
        EXPECT_EQ(readNow(read, "/tmp/a b.png"), c.dataUrl) << c.name;
    }
    // Three recorded calls show that the empty results came from the server's answers and not from
    // a missing link.
    ASSERT_EQ(server.calls("read_file").size(), 3);
    EXPECT_EQ(server.calls("read_file")[0].args, (QJsonObject{{"path", "/tmp/a b.png"}}));
}

TEST_F(FileReads, AnUnansweredReadGivesNothingAfterSixtySeconds) {
    startConnected();
    server.on("read_file", Answer::hold());
    const ImageLoader::ReadThrough read = fileReads(store->serversPart(), homeId);
    // Two layers tell apart what readNow() merges: the outer one is empty while the read still
    // waits, the inner one once it has ended with nothing.
    auto result = std::make_shared<std::optional<std::optional<std::string>>>();
    spawn([read, result]() -> QCoro::Task<> { *result = co_await read("/tmp/a.png"); });
    settle();
    // Stops 1 ms short of the 60 s, where the read must still be waiting; the next 1 ms makes it
    // due. A shorter or a longer time-out would fail one of the two checks.
    clock.advance(60s - 1ms);
    settle();
    EXPECT_FALSE(result->has_value());
    clock.advance(1ms);
    settle();
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ(**result, std::nullopt);
}

TEST_F(FileReads, NothingIsReadWithoutTheLinkTheReaderWasMadeWith) {
    startConnected();
    server.on("read_file", Answer::ok(QJsonObject{{"dataUrl", "data:,AAAA"}}));
    EXPECT_EQ(readNow(fileReads(store->serversPart(), QUuid::createUuid()), "/tmp/a.png"), std::nullopt)
        << "a server the Store has no link to";

    // The server is linked anew: a reader made before reads nothing, rather than through a link that went.
    ScriptedServer other;
    other.on("read_file", Answer::ok(QJsonObject{{"dataUrl", "data:,AAAA"}}));
    const QUuid otherId = QUuid::createUuid();
    const Server studio{otherId, "Studio", other.address(), true, std::nullopt};
    store->follow({{studio, other.address(), "t1"}});
    settle();
    const ImageLoader::ReadThrough before = fileReads(store->serversPart(), otherId);
    // Same server and address with another token, which is enough for the Store to replace the
    // link.
    store->follow({{studio, other.address(), "t2"}});
    settle();
    EXPECT_EQ(readNow(before, "/tmp/a.png"), std::nullopt);
    // The server is scripted to answer, so an empty list proves that the old reader did not ask at
    // all. The new reader below then gets the file.
    EXPECT_TRUE(other.calls("read_file").isEmpty());
    EXPECT_EQ(readNow(fileReads(store->serversPart(), otherId), "/tmp/a.png"), "data:,AAAA");

    const ImageLoader::ReadThrough home = fileReads(store->serversPart(), homeId);
    store.reset();
    EXPECT_EQ(readNow(home, "/tmp/a.png"), std::nullopt) << "the Store went";
    // Covers the whole test: the read for an unknown id at the top did not fall back to the home
    // server's link either.
    EXPECT_TRUE(server.calls("read_file").isEmpty());
}

}  // namespace
}  // namespace island
