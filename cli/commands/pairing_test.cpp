/*
 * Checks the pairing helpers from the bottom up: the encoding of bytes, the address built from
 * encoded parts, the parsing of machine-info text, and the name that falls back to the host's own.
 * The first three work on literals. The last rewrites one file in a temporary folder and takes its
 * expected fallback from gethostname, so it holds on whatever host runs it.
 */
#include "cli/commands/pairing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "cli/testing/temp_folder.h"

namespace cli {
namespace {

TEST(Pairing, PercentEncodingKeepsOnlyUnreservedBytes) {
    EXPECT_EQ(percent_encode("wss://"), "wss%3A%2F%2F");
    EXPECT_EQ(percent_encode("Studio Mac"), "Studio%20Mac");
    EXPECT_EQ(percent_encode("a-b.c_d~e"), "a-b.c_d~e");
    EXPECT_EQ(percent_encode("é"), "%C3%A9");
    EXPECT_EQ(percent_encode(""), "");
    EXPECT_EQ(percent_encode_byte(0xff), "%FF");
    EXPECT_EQ(percent_encode_byte('z'), "z");
}

TEST(Pairing, TheAddressTurnsEveryHttpsIntoWss) {
    EXPECT_EQ(pairing_address("https://a.net/x?u=https://b", "t k", "Mac"),
              "vorn://connect?url=wss%3A%2F%2Fa.net%2Fx%3Fu%3Dwss%3A%2F%2Fb&token=t%20k&name=Mac");
    EXPECT_EQ(pairing_address("http://a.net", "", ""), "vorn://connect?url=http%3A%2F%2Fa.net&token=&name=");
}

TEST(Pairing, MachineInfoValuesAreReadAsTheShellWould) {
    const struct {
        const char* content;
        const char* value;
    } cases[] = {
        {"PRETTY_HOSTNAME=Studio\n", "Studio"},
        {"ICON_NAME=computer\nPRETTY_HOSTNAME=\"Zoë's Studio\"\n", "Zoë's Studio"},
        {"PRETTY_HOSTNAME='Lab \"B\"'\n", "Lab \"B\""},
        {"PRETTY_HOSTNAME=\"a \\\"quoted\\\" \\\\ name\"", "a \"quoted\" \\ name"},
        {"PRETTY_HOSTNAME=Big\\ Box # the desk\n", "Big Box"},
        {"PRETTY_HOSTNAME=first\nPRETTY_HOSTNAME=second\n", "second"},
        {"# PRETTY_HOSTNAME=commented\nNOT_PRETTY_HOSTNAME=x\nPRETTY_HOSTNAME\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(env_file_value(c.content, "PRETTY_HOSTNAME"), c.value) << c.content;
}

TEST(Pairing, TheComputerNameIsThePrettyHostNameElseTheHostName) {
    testing::TempFolder folder;
    const std::string info = folder.file("machine-info");
    // One byte less than the zeroed buffer is offered, so the name stays NUL-terminated.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);

    std::ofstream(info) << "ICON_NAME=computer\nPRETTY_HOSTNAME=\"  Zoë's Studio \"\n";
    EXPECT_EQ(computer_name(info), "Zoë's Studio");
    // Three ways to have no usable name: blank once trimmed, not valid UTF-8, and no such key.
    for (const char* unusable :
         {"PRETTY_HOSTNAME=\"  \"\n", "PRETTY_HOSTNAME=\xff\xfe\n", "CHASSIS=laptop\n"}) {
        std::ofstream(info) << unusable;
        EXPECT_EQ(computer_name(info), host) << unusable;
    }
    EXPECT_EQ(computer_name(folder.file("missing")), host);
}

}  // namespace
}  // namespace cli
