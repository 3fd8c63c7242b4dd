// The browser verb grammar as one table: command lines (parsed by the real command tree) to the action
// JSON that goes to the app, and bad lines to the exact usage text.

#include "cli/commands/browser_grammar.h"

#include <gtest/gtest.h>

#include "cli/app/request.h"
#include "cli/command_line/browser_verb_list.h"
#include "cli/command_line/test_support.h"

namespace cli {
namespace {

// `vorn browser <words>` as the grammar reads it: the action's JSON, or "error: " and the refusal.
std::string read_line(const std::vector<std::string>& words) {
    // The command tree wants the subcommand first, so {"click", "#a"} is parsed as {"browser",
    // "click", "#a"}. Options may stand anywhere among the words in a row, as in `find text Save
    // --name x click`, because the tree takes them out before the grammar reads.
    std::vector<std::string> line{"browser"};
    line.insert(line.end(), words.begin(), words.end());
    // Parsed outside the try, so a line that the command tree itself rejects does not come back as
    // an "error: " text. The rows are meant to reach the grammar.
    const CliCommand command = testing::parse_command(line);
    try {
        JsonWriter writer;
        // The action is parsed before the writer is used, since arguments are evaluated ahead of
        // the call. `std::get` throws if the line became some other command, and that exception is
        // not caught here, so the test fails instead of comparing text.
        write_browser_action(writer, parse_browser_command(std::get<cmd::Browser>(command).args));
        return writer.take();
    } catch (const BrowserUsageError& error) {
        // The prefix keeps the two outcomes apart: an action's text begins with a brace, so a
        // refusal cannot match a row that expects JSON.
        return std::string("error: ") + error.what();
    }
}

struct Line {
    // One element per shell word, without the leading `browser`. "hello world" is therefore a
    // single word, as if the user had quoted it.
    std::vector<std::string> words;
    // Compared character for character, so key order, explicit nulls and number format such as
    // `500.0` all count. A changed key in the request JSON shows up here.
    std::string read;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside `Line`. Without
// it a failing row would be printed as raw bytes instead of the command line.
void PrintTo(const Line& line, std::ostream* out) {
    for (const auto& word : line.words) *out << word << ' ';
}

// The fixture has no state of its own; it just fixes the parameter type, so rows cannot influence
// one another.
class BrowserGrammar : public ::testing::TestWithParam<Line> {};

TEST_P(BrowserGrammar, ReadsTheLineIntoOneAction) {
    // One comparison covers good and bad lines, since `read_line` folds both into a string. A row
    // that is wrongly accepted shows the JSON it produced next to the expected refusal.
    EXPECT_EQ(read_line(GetParam().words), GetParam().read);
}

// A std::string, so that the rows can append it to a literal with `+`. It comes from the same
// constant the grammar prints, so a new verb in that list needs no change in the rows. It must
// stay above `lines`: objects in one file are initialised from top to bottom, and the rows copy
// its value.
const std::string verbs(browser_verb_list);
// Written out again because the grammar's own constant is in an unnamed namespace and cannot be
// reached from here. A change of wording has to be made in both places.
const std::string find_usage =
    "find <role|text|label|placeholder|alt|title|testid|first|last|nth> <value> <verb> [arg]";

// Several rows pin limits that are easy to move by accident. 2147483648 is one more than a 32-bit
// tab id can hold, `-5` and `1.5` are selectors to `wait`, and `150%%` fails where `150%` passes.
// `scroll down inf` is accepted as a number but written as null, because JSON has no infinity. The
// refusals of `find nth 2` and `find nth x li click` differ: the first lacks a word, the second
// has a bad index. A new verb needs a good row and a row for each way its words can fail.
const Line lines[] = {
    // Navigation and tabs.
    {{"open", "https://example.com"}, R"({"action":"open","url":"https://example.com"})"},
    {{"back"}, R"({"action":"back"})"},
    {{"forward"}, R"({"action":"forward"})"},
    {{"reload"}, R"({"action":"reload"})"},
    {{"close"}, R"({"action":"close"})"},
    {{"tab"}, R"({"action":"tabs"})"},
    {{"tab", "new"}, R"({"action":"tab_new","url":null})"},
    {{"tab", "new", "about:blank"}, R"({"action":"tab_new","url":"about:blank"})"},
    {{"tab", "close"}, R"({"action":"tab_close","id":null})"},
    {{"tab", "close", "2"}, R"({"action":"tab_close","id":2})"},
    {{"tab", "3"}, R"({"action":"tab_switch","id":3})"},
    {{"tab", "-1"}, R"({"action":"tab_switch","id":-1})"},
    // Reading the page.
    {{"snapshot"}, R"({"action":"snapshot","interactive":false,"compact":false,"selector":null})"},
    {{"snapshot", "-i", "-c", "-s", "main"},
     R"({"action":"snapshot","interactive":true,"compact":true,"selector":"main"})"},
    {{"get", "title"}, R"({"action":"get","what":"title","at":null})"},
    {{"get", "text", "h1"}, R"({"action":"get","what":"text","at":{"by":"target","target":"h1"}})"},
    {{"get", "attr", "a", "href"},
     R"({"action":"get","what":"attr","name":"href","at":{"by":"target","target":"a"}})"},
    {{"text", "h1"}, R"({"action":"get","what":"text","at":{"by":"target","target":"h1"}})"},
    {{"count", "li"}, R"({"action":"get","what":"count","at":{"by":"target","target":"li"}})"},
    {{"visible", "#x"}, R"({"action":"is","what":"visible","at":{"by":"target","target":"#x"}})"},
    {{"is", "checked", "#box"}, R"({"action":"is","what":"checked","at":{"by":"target","target":"#box"}})"},
    // Acting on elements.
    {{"click", "#submit"}, R"({"action":"click","at":{"by":"target","target":"#submit"}})"},
    {{"dblclick", "e1"}, R"({"action":"dbl_click","at":{"by":"target","target":"e1"}})"},
    {{"scrollintoview", "e2"}, R"({"action":"scroll_into_view","at":{"by":"target","target":"e2"}})"},
    {{"type", "#q", "hello world"},
     R"({"action":"type","at":{"by":"target","target":"#q"},"text":"hello world"})"},
    {{"fill", "#q", "x"}, R"({"action":"fill","at":{"by":"target","target":"#q"},"text":"x"})"},
    {{"select", "#s", "b"}, R"({"action":"select","at":{"by":"target","target":"#s"},"value":"b"})"},
    {{"press", "Enter"}, R"({"action":"press","key":"Enter"})"},
    {{"scroll", "sideways"}, R"({"action":"scroll","direction":"sideways","amount":500.0})"},
    {{"scroll", "down", "-120"}, R"({"action":"scroll","direction":"down","amount":-120.0})"},
    {{"scroll", "down", "inf"}, R"({"action":"scroll","direction":"down","amount":null})"},
    // find builds the locator the verb after it acts on.
    {{"find", "role", "button", "click", "--name", "Save", "--exact"},
     R"({"action":"click","at":{"by":"role","role":"button","name":"Save","exact":true}})"},
    {{"find", "text", "Save", "--name", "x", "click"},
     R"({"action":"click","at":{"by":"text","text":"Save","exact":false}})"},
    {{"find", "label", "Email", "fill", "a@b.c"},
     R"({"action":"fill","at":{"by":"label","label":"Email","exact":false},"text":"a@b.c"})"},
    {{"find", "testid", "save", "open", "about:blank"}, R"({"action":"open","url":"about:blank"})"},
    {{"find", "nth", "2", "li", "click"},
     R"({"action":"click","at":{"by":"nth","selector":"li","index":2}})"},
    {{"find", "last", "li", "hover"}, R"({"action":"hover","at":{"by":"nth","selector":"li","index":-1}})"},
    {{"find", "first", "a", "get", "attr", "href"},
     R"({"action":"get","what":"attr","name":"href","at":{"by":"nth","selector":"a","index":0}})"},
    // Waiting, capturing, the rest.
    {{"wait", "1500"}, R"({"action":"wait","selector":null,"ms":1500,"url":null,"text":null,"load":null})"},
    {{"wait", "#done"},
     R"({"action":"wait","selector":"#done","ms":null,"url":null,"text":null,"load":null})"},
    {{"wait", "-5"}, R"({"action":"wait","selector":"-5","ms":null,"url":null,"text":null,"load":null})"},
    {{"wait", "1.5"}, R"({"action":"wait","selector":"1.5","ms":null,"url":null,"text":null,"load":null})"},
    {{"wait", "--url", "/done", "--load", "idle"},
     R"({"action":"wait","selector":null,"ms":null,"url":"/done","text":null,"load":"idle"})"},
    {{"screenshot"}, R"({"action":"screenshot","path":null,"full":false})"},
    {{"screenshot", "shot.png", "--full"}, R"({"action":"screenshot","path":"shot.png","full":true})"},
    {{"eval", "document.title"}, R"({"action":"eval","js":"document.title"})"},
    {{"console"}, R"({"action":"console"})"},
    {{"errors"}, R"({"action":"errors"})"},
    {{"set", "viewport", "1280", "800"}, R"({"action":"set_viewport","width":1280,"height":800})"},
    {{"set", "device", "iPhone 15"}, R"({"action":"set_device","name":"iPhone 15"})"},
    {{"zoom", "150%"}, R"({"action":"zoom","percent":150})"},
    {{"zoom", "reset"}, R"({"action":"zoom","percent":100})"},
    {{"record", "start"}, R"({"action":"record_start"})"},
    {{"record", "stop"}, R"({"action":"record_stop","name":null})"},
    {{"record", "stop", "demo"}, R"({"action":"record_stop","name":"demo"})"},

    // Bad lines, each with its exact text.
    {{"jump"}, "error: browser jump? " + verbs},
    {{"Back"}, "error: browser Back? " + verbs},
    {{"click", "-i", "#a"}, "error: browser click takes no -i"},
    {{"snapshot", "--full"}, "error: browser snapshot takes no --full"},
    {{"find", "text", "x", "click", "--url", "u"}, "error: browser find takes no --url"},
    {{"back", "now"}, "error: browser back: unexpected `now`"},
    {{"find", "text", "x", "back", "now"}, "error: browser back: unexpected `now`"},
    {{"click"}, "error: click <target>"},
    {{"text"}, "error: text <target>"},
    {{"open"}, "error: open <url>"},
    {{"type", "#q"}, "error: type <target> <text>"},
    {{"select", "#s"}, "error: select <target> <value>"},
    {{"press"}, "error: press <key>"},
    {{"eval"}, "error: eval <js>"},
    {{"tab", "abc"}, "error: abc is not a tab id; `vorn browser tab` lists them"},
    {{"tab", "2147483648"}, "error: 2147483648 is not a tab id; `vorn browser tab` lists them"},
    {{"tab", "close", "x"}, "error: x is not a tab id; `vorn browser tab` lists them"},
    {{"scroll"}, "error: scroll <up|down|left|right> [pixels]"},
    {{"scroll", "down", "far"}, "error: scroll <direction> [pixels]"},
    {{"get"}, "error: get <text|html|value|attr|title|url|count|box> [target]"},
    {{"get", "size"}, "error: get size? get <text|html|value|attr|title|url|count|box> [target]"},
    {{"get", "attr", "a"}, "error: get attr <target> <name>"},
    {{"is", "big", "#x"}, "error: is big? visible, enabled or checked"},
    {{"is", "visible"}, "error: is <what> <target>"},
    {{"find", "last", "li"}, "error: " + find_usage},
    {{"find", "role"}, "error: " + find_usage},
    {{"find", "nth", "x", "li", "click"}, "error: find nth <index> <selector> <verb>"},
    {{"find", "nth", "2"}, "error: " + find_usage},
    {{"find", "shape", "x", "click"}, "error: find shape? " + find_usage},
    {{"find", "text", "x", "jump"}, "error: browser jump? " + verbs},
    {{"set", "viewport", "1280"}, "error: set viewport <width> <height>"},
    {{"set", "viewport", "wide", "800"}, "error: set viewport <width> <height>"},
    {{"set", "size"}, "error: set viewport <w> <h>, or set device <name>"},
    {{"set"}, "error: set viewport <w> <h>, or set device <name>"},
    {{"set", "device"}, "error: set device <name>"},
    {{"zoom", "150%%"}, "error: zoom <percent|reset>"},
    {{"zoom", "-10"}, "error: zoom <percent|reset>"},
    {{"record", "pause"}, "error: record pause? start or stop"},
};

// Makes every row a test of its own, numbered from 0, so one failure does not hide the others. The
// number is the row's position, so inserting a row shifts the names of those after it. Without
// this line the parameterised test would have no values to run with.
INSTANTIATE_TEST_SUITE_P(Table, BrowserGrammar, ::testing::ValuesIn(lines));

}  // namespace
}  // namespace cli
